#include "table/grid_interaction.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

#include "core/common.h"
#include "core/links.h"
#include "core/params.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "shell/active_view.h"
#include "shell/folder_picker.h"
#include "shell/shell_state.h"
#include "table/f_gentabx.h"
#include "table/table_popup.h"
#include "table/table_reports.h"

namespace {

const QString kPicdir = QStringLiteral("PICDIR=");
const QString kLink = QStringLiteral("LINK=");
const QColor kFocused_grid(0xFF, 0xFF, 0xFF);
const QColor kUnfocused_grid(0xE0, 0xE0, 0xE0);

void Set_grid_background(QTableView* grid, const QColor& color) {
    QPalette p = grid->palette();
    p.setColor(QPalette::Base, color);
    grid->setPalette(p);
}

bool Holds_picture(const QString& folder) {
    // Name filters ignore letter case: cameras write the extension in capitals.
    return !QDir(folder).entryList({"*.jpg", "*.gif", "*.bmp"}, QDir::Files | QDir::Hidden).isEmpty();
}

// The grid's own events that the table answers: focus, the right button and pointer movement.
class Grid_watcher : public QObject {
public:
    explicit Grid_watcher(f_gentabx& table) : QObject(&table), table_(&table) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!table_) return false;
        switch (event->type()) {
            case QEvent::FocusIn:
                if (watched == table_->grid) Grid_got_focus(static_cast<QFocusEvent*>(event)->reason());
                break;
            case QEvent::KeyPress: {
                if (watched != table_->grid) break;
                const auto* key = static_cast<QKeyEvent*>(event);
                if (Chooses_a_cell(key->key())) {
                    keys_edit_ = true;
                } else if (!keys_edit_ && Types_text(*key)) {
                    // The grid got the keys back without the user choosing a cell: the key edits nothing.
                    return true;
                }
                break;
            }
            case QEvent::FocusOut:
                if (watched == table_->grid) Set_grid_background(table_->grid, kUnfocused_grid);
                break;
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (watched == table_->grid->viewport()) keys_edit_ = true;
                if (watched != table_->grid->viewport() || e->button() != Qt::RightButton) break;
                Grid_right_click(*table_, e->position().toPoint());
                return true;
            }
            case QEvent::ContextMenu:
                // The right press has opened the popup already.
                return watched == table_->grid->viewport();
            default:
                break;
        }
        return false;
    }

private:
    // Coming back to the grid saves a pending edit of the edit area, after the question. Focus that returns when
    // a window or a message box closes does not ask again.
    void Grid_got_focus(Qt::FocusReason reason) {
        Set_grid_background(table_->grid, kFocused_grid);
        // Keys given back as a window closes or is activated again may be meant for another window: typed text
        // starts no cell's edit until the user clicks into the grid or moves in it.
        if (reason == Qt::ActiveWindowFocusReason) keys_edit_ = false;
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            keys_edit_ = true;
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || asking_) return;
        if (!table_->fra_edit->isEnabled() || !table_->Edit_pending()) return;
        Reentry_guard asking(asking_, this);
        table_->Check_save(true);
    }

    static bool Chooses_a_cell(int key) {
        switch (key) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_F2:
                return true;
            default:
                return false;
        }
    }
    // A key that would start a cell's edit with its text.
    static bool Types_text(const QKeyEvent& key) {
        return !key.text().isEmpty() && key.text()[0].isPrint() &&
               !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }

    QPointer<f_gentabx> table_;
    bool asking_ = false;
    bool keys_edit_ = true;  // typed text may start a cell's edit
};

void Put_link(f_gentabx& table, const QString& path) {
    table.t_item_content->setPlainText(kLink + Link_path_text(path));
    Set_gen_param("last_link_path", path);
}

}  // namespace

QString Picdir_folder(const QString& content) {
    if (!content.startsWith(kPicdir, Qt::CaseInsensitive)) return QString();
    const QString folder = First_line(content.mid(kPicdir.size()));
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

QString Thumbnail_folder(const QString& content) {
    if (!content.contains('/')) return QString();
    QString s = content.trimmed();
    if (s.startsWith(kPicdir, Qt::CaseInsensitive)) s = s.mid(kPicdir.size());
    if (s.size() > 1 && s.endsWith('/')) s.chop(1);
    if (s.isEmpty() || s.contains('\n') || s.contains('\r') || !QFileInfo(s).isDir()) return QString();
    return Holds_picture(s) ? s : QString();
}

void Publish_current_record(f_gentabx& table) {
    // A table refreshed in the background leaves the active view's map key alone.
    Record_active_map_key(&table, table.current_map_key);
}

void Wire_grid_interaction(f_gentabx& table) {
    auto* watcher = new Grid_watcher(table);
    table.keep_helper(watcher);
    table.grid->installEventFilter(watcher);
    table.grid->viewport()->installEventFilter(watcher);
    table.grid->viewport()->setMouseTracking(true);
    Set_grid_background(table.grid, table.grid->hasFocus() ? kFocused_grid : kUnfocused_grid);
    QObject::connect(table.b_browse, &QPushButton::clicked, &table, [t = &table] { Browse_link_file(*t); });
    QObject::connect(table.b_browse_dir, &QPushButton::clicked, &table, [t = &table] { Browse_link_directory(*t); });
}

void Grid_right_click(f_gentabx& table, const QPoint& pos) {
    const int row = table.grid->rowAt(pos.y());
    if (row >= 0) table.Set_current_row(row);
    Show_table_popup(table, table.grid->viewport()->mapToGlobal(pos));
}

QString Link_path_text(const QString& path) {
    const QFileInfo info(path);
    const QString folder = QDir::cleanPath(Program_folder());
    if (!info.fileName().isEmpty() && QDir::cleanPath(info.absolutePath()) == folder) return info.fileName();
    return path;
}

void Browse_link_file(f_gentabx& table) {
    QPointer<f_gentabx> self(&table);
    try {
        const QString path = Choose_link_file();
        if (path.isEmpty() || !self) return;
        Put_link(table, path);
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

void Browse_link_directory(f_gentabx& table) {
    QPointer<f_gentabx> self(&table);
    try {
        const QString folder = Show_folder_picker(QString());
        if (folder.isEmpty() || !self || !Path_is_storable(folder)) return;
        Put_link(table, folder);
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

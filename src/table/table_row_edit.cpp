// Editing a cell of the table's grid in the row: which cells may be edited, how Enter commits, and the write of a
// changed cell after the same checks as the edit area's save.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include "core/common.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/clock.h"
#include "platform/db_engine.h"
#include "platform/dialogs.h"
#include "shell/active_view.h"
#include "table/f_gentabx.h"
#include "table/table_model.h"

namespace {
const QString kNot_in_row =
    QStringLiteral("This column cannot be edited directly on the row. You should use the \"edit\" function.");

bool Is_date_column(int c) {
    return c == col_date_ref || c == col_date_expiry || c == col_date_remind;
}

// Opens the editor of a cell (refusing the date columns), and commits with Enter: Enter alone then runs the item,
// Shift+Enter only commits. A refused commit keeps the editor open with the user's text.
class Row_edit_delegate : public QStyledItemDelegate {
public:
    explicit Row_edit_delegate(f_gentabx* window) : QStyledItemDelegate(window), window_(window) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (Is_date_column(index.column())) {
            Msg_box(kNot_in_row);
            return nullptr;
        }
        window_->Cell_edit_began();
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setMaxLength(kShort_field_chars * 400);
            connect(line, &QLineEdit::textEdited, window_, [w = QPointer<f_gentabx>(window_)] {
                if (w) w->Cell_text_typed();
            });
        }
        editing_ = index;
        return editor;
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        if (window_) window_->Cell_edit_ended();
        QStyledItemDelegate::destroyEditor(editor, index);
    }

protected:
    // The content column wraps its text at word ends: a row shows the words that fit whole, never a cut word.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != col_item_content) return;
        option->features |= QStyleOptionViewItem::WrapText;
        option->textElideMode = Qt::ElideNone;
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                const bool run = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
                QAbstractItemModel* model = const_cast<QAbstractItemModel*>(editing_.model());
                if (!model || !editing_.isValid()) return true;
                if (window_->Cell_text_changed() && !model->setData(editing_, editor->text(), Qt::EditRole))
                    return true;
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                if (run) {
                    QPointer<f_gentabx> w(window_);
                    QTimer::singleShot(0, window_, [w] {
                        if (w) w->grid_DblClick();
                    });
                }
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // Leaving a cell whose text did not change writes nothing.
        if (!window_->Cell_text_changed()) return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    f_gentabx* window_;
    mutable QPersistentModelIndex editing_;
};
}  // namespace

void f_gentabx::Cell_edit_began() {
    cell_edit_started = true;
    row_changed = false;
    cell_edit_time = Seconds_since_midnight();
}

void f_gentabx::Cell_text_typed() {
    if (!showing_record) row_changed = true;
}

void f_gentabx::Cell_edit_ended() {
    cell_edit_started = false;
}

void f_gentabx::Wire_row_editing() {
    model_->cell_editable = [this](int column) {
        return column != col_item_nr && !grid->isColumnHidden(column) &&
               (column != col_collection || setup.all_collections);
    };
    model_->on_cell_edit = [this](int row, int column, const QString& text) { return Commit_cell(row, column, text); };
    grid->setItemDelegate(new Row_edit_delegate(this));
    grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
}

bool f_gentabx::Commit_cell(int row, int column, const QString& text) {
    const qint64 item_nr = model_ ? model_->Item_nr(row) : 0;
    if (item_nr == 0 || Is_date_column(column)) return false;
    try {
        std::optional<Record_fields> stored = Read_record_fields(*VL_database, item_nr);
        if (!stored) {
            Msg_box("The item has been deleted by another window; the change was not saved.");
            return false;
        }
        Record_fields f = *stored;
        // Tables without date columns leave the item's alarm dates out of the check.
        if (!setup.date_columns) {
            f.date_expiry = QDateTime();
            f.date_remind = QDateTime();
        }
        QString column_name;
        switch (column) {
            case col_collection:
                f.collection = text;
                column_name = "collection";
                break;
            case col_cat:
                f.cat = text;
                column_name = "cat";
                break;
            case col_mark:
                f.mark = text;
                column_name = "mark";
                break;
            case col_item_id:
                f.item_id = text;
                column_name = "item_id";
                break;
            case col_item_title:
                f.item_title = text;
                column_name = "item_title";
                break;
            case col_item_content:
                // A cell shows one line of a content: a longer one is edited in the edit area, so nothing is cut.
                if (f.item_content.contains('\n') || f.item_content.contains('\r') ||
                    f.item_content.size() > kContent_shown) {
                    Msg_box("This content has more than one line. You should use the \"edit\" function.");
                    return false;
                }
                f.item_content = text;
                column_name = "item_content";
                break;
            case col_seq:
                column_name = "seq";
                break;
            default:
                return false;
        }
        QVariant value = text.trimmed();
        if (column != col_seq) {
            const Record_check check = Check_record(f, Edit_rules());
            if (!check.ok) {
                Msg_box(check.message);
                return false;
            }
            const Record_fields& n = check.fields;
            const QString values[] = {n.collection, n.cat, n.mark, n.item_id, n.item_title, n.item_content};
            const int columns[] = {col_collection, col_cat, col_mark, col_item_id, col_item_title, col_item_content};
            for (size_t i = 0; i < std::size(columns); ++i)
                if (columns[i] == column) value = values[i];
        }
        VL_database->Execute("update repos set " + column_name + "=? where item_nr=?", {value, item_nr});
    } catch (const App_error& e) {
        if (e.number() == Db_err::duplicate_key) {
            Msg_box(
                "An item with the same collection, category, title and Id exists already; the change was not "
                "saved.");
        } else {
            Show_error(e);
        }
        return false;
    } catch (const std::exception& e) {
        Show_error(e);
        return false;
    }
    row_changed = false;
    // Shown and announced once the grid has closed the cell.
    QPointer<f_gentabx> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->Show_current_record();
        Announce_items_changed();
    });
    return true;
}

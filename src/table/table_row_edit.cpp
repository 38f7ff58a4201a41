// Editing a cell of the table's grid in the row: which cells may be edited, how Enter commits, and the write of a
// changed cell as typed (the edit area's record checks are not the cell's).

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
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
// Shift+Enter only commits. A refused commit keeps the user's text in the cell, reported once.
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
            last_editor_ = line;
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

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        // The grid selects whole rows: the current cell is framed, so that the user sees the column typing goes to.
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        if (!view || view->currentIndex() != index) return;
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(QPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
        painter->restore();
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QLineEdit*>(object);
        // The message of a refused write takes the focus for a while: that is no leaving of the cell, which would
        // write the text a second time and close the cell.
        if (editor && committing_ && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide))
            return false;
        if (editor && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                const bool run = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
                QAbstractItemModel* model = const_cast<QAbstractItemModel*>(editing_.model());
                if (!model || !editing_.isValid()) return true;
                if (window_->Cell_text_changed() && !Write(model, editor, editing_)) {
                    editor->setFocus();
                    return true;
                }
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
        // Leaving a cell whose text did not change writes nothing; nor does the rest of a leaving already refused.
        if (!window_->Cell_text_changed() || committing_ || reopening_) return;
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        if (!Write(model, line, index)) Reopen(index, line->text());
    }

private:
    bool Write(QAbstractItemModel* model, QLineEdit* editor, const QModelIndex& index) const {
        committing_ = true;
        const bool written = model->setData(index, editor->text(), Qt::EditRole);
        committing_ = false;
        return written;
    }

    // The cell was left with a text that could not be written (to another row, by Tab, by a click elsewhere): the
    // grid closes it all the same, so it is opened again, current, holding the text the user typed.
    void Reopen(const QModelIndex& index, const QString& text) const {
        reopening_ = true;
        QTimer::singleShot(0, window_, [this, cell = QPersistentModelIndex(index), text] {
            reopening_ = false;
            QTableView* grid = window_->grid;
            if (!cell.isValid() || !grid) return;
            grid->setCurrentIndex(cell);
            grid->setFocus(Qt::OtherFocusReason);
            last_editor_ = nullptr;
            grid->edit(cell);
            if (!last_editor_) return;
            last_editor_->setText(text);
            window_->Cell_text_typed();
        });
    }

    f_gentabx* window_;
    mutable QPersistentModelIndex editing_;
    mutable QPointer<QLineEdit> last_editor_;
    mutable bool committing_ = false;
    mutable bool reopening_ = false;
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
    static const QHash<int, QString> names = {
        {col_collection, "collection"}, {col_cat, "cat"},           {col_mark, "mark"},
        {col_item_id, "item_id"},       {col_item_title, "item_title"}, {col_item_content, "item_content"},
        {col_seq, "seq"}};
    const QString column_name = names.value(column);
    if (column_name.isEmpty()) return false;
    // A cell is written as typed: what the edit area's save asks of a whole record (a title, an Id, a known
    // collection) is not asked of one cell. What the field itself cannot hold is refused.
    if (column != col_item_content && text.size() > kShort_field_chars) {
        const QString caption = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        Msg_box(QStringLiteral("\"%1\" is longer than %2 characters.").arg(caption).arg(kShort_field_chars));
        return false;
    }
    try {
        const std::optional<Record_fields> stored = Read_record_fields(*VL_database, item_nr);
        if (!stored) {
            Msg_box("The item has been deleted by another window; the change was not saved.");
            return false;
        }
        // A cell shows one line of a content: a longer one is edited in the edit area, so nothing is cut.
        const QString& content = stored->item_content;
        if (column == col_item_content &&
            (content.contains('\n') || content.contains('\r') || content.size() > kContent_shown)) {
            Msg_box("This content has more than one line. You should use the \"edit\" function.");
            return false;
        }
        const QVariant value = column == col_seq ? text.trimmed() : text;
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

// Moving rows of the table window by dragging them onto another row.

#include "table/table_row_drag.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/items.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/app_error.h"
#include "platform/db_engine.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"
#include "shell/active_view.h"
#include "table/category_sequence.h"
#include "table/f_gentabx.h"
#include "table/table_model.h"

namespace {
// Turns mouse input on the grid's viewport into a reordering of stored rows. A Shift press records
// the item and makes its row current, moves past the drag distance show the landing line and may
// start the scroll timer, and the release hands the point to the drop. The drop copies and clears
// the drag state first, then makes the target row current, asks if the category or collection
// changes, writes in one transaction and refreshes the grid. A non-zero row_drag_item_nr is what
// marks a drag in progress, so each way out goes through End.
constexpr int kJournal = 6;
constexpr int kScroll_interval_ms = 80;

// Tells a deleted item apart from a stored one, so that a vanished row ends as item_gone and not
// as an update that matches nothing.
bool Exists(Database& db, qint64 item_nr) {
    return !db.OpenRecordset("select item_nr from repos where item_nr=?", {item_nr})->Eof();
}

QString Quoted(const QString& s) {
    return '"' + s + '"';
}
}  // namespace

// The checks, the renumbering and the update share one transaction. An early return leaves it
// without Commit, which is how item_gone and target_gone write nothing.
Row_move_result Move_item_before(Database& db, qint64 item_nr, qint64 target_item_nr, const QString& collection,
                                 const QString& cat) {
    Transaction t(db);
    if (!Exists(db, item_nr)) return Row_move_result::item_gone;
    // Renumbering comes first because it yields the seq value that the item then takes in front of
    // the target; an empty value means that the target was not found.
    const QString slot = Renumber_category(db, collection, cat, target_item_nr, item_nr, Slot_place::before_anchor);
    if (slot.isEmpty()) return Row_move_result::target_gone;
    db.Execute("update repos set seq=?, cat=?, collection=? where item_nr=?", {slot, cat, collection, item_nr});
    t.Commit();
    return Row_move_result::moved;
}

// The comparison ignores case, so a move from "Work" to "work" asks nothing, though
// Move_item_before still writes the target's spelling. With "A" to "B" and an unchanged category,
// the text is: Collection will be changed from "A" to "B". Proceed?
QString Row_move_question(const QString& old_collection, const QString& old_cat, const QString& new_collection,
                          const QString& new_cat) {
    const bool collection_differs = old_collection.compare(new_collection, Qt::CaseInsensitive) != 0;
    const bool cat_differs = old_cat.compare(new_cat, Qt::CaseInsensitive) != 0;
    const QString collections = "from " + Quoted(old_collection) + " to " + Quoted(new_collection);
    const QString cats = "from " + Quoted(old_cat) + " to " + Quoted(new_cat);
    if (collection_differs && cat_differs)
        return "Collection will be changed " + collections + " and category " + cats + ". Proceed?";
    if (collection_differs) return "Collection will be changed " + collections + ". Proceed?";
    if (cat_differs) return "Category will be changed " + cats + ". Proceed?";
    return {};
}

Table_row_drag::Table_row_drag(f_gentabx& window) : QObject(&window), w_(window) {
    QWidget* viewport = w_.grid->viewport();
    // A child of the viewport, so its coordinates are those that rowViewportPosition gives.
    drop_line_ = new QFrame(viewport);
    drop_line_->setObjectName("row_drop_line");
    drop_line_->setFrameShape(QFrame::HLine);
    drop_line_->setStyleSheet("background: palette(highlight); border: none;");
    // The line lies over the rows; mouse events at its place must still reach the viewport, where
    // the drag is followed.
    drop_line_->setAttribute(Qt::WA_TransparentForMouseEvents);
    drop_line_->hide();
    scroll_timer_ = new QTimer(this);
    scroll_timer_->setInterval(kScroll_interval_ms);
    connect(scroll_timer_, &QTimer::timeout, this, [this] { Scroll_step(); });
    // Installed after the window's own filter, so seen first: a drag's Esc must not close the window.
    viewport->installEventFilter(this);
    // The grid is watched too, for the keys and for the loss of focus or hiding that ends a drag.
    w_.grid->installEventFilter(this);
}

bool Table_row_drag::eventFilter(QObject* watched, QEvent* event) {
    const bool on_viewport = watched == w_.grid->viewport();
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            // Other modifiers such as the keypad's are masked out; Shift together with Ctrl or Alt
            // is left to the grid.
            const Qt::KeyboardModifiers mods =
                me->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            if (!on_viewport || me->button() != Qt::LeftButton || mods != Qt::ShiftModifier) break;
            return Begin(me->position().toPoint());
        }
        case QEvent::MouseMove: {
            if (!on_viewport || !dragging()) break;
            auto* me = static_cast<QMouseEvent*>(event);
            const QPoint pos = me->position().toPoint();
            // The button came up without a release being seen here, so the drag is dropped instead
            // of following a free pointer.
            if (!(me->buttons() & Qt::LeftButton)) {
                End();
                break;
            }
            last_pos_ = pos;
            // Once set, moved_ stays set until the drag ends, even if the pointer returns to its
            // start. With a start distance of 10, going from (50,40) to (56,45) counts as a move,
            // since 6 + 5 = 11.
            if (!moved_ && (pos - press_pos_).manhattanLength() >= QApplication::startDragDistance()) moved_ = true;
            if (moved_) {
                // Only a row takes the drop; over the buttons or the window's background it is refused.
                const bool over_row = w_.grid->viewport()->rect().contains(pos) && w_.grid->rowAt(pos.y()) >= 0;
                w_.grid->viewport()->setCursor(over_row ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
                Show_drop_line(pos);
                // One default row height forms the scrolling zone at either end. With a height of
                // 20 in a viewport of 300, y = 19 and y = 281 scroll, while 20 to 280 do not.
                const int edge = w_.grid->verticalHeader()->defaultSectionSize();
                const bool near_edge = pos.y() < edge || pos.y() > w_.grid->viewport()->height() - edge;
                if (near_edge && !scroll_timer_->isActive()) scroll_timer_->start();
                if (!near_edge) scroll_timer_->stop();
            }
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (!on_viewport || !dragging()) break;
            auto* me = static_cast<QMouseEvent*>(event);
            // Another button released during a drag is swallowed and the drag goes on.
            if (me->button() != Qt::LeftButton) return true;
            const QPoint pos = me->position().toPoint();
            // Without a real move, a Shift click merely makes the row current and writes nothing.
            if (moved_ && w_.grid->viewport()->rect().contains(pos)) {
                grid_DragDrop(pos);
            } else {
                End();
            }
            return true;
        }
        case QEvent::KeyPress:
            if (dragging() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                End();
                return true;
            }
            break;
        case QEvent::FocusOut:
        case QEvent::Hide:
            // Focus leaving the grid or the grid being hidden ends the drag; the same events on
            // the viewport are ignored.
            if (dragging() && !on_viewport) End();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

// The return value is the event filter's: true swallows the press so that the grid does not act on
// Shift itself. The drag fields are filled after the row change has succeeded, so dragging() stays
// false while that change runs.
bool Table_row_drag::Begin(const QPoint& pos) {
    Table_model* model = w_.model();
    const int row = w_.grid->rowAt(pos.y());
    // A press over no row (below the last one) starts nothing; the grid handles it as a plain press.
    if (!model || row < 0) return false;
    QPointer<f_gentabx> self(&w_);
    const int column = w_.grid->columnAt(pos.x());
    w_.Set_current_row(row);
    // Changing the row can be refused or can close the window; the press is used up, but no drag
    // begins.
    if (!self || w_.current_row() != row) return true;
    if (column >= 0 && !w_.grid->isColumnHidden(column)) w_.grid->setCurrentIndex(model->index(row, column));
    row_drag_item_nr = model->Item_nr(row);
    row_drag_cat = Text_or_empty(model->Field(row, col_cat));
    row_drag_collection = Text_or_empty(model->Field(row, col_collection));
    press_pos_ = last_pos_ = pos;
    moved_ = false;
    w_.grid->setFocus();
    return true;
}

// Also safe to call before a drop is carried out, because grid_DragDrop has copied what it needs
// by then.
void Table_row_drag::End() {
    row_drag_item_nr = 0;
    row_drag_cat.clear();
    row_drag_collection.clear();
    moved_ = false;
    scroll_timer_->stop();
    drop_line_->hide();
    w_.grid->viewport()->unsetCursor();
}

void Table_row_drag::Show_drop_line(const QPoint& pos) {
    const int row = w_.grid->rowAt(pos.y());
    if (row < 0) {
        drop_line_->hide();
        return;
    }
    const int y = w_.grid->rowViewportPosition(row);
    // The line straddles the row's upper border: for a row at y = 60 it covers 59 to 61. For a row
    // at the very top it starts at 0, so that it is not cut off.
    drop_line_->setGeometry(0, std::max(0, y - 1), w_.grid->viewport()->width(), 3);
    drop_line_->show();
    drop_line_->raise();
}

// Runs on the timer because a pointer held still near an edge sends no moves; last_pos_ stands in
// for them.
void Table_row_drag::Scroll_step() {
    if (!moved_) {
        scroll_timer_->stop();
        return;
    }
    QScrollBar* bar = w_.grid->verticalScrollBar();
    const int edge = w_.grid->verticalHeader()->defaultSectionSize();
    if (last_pos_.y() < edge) {
        bar->setValue(bar->value() - 1);
    } else if (last_pos_.y() > w_.grid->viewport()->height() - edge) {
        bar->setValue(bar->value() + 1);
    }
    // The rows have shifted under a still pointer, so the line is placed again for the row now
    // below it.
    Show_drop_line(last_pos_);
}

void Table_row_drag::grid_DragDrop(const QPoint& pos) {
    // Copied before End clears them. Ending first also means that a message box taking the focus
    // later finds no drag to cancel.
    const qint64 dragged = row_drag_item_nr;
    const QString old_cat = row_drag_cat, old_collection = row_drag_collection;
    End();
    Table_model* model = w_.model();
    if (dragged == 0 || !model || !GLB_database) return;
    const int row = w_.grid->rowAt(pos.y());
    if (row < 0) return;
    QPointer<f_gentabx> self(&w_);
    w_.Set_current_row(row);
    // The row change may have been refused (an edit that could not be saved): then nothing moves.
    if (!self || w_.current_row() != row) return;
    const qint64 target = model->Item_nr(row);
    const QString collection = Text_or_empty(model->Field(row, col_collection));
    const QString cat = Text_or_empty(model->Field(row, col_cat));
    // Journal items are ordered by their dates.
    if (collection.compare(GLB_collection_name[kJournal], Qt::CaseInsensitive) == 0) return;
    const QString question = Row_move_question(old_collection, old_cat, collection, cat);
    if (!question.isEmpty() && Msg_box(question, Mb::yes_no) != Mb::yes) return;
    // The window can be closed while the question is open.
    if (!self) return;
    Row_move_result result;
    {
        const Hourglass_scope busy;
        try {
            result = Move_item_before(*GLB_database, dragged, target, collection, cat);
        } catch (const App_error& e) {
            // The item's key is already in use in the target category; the transaction has undone
            // the renumbering as well.
            if (e.number() == Db_err::duplicate_key) {
                Msg_box("There is already an item " + Quoted(Get_item_title(dragged)) + " in category " + Quoted(cat) +
                        " of " + Quoted(collection) + ". The row was not moved.");
            } else {
                Show_error(e);
            }
            return;
        } catch (const std::exception& e) {
            Show_error(e);
            return;
        }
    }
    if (!self) return;
    // Done for the two gone results too, so that a row deleted elsewhere disappears from the grid.
    w_.Refresh_table();
    if (result == Row_move_result::moved) {
        // Looked up again by item number, since the refresh changes positions; it is negative when
        // the moved item is not among the rows shown.
        const int r = model->Row_of(dragged);
        if (r >= 0) w_.Set_current_row(r);
    }
    if (w_.grid->isEnabled()) w_.grid->setFocus();
    // A new category or collection is a change every view may show (and an edit area elsewhere could write the old
    // one back); a new order only concerns the maps and the item editors.
    if (!question.isEmpty()) {
        Announce_items_changed();
    } else {
        Announce_items_reordered();
    }
}

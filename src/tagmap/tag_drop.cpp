/*
 * Turns a drop on a tag map into a reorder, a category move, or an item move or copy. The panel
 * handlers read the mime data while the drag is running; a dragged window is placed at once,
 * anything else is queued to pan_DragDrop, which picks the operation and reports errors. Database
 * changes are committed before the map is reloaded and the other views are told. Dialogs, reloads
 * and event processing can close the target map, so it is held by a QPointer and tested again
 * after such calls.
 */
#include "tagmap/tag_drop.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include "core/common.h"
#include "core/database.h"
#include "core/items.h"
#include "core/maps.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "shell/drag_record.h"
#include "shell/mdiform.h"
#include "shell/window_drag.h"
#include "shell/window_slots.h"
#include "tagmap/f_tagmap.h"
#include "tagmap/map_windows.h"
#include "tagmap/tag_positions.h"

namespace {
// The calendar is disabled while a drop asks and moves, and enabled again on every way out.
class Calendar_disabled {
public:
    Calendar_disabled() : calendar_(Single_window(Single_kind::calendar)) {
        if (calendar_) calendar_->setEnabled(false);
    }
    // Runs on early returns and exceptions too. The QPointer is null by then if the calendar
    // window was destroyed while a question was open.
    ~Calendar_disabled() {
        if (calendar_) calendar_->setEnabled(true);
    }

private:
    QPointer<QWidget> calendar_;
};

// A random item window being dragged as a whole.
std::optional<Drag_record> Window_drag_of(const QMimeData* mime) {
    // A record that does not describe a whole window counts as no window drag, so the callers go
    // on to look for a tag or calendar item.
    std::optional<Drag_record> record = Drag_record_from_mime(mime);
    if (!record || !record->dragging_window) return std::nullopt;
    return record;
}

// A point of a widget in the coordinates of the main window's area, where dragged windows are placed.
QPointF Area_point(QWidget* widget, const QPoint& p) {
    // Goes through global coordinates because the widget and the area need not be related. Without
    // a widget or an area the point comes back unconverted.
    MDIForm1* main = Mdiform();
    QWidget* area = main && main->mdi_area() ? main->mdi_area()->viewport() : nullptr;
    if (!widget || !area) return p;
    return area->mapFromGlobal(widget->mapToGlobal(p));
}

// Empty when the item does not exist; used for the text of the question only, and the row is
// looked up again after the answer.
QString Item_title_of(qint64 item_nr) {
    Recordset_ptr rs = GLB_database->OpenRecordset("select item_title from repos where item_nr=?", {item_nr});
    return rs->Eof() ? QString() : Text_or_empty(rs->Field("item_title"));
}

bool Is_duplicate(const App_error& e) {
    return e.number() == Db_err::duplicate_key;
}

// A duplicate key is an expected refusal and gets a short message; any other exception goes to the
// general error display.
void Report(const std::exception& e) {
    if (const auto* app = dynamic_cast<const App_error*>(&e); app && Is_duplicate(*app)) {
        Msg_box(kDuplicate_item_title, Mb::ok_only);
    } else {
        Show_error(e);
    }
}

// The tag of the map that a reorder moves: the dragged one when it still stands where the drag found it.
int Dragged_index(const f_tagmap& map, const Tag_drag& d) {
    // Tags count from 1, so 0 can mean "not found", and Reorder then does nothing. Number and
    // title are both compared: category tags can all have item number 0, and only the title tells
    // them apart.
    if (d.index < 1 || d.index > map.model.VL_nr_items) return 0;
    const Tag& t = map.model.tag(d.index);
    if (t.item_nr != d.item_nr || !Same_text(t.title, d.title)) return 0;
    return d.index;
}

void Reorder(f_tagmap& map, int from, int to) {
    if (from == 0 || from == to) return;
    const Hourglass_scope busy;
    QPointer<f_tagmap> self(&map);
    Move_map_tag(map, from, to);
    // The move may have ended with the map closed; nothing of it may be read before this test.
    if (!self) return;
    Announce_items_changed(map.model.map.VL_colcat);
    map.pan_pan()->setFocus();
}

void Move_category(f_tagmap& target, const Tag_drag& d) {
    // The category keeps its title and only its collection changes, so a drop between two maps of
    // one collection has nothing to do.
    const QString from_collection = Collection_of_map(d.colcat);
    const QString to_collection = target.model.map.VL_collection;
    if (Same_text(from_collection, to_collection)) return;
    {
        Transaction tx(*GLB_database);
        // One statement moves all rows of the category. If it throws, the commit is skipped and
        // pan_DragDrop reports the error.
        GLB_database->Execute("update repos set collection=? where collection=? and cat=?",
                              {to_collection, from_collection, d.title});
        tx.Commit();
    }
    QPointer<f_tagmap> self(&target);
    QCoreApplication::processEvents();
    // The pointer must be tested first, since VL_unloading belongs to the map. The rows are
    // already moved, so the other views are told even when this map is gone.
    if (!self || target.VL_unloading) {
        Announce_items_changed();
        return;
    }
    target.Rinfresca();
    if (!self) return;
    Announce_items_changed(target.model.map.VL_colcat);
    if (self) target.pan_pan()->setFocus();
}

void Move_or_copy_item(f_tagmap& target, int index, qint64 item_nr, const Tag_drag& d, bool from_calendar) {
    // Identity and tag are copied because the model may be reloaded while the question is open. On
    // a collection map the tag dropped on names the new category; on a category map it only gives
    // the position, and the category is the map's own.
    const Map_identity m = target.model.map;
    const Tag target_tag = target.model.tag(index);
    const QString new_cat = m.VL_is_collection_map ? target_tag.title : m.VL_cat;
    // A layout filler of a collection map stands for no category.
    if (new_cat.isEmpty() || (m.VL_is_collection_map && Same_text(new_cat, kFiller_title))) return;
    // An item from the calendar is always moved.
    const bool copy = d.copy && !from_calendar;
    QPointer<f_tagmap> self(&target);
    {
        // This scope ends before the focus is set and the positions are saved, so the calendar is
        // enabled again by then.
        const Calendar_disabled calendar;
        if (m.VL_is_collection_map) {
            const QString question = QString("Do you want to ") + (copy ? "copy" : "move") + " item \"" +
                                     Item_title_of(item_nr) + "\" to category '" + target_tag.title +
                                     "' of collection '" + m.VL_collection + "'?";
            if (Msg_box(question, Mb::ok_cancel) != Mb::ok) return;
            if (!self || target.VL_unloading) return;
        }
        // Read after the question, as the item can be deleted while it is open. The title also
        // serves to find the item again after the reload.
        Recordset_ptr row = GLB_database->OpenRecordset("select item_title from repos where item_nr=?", {item_nr});
        if (row->Eof()) {
            // A stale drag: the item has gone meanwhile.
            Msg_box(kDragged_item_missing, Mb::ok_only);
            return;
        }
        const QString dropped_title = Text_or_empty(row->Field("item_title"));
        {
            Transaction tx(*GLB_database);
            if (copy) {
                GLB_database->Execute(
                    "insert into repos (collection, cat, item_title, item_content, date_expiry, date_remind, "
                    "date_ref, date_notified, seq, mark) select ?, ?, item_title, item_content, date_expiry, "
                    "date_remind, date_ref, date_notified, seq, mark from repos where item_nr=?",
                    {m.VL_collection, new_cat, item_nr});
            } else {
                // The category is about to receive a real item, so its placeholder row goes in the
                // same transaction.
                GLB_database->Execute("delete from repos where item_title=? and collection=? and cat=?",
                                      {kFiller_title, m.VL_collection, new_cat});
                QVariant seq;
                if (target_tag.item_nr != 0) {
                    Recordset_ptr t =
                        GLB_database->OpenRecordset("select seq from repos where item_nr=?", {target_tag.item_nr});
                    // The item takes a position derived from the tag it was dropped on: a target
                    // with seq 4 gives 4.1. If the target has no row, seq stays invalid and the
                    // item keeps the one it had.
                    if (!t->Eof()) seq = Text_or_empty(t->Field("seq")) + ".1";
                }
                if (seq.isValid()) {
                    GLB_database->Execute("update repos set collection=?, cat=?, seq=? where item_nr=?",
                                          {m.VL_collection, new_cat, seq, item_nr});
                } else {
                    GLB_database->Execute("update repos set collection=?, cat=? where item_nr=?",
                                          {m.VL_collection, new_cat, item_nr});
                }
            }
            tx.Commit();
        }
        // The source map follows through the announcement below, like every other view.
        QCoreApplication::processEvents();
        if (!self || target.VL_unloading) {
            Announce_items_changed();
            return;
        }
        target.Rinfresca();
        if (!self) return;
        // The reload may have changed the indexes, so the item is sought by title; if no tag bears
        // it, the last tag is selected.
        int select = target.model.VL_nr_items;
        for (int i = 1; i <= target.model.VL_nr_items; ++i) {
            if (Same_text(target.model.tag(i).title, dropped_title)) {
                select = i;
                break;
            }
        }
        target.Select_tag(select);
    }
    if (!self) return;
    target.pan_pan()->setFocus();
    // Runs after the reload, so the positions saved are those of the order now shown, with the
    // dropped item in it.
    Save_map_items(target);
    Announce_items_changed(target.model.map.VL_colcat);
}
}  // namespace

std::optional<Tag_drop> Tag_drop_from_mime(const QMimeData* mime) {
    // A map tag takes precedence over a calendar item. In the result either the tag is set or the
    // item number is filled in, which is how pan_DragDrop tells the source.
    if (auto tag = Tag_drag_from_mime(mime)) return Tag_drop{tag, 0};
    if (auto item_nr = Calendar_item_from_mime(mime)) return Tag_drop{std::nullopt, *item_nr};
    return std::nullopt;
}

void pan_DragDrop(f_tagmap& target, int index, const Tag_drop& drop) {
    const Map_identity& m = target.model.map;
    if (m.VL_is_top_map || target.VL_unloading || target.VL_slot == 0 || !GLB_database) return;
    // The drop was queued, so the map may have become shorter since the index was taken.
    if (index < 1 || index > target.model.VL_nr_items) return;
    if (!drop.tag && drop.calendar_item_nr == 0) return;
    const bool from_calendar = !drop.tag;
    const Tag_drag d = drop.tag ? *drop.tag : Tag_drag{};
    if (!from_calendar && Same_text(d.title, kFiller_title)) return;
    // This runs from a timer callback, and Qt does not support exceptions passing through its
    // event loop, so they must end here.
    try {
        // The slot alone is not enough: the same window may have loaded another map since the drag
        // began.
        if (!from_calendar && d.slot == target.VL_slot && Same_text(d.colcat, m.VL_colcat)) {
            Reorder(target, Dragged_index(target, d), index);
            return;
        }
        const qint64 item_nr = from_calendar ? drop.calendar_item_nr : d.item_nr;
        // Only a map tag gets here, a calendar drop without a number having been turned away
        // above. A tag without an item is taken as a category, which can only go from one
        // collection map to another.
        if (item_nr == 0) {
            if (!m.VL_is_collection_map || !Is_collection_map(d.colcat)) {
                Msg_box(kCategory_drop_refused, Mb::ok_only);
                return;
            }
            Move_category(target, d);
            return;
        }
        Move_or_copy_item(target, index, item_nr, d, from_calendar);
    } catch (const std::exception& e) {
        Report(e);
    }
}

void Tag_panel_drag_move(f_tagmap& target, QDragMoveEvent* event) {
    // Tested before the state of the map, so a window can be dropped even on the top map.
    if (Window_drag_of(event->mimeData())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    if (target.model.map.VL_is_top_map || target.VL_unloading || !Tag_drop_from_mime(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void Tag_panel_drop(f_tagmap& target, QWidget* panel, int index, QDropEvent* event) {
    if (const std::optional<Drag_record> window = Window_drag_of(event->mimeData())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        const QPointF p = Area_point(panel, event->position().toPoint());
        Drop_dragged_window(*window, Px_to_twips(int(p.x())), Px_to_twips(int(p.y())), Window_drop_target::tag_map);
        return;
    }
    const std::optional<Tag_drop> drop = Tag_drop_from_mime(event->mimeData());
    // Index 0 means that no tag was hit. The drag feedback does not know the index, so this is
    // refused only at the drop.
    if (!drop || index == 0) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The drag's own loop is still running: questions and reloads come once it has ended.
    QPointer<f_tagmap> guarded(&target);
    // The payload is copied into the lambda because the mime data does not outlive the drag. With
    // the map as context object, Qt drops the call if the map is destroyed first.
    QTimer::singleShot(0, &target, [guarded, index, d = *drop] {
        if (guarded) pan_DragDrop(*guarded, index, d);
    });
}

/*
 * Moves items to another day, or to another place within a day, by drag and drop. A drop on a list
 * goes to Move_item_to_day when the item comes from a different list and to Reorder_item when it
 * comes from the same one; a drop on the day strip sets the day by position. Both write to repos
 * in a transaction and then announce the change so that the views refill. Make_list_drag builds
 * the drag, and Dragover_event switches its icon while it passes over controls that do not take
 * items.
 */
#include <QApplication>
#include <QCalendarWidget>
#include <QDrag>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPixmap>
#include <QPlainTextEdit>
#include <algorithm>
#include <utility>
#include <vector>

#include "calendar/calendar_moves.h"
#include "calendar/day_list_model.h"
#include "calendar/f_calendar.h"
#include "core/common.h"
#include "core/database.h"
#include "core/geometry.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/clock.h"
#include "platform/db_engine.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"
#include "shell/active_view.h"
#include "shell/date_picker.h"

namespace {

// Null and unreadable values both come back as an invalid QDateTime, so callers need only test
// isValid().
QDateTime Stored(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QDateTime();
    const QDateTime d = v.toDateTime();
    return d.isValid() ? Wall_clock(d) : QDateTime();
}

QString Quoted_mark(const QString& mark) {
    return mark.isEmpty() ? QStringLiteral("empty") : "'" + mark + "'";
}

}  // namespace

// Item number 0 means no item. A source list equal to the target ends the call early;
// Drop_on_strip passes an empty source, which skips that test.
void f_calendar::Move_item_to_day(const QString& target, qint64 item_nr, const QString& source_kind) {
    if (item_nr == 0) return;
    if (!source_kind.isEmpty() && source_kind.compare(target, Qt::CaseInsensitive) == 0) return;
    if (!GLB_database) return;
    Database& db = *GLB_database;
    const Recordset_ptr rs = db.OpenRecordset("Select date_expiry from repos where item_nr=?", {item_nr});
    if (rs->Eof()) return;
    const QDate today = Today();
    QDate day;
    // The expired list is no day of its own: a drop there gives the item today's date, as a drop
    // on today does.
    if (target.compare("today", Qt::CaseInsensitive) == 0 || target.compare("expired", Qt::CaseInsensitive) == 0) {
        day = today;
    } else if (target.compare("calendar", Qt::CaseInsensitive) == 0) {
        day = Month_day();
    } else {
        bool ok = false;
        const int position = target.toInt(&ok);
        if (!ok || position < 1 || position > kStrip_days) return;
        // Position 1 is today, so position 3 is the day after tomorrow.
        day = today.addDays(position - 1);
    }
    const QDateTime expiry = Expiry_on_day(Stored(rs->Field(0)), day);
    {
        Transaction moving(db);
        // The reminder is set to the new expiry as well, so a reminder at a different time is not
        // kept.
        db.Execute("update repos set date_expiry=?, date_remind=? where item_nr=?", {expiry, expiry, item_nr});
        moving.Commit();
    }
    QCoreApplication::processEvents();
    // The calendar refills its lists first, then the other views show the new day.
    Announce_items_changed();
}

// Gives the dragged item a sequence number next to the target and renumbers the rest of the
// target's day around it. The target must exist and have an expiry date, since that date decides
// which rows are renumbered. The dragged item may come from another day; it then changes day only
// if the user agrees to the new date.
void f_calendar::Reorder_item(qint64 target, bool before, qint64 dragged) {
    if (dragged == 0 || dragged == target || !GLB_database) return;
    Database& db = *GLB_database;
    const Recordset_ptr t = db.OpenRecordset("select date_expiry, mark from repos where item_nr=?", {target});
    if (t->Eof()) return;
    const QDateTime target_expiry = Stored(t->Field(0));
    const QString target_mark = Text_or_empty(t->Field(1));
    if (!target_expiry.isValid()) return;
    const Recordset_ptr d = db.OpenRecordset("select date_expiry, mark from repos where item_nr=?", {dragged});
    if (d->Eof()) return;
    QString mark = Text_or_empty(d->Field(1));
    // A null mark is remembered apart from an empty one: it raises no question and is written back
    // as null.
    const bool mark_null = d->Field(1).isNull() || !d->Field(1).isValid();
    QDateTime expiry = Stored(d->Field(0));

    // Only the items of the target's day are renumbered: seq also orders the items of a category in tag maps and
    // tables, which a drag in the calendar must not disturb.
    const QDateTime from = Wall_clock(target_expiry.date()), to = Wall_clock(target_expiry.date().addDays(1));
    // The upper bound is exclusive, so an item at midnight of the next day is left out. Since seq
    // is the last sort key, a new number shows only among items with the same expiry and mark,
    // which is what the questions below can bring about.
    const Recordset_ptr rs = db.OpenRecordset(
        "select item_nr, seq from repos where date_expiry>=? and date_expiry<? order by date_expiry,mark,seq asc",
        {from, to});
    std::vector<std::pair<qint64, QString>> renumbered;
    int pos = 0, slot = 0;
    // Number pos is skipped when it equals slot, which keeps it free for the dragged item. With A,
    // B, C and a drop before B, A gets 1, slot becomes 2, B gets 3 and C gets 4. With a drop after
    // B, B keeps 2, slot is 3 and C gets 4.
    for (; !rs->Eof(); rs->MoveNext()) {
        const qint64 nr = rs->Field(0).toLongLong();
        ++pos;
        if (nr == target) slot = before ? pos : pos + 1;
        if (slot == pos) ++pos;
        // The dragged row has already used up a number, which can leave a gap; only the order of
        // the numbers matters.
        if (nr == dragged) continue;
        const QVariant seq = rs->Field(1);
        if (seq.isNull() || !seq.isValid() || seq.toString() != Seq_text(pos))
            renumbered.emplace_back(nr, Seq_text(pos));
    }
    // Slot is still 0 when the target was not among the rows read, so there is no place to give.
    if (slot == 0) return;

    // The questions come before anything is written.
    if (edit_mode.compare("ins", Qt::CaseInsensitive) != 0) {
        // While a new item is being inserted both questions are skipped, and it keeps the mark and
        // expiry typed in the panel.
        if (!mark_null && mark.compare(target_mark, Qt::CaseInsensitive) != 0) {
            if (Msg_box("Do you want to change the 'mark' field from " + Quoted_mark(mark) + " to " +
                            Quoted_mark(target_mark) + "?",
                        Mb::yes_no | Mb::question, "Changing the 'mark' field") == Mb::yes)
                mark = target_mark;
        }
        // A difference of up to 60 seconds raises no question: 09:00:00 against 09:01:00 passes,
        // 09:01:01 asks. A dragged item without an expiry is not asked about either and stays
        // without one.
        if (expiry.isValid() && std::abs(expiry.secsTo(target_expiry)) > 60) {
            const bool same_day = expiry.date() == target_expiry.date();
            const List_date_form form = same_day ? List_date_form::time_only : List_date_form::short_date;
            const QString question = QString(same_day ? "Do you want to change the expiration time from '"
                                                      : "Do you want to change the expiration date from '") +
                                     Format_list_date(expiry, form, false) + "' to '" +
                                     Format_list_date(target_expiry, form, false) + "'?";
            if (Msg_box(question, Mb::yes_no | Mb::question, "Changing the expiration time") == Mb::yes)
                expiry = target_expiry;
        }
    }
    {
        Transaction reordering(db);
        for (const auto& [nr, seq] : renumbered) db.Execute("update repos set seq=? where item_nr=?", {seq, nr});
        db.Execute("update repos set seq=?, mark=?, date_expiry=? where item_nr=?",
                   {Seq_text(slot), mark_null ? QVariant() : QVariant(mark),
                    expiry.isValid() ? QVariant(expiry) : QVariant(), dragged});
        reordering.Commit();
    }
    // The calendar refills its lists first, selecting the item moved; the maps and tables show the new order.
    edit_item_nr = dragged;
    Announce_items_changed();
    // The number served only the refill just announced. After an insert, Check_save sets it again
    // for its own refill.
    edit_item_nr = 0;
}

// True means the drop carried a calendar item and is dealt with, even if nothing had to be moved.
bool f_calendar::Drop_on_list(List_kind kind, const QMimeData* mime, const QPoint& pos) {
    const std::optional<Dropped_item> item = Dropped_item_from_mime(mime);
    if (!item) return false;
    const QString name = List_kind_name(kind);
    if (item->list_kind.compare(name, Qt::CaseInsensitive) != 0) {
        Move_item_to_day(name, item->item_nr, item->list_kind);
        return true;
    }
    QListView* list = List_of(kind);
    int row = list->indexAt(pos).row();
    bool before = true;
    // A drop below the last row places the item after that row.
    if (row < 0) {
        row = List_count(list) - 1;
        before = false;
    }
    if (row < 0) return true;
    // An item dropped on the row just below it goes after that row, as placing it before would
    // change nothing. With A, B, C, dragging A onto B gives B, A, C.
    if (row > 0 && Row_item_nr(list, row - 1) == item->item_nr) before = false;
    Reorder_item(Row_item_nr(list, row), before, item->item_nr);
    return true;
}

bool f_calendar::Drop_on_strip(int position, const QMimeData* mime) {
    const std::optional<Dropped_item> item = Dropped_item_from_mime(mime);
    if (!item || position < 1 || position > kStrip_days) return false;
    Move_item_to_day(QString::number(position), item->item_nr, QString());
    return true;
}

// Returns null when the current row holds no item or the calendar was not the last view used. The
// drag is made a child of the list, which is how Running_drag finds it again.
QDrag* f_calendar::Make_list_drag(List_kind kind, const QPoint& press_pos) {
    QListView* list = List_of(kind);
    const int row = Current_row(list);
    const qint64 nr = Row_item_nr(list, row);
    if (nr == 0 || !Last_view_is(Single_kind::calendar)) return nullptr;
    // lab_drag covers the row at the pointer, as wide as the list: the picture that moves with the pointer.
    const QRect row_rect = list->visualRect(list->model()->index(row, 0));
    const QPoint list_left = list->mapTo(this, QPoint(0, 0));
    const QPoint pointer = list->viewport()->mapTo(this, press_pos);
    lab_drag->setGeometry(list_left.x(), pointer.y(), list->width(), std::max(1, row_rect.height()));
    auto* drag = new QDrag(list);
    drag->setMimeData(Calendar_drag_mime(nr, List_kind_name(kind)));
    const QRect row_on_viewport(0, row_rect.y(), list->viewport()->width(), row_rect.height());
    const QPixmap picture = list->viewport()->grab(row_on_viewport);
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        // The hot spot is the press position measured inside the row: a press at y 50 on a row
        // that starts at 40 gives 10. The clamp needs a picture at least one pixel wide and high,
        // hence the null test above.
        drag->setHotSpot(QPoint(std::clamp(press_pos.x(), 0, picture.width() - 1),
                                std::clamp(press_pos.y() - row_rect.y(), 0, picture.height() - 1)));
    }
    Check_dragover(drag, 1);
    own_drag_ = drag;
    return drag;
}

void f_calendar::Start_list_drag(List_kind kind) {
    QDrag* drag = Make_list_drag(kind, drag_start_);
    if (!drag) return;
    // exec() returns only once the drag has ended, so the drag and drop events of this window run
    // inside this call.
    drag->exec(Qt::MoveAction | Qt::CopyAction);
}

void f_calendar::Check_dragover(QDrag* drag, int state) {
    Set_drag_icon(drag, state == 1 ? 1 : 0);
}

// The source is null when the drag began in another application; own_drag_ is then the fallback,
// as it is when the source has no QDrag child.
QDrag* f_calendar::Running_drag(const QDropEvent* event) const {
    if (QObject* source = event->source()) {
        if (auto* drag = source->findChild<QDrag*>()) return drag;
    }
    return own_drag_;
}

bool f_calendar::Drag_over_control(const QObject* watched) const {
    const auto* w = qobject_cast<const QWidget*>(watched);
    if (!w) return false;
    // The strip's day labels are ruled out first because they accept drops, and a label lying
    // inside one of the frames below would otherwise match.
    for (int i = 1; i <= kStrip_days; ++i) {
        if (w == Lab_day[i]) return false;
    }
    for (const QWidget* c : std::initializer_list<const QWidget*>{monthview, fra_histo, t_date_exp, t_date_rem,
                                                                  t_item_content, t_item_title}) {
        if (w == c || c->isAncestorOf(w)) return true;
    }
    return false;
}

// True means the event is used up here; false lets it go on to its usual handling. Drags that
// carry no calendar item get false.
bool f_calendar::Dragover_event(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave && type != QEvent::Drop)
        return false;
    if (!Drag_over_control(watched)) return false;
    switch (type) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
            auto* d = static_cast<QDragMoveEvent*>(event);
            if (!Dropped_item_from_mime(d->mimeData())) return false;
            // Kept because a leave event carries neither source nor data, so the leave case could
            // not find the drag itself.
            dragover_drag_ = Running_drag(d);
            Check_dragover(dragover_drag_, 0);
            // Without acceptance Qt would not deliver the drop to this control, and the Drop case
            // below would not run.
            d->acceptProposedAction();
            return true;
        }
        case QEvent::DragLeave:
            if (!dragover_drag_) return false;
            Check_dragover(dragover_drag_, 1);
            dragover_drag_ = nullptr;
            return true;
        case QEvent::Drop: {
            // These controls show where a drag is but take nothing: the item is not pasted as text. Taking the drag
            // here also keeps it from the main window behind, which offers to delete a dropped item.
            auto* d = static_cast<QDropEvent*>(event);
            if (!Dropped_item_from_mime(d->mimeData())) return false;
            Check_dragover(Running_drag(d), 1);
            dragover_drag_ = nullptr;
            d->setDropAction(Qt::IgnoreAction);
            d->accept();
            return true;
        }
        default:
            return false;
    }
}

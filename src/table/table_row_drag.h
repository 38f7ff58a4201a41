#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class Database;
class f_gentabx;
class QFrame;
class QTimer;

enum class Row_move_result { moved, item_gone, target_gone };

// Puts an item into the category (collection, cat) of the target row, directly before it, the category's rows
// numbered anew (Renumber_category), and gives it that collection and category. One transaction: when any write
// fails nothing has changed and the error reaches the caller. item_gone, target_gone: the row was deleted
// meanwhile; nothing is written.
Row_move_result Move_item_before(Database& db, qint64 item_nr, qint64 target_item_nr, const QString& collection,
                                 const QString& cat);

// The question a move into another collection or category asks first; empty when both stay (ignoring case).
QString Row_move_question(const QString& old_collection, const QString& old_cat, const QString& new_collection,
                          const QString& new_cat);

// Moving a table window's rows: Shift and the left button on a row take it; released over a row after a move, it
// is dropped there (before that row, in its category). A line shows where the row would land; near the top or
// bottom edge the grid scrolls. Esc or a release outside the rows drops nothing.
class Table_row_drag : public QObject {
public:
    explicit Table_row_drag(f_gentabx& window);

    // The drop at a point of the grid's viewport.
    void grid_DragDrop(const QPoint& pos);
    bool dragging() const { return row_drag_item_nr != 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Begin(const QPoint& pos);
    void End();
    void Show_drop_line(const QPoint& pos);
    void Scroll_step();

    f_gentabx& w_;
    // The row being dragged: its item, category and collection as the row showed them when the drag began.
    qint64 row_drag_item_nr = 0;
    QString row_drag_cat;
    QString row_drag_collection;
    QPoint press_pos_;
    QPoint last_pos_;
    bool moved_ = false;
    QFrame* drop_line_ = nullptr;
    QTimer* scroll_timer_ = nullptr;
};

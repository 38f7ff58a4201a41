/*
 * Asks whether the text of a deleted item should become a new item, inserts it only after Yes, and
 * turns a failed insert into a message and an empty result.
 */
#include "items/gone_item.h"

#include <QObject>
#include <QPointer>

#include "core/common.h"
#include "core/database.h"
#include "platform/dialogs.h"

std::optional<qint64> Offer_texts_of_gone_item(QObject* window, const QString& read_title, const Edit_row& row,
                                               const QString& kept) {
    // Other events run while the question is open and may delete the window; the pointer then
    // reads as null, and even a Yes inserts nothing.
    const QPointer<QObject> self(window);
    const int answer = Msg_box("Item not found: \"" + read_title +
                                   "\" has been deleted by another window or another instance of the program.\r\n\r\n"
                                   "Do you want to save the text of this window as a new item in \"" +
                                   row.collection + ": " + row.cat + "\"?\r\n\r\nNo: nothing is written; " + kept,
                               Mb::yes_no | Mb::question, "Item not found");
    if (!self || answer != Mb::yes) return std::nullopt;
    try {
        return Insert_edit_item(Open_database(), row);
    } catch (const std::exception& e) {
        // The texts stay in the window, so nothing typed is lost.
        Show_error(e);
        return std::nullopt;
    }
}

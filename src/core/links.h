#pragma once

#include <QString>

// Links held in an item's title or content: "DIAL=" a number, "LINK=" a path, a bare path, or a web address.
// Every view that runs items (maps, tables, the tree, the editor) runs them through here.

// What running the first line of a text as a link does, and on what.
enum class Link_kind {
    dial,       // target: the number
    web,        // no such path, but a web address
    mail,       // a "mailto:" address: a new message in the mail program
    not_found,  // neither a path nor a web address
    pattern,    // a path with "*": never run
    picture,    // ".jpg", ".gif", ".bmp": a picture window
    sound,      // ".wav": played in a loop
    folder,     // shown in the file manager; a relative folder is made absolute
    file,       // opened by its associated program
};
struct Link_action {
    Link_kind kind = Link_kind::not_found;
    QString target;
};
Link_action Decide_link(const QString& text);

// Runs the first line of a text as a link. A picture opens in a picture window and a number is dialled through
// the views' hooks; folders, files and web addresses go to the desktop's opener. With show_errors a text that
// names nothing says "Path not found: ".
void Execute_link(const QString& text, bool show_errors);
// Opens the first line of a text when it is a web address ("www." gets "http://"); false (and nothing done)
// otherwise.
bool Open_url(const QString& text);

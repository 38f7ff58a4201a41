#pragma once

#include <QString>

// Links held in an item's title or content: "DIAL=" a number, "LINK=" a path, a bare path, or a web address.
// Every view that runs items (maps, tables, the calendar, the tree, the editor) runs them through here. No shell
// ever sees the item's text: targets go to the desktop's opener as one argument.

// What running the first line of a text as a link does, and on what.
enum class Link_kind {
    dial,       // target: the number
    web,        // no such path, but a web address
    mail,       // a "mailto:" address: a new message in the mail program (target: the address as Mailto_url_of_link
                // makes it)
    not_found,  // neither a path nor a web address
    pattern,    // a path with "*": never run
    picture,    // ".jpg", ".gif", ".bmp": a picture window
    sound,      // ".wav": played in a loop
    folder,     // shown in the file manager; a relative folder is made absolute
    file,       // opened by its associated program; a relative path is made absolute
};
struct Link_action {
    Link_kind kind = Link_kind::not_found;
    QString target;
};
Link_action Decide_link(const QString& text);

// Runs the first line of a text as a link. A picture opens in a picture window, a number is dialled (Autodial);
// folders, files and web addresses go to the desktop's opener. True when something was started. With show_error
// a text that names nothing says "Path not found: ".
bool Execute_link(const QString& text, bool show_error);
// Runs the first line of a path as a file, folder or web address; a path that names nothing is always reported.
void Run_path(const QString& path);
// Opens the first line of a text when it is a web address ("www." gets "http://"); false (and nothing done)
// otherwise.
bool Open_url(const QString& text);
// True when a text begins, in any letter case, with "http://", "https://", "ftp://" or "www.".
bool Is_url(const QString& text);

// A new message in the user's mail program. Every part is percent-encoded, so an address or subject cannot add
// headers or attachments of its own.
void sendmail(const QString& address, const QString& subject, const QString& body);
// The "mailto:" address sendmail opens.
QString Mailto_url(const QString& address, const QString& subject, const QString& body);
// The "mailto:" address a link of an item's text opens: its address, subject and body decoded and encoded again as
// Mailto_url does; any other field (cc, bcc, attach, a header) is dropped, so an item cannot add recipients or
// attachments to the message.
QString Mailto_url_of_link(const QString& link);
// The address of a "mailto:" address, decoded.
QString Mail_address_of_url(const QString& url);
// The e-mail address around the first "@" of a text ("" when there is none): left up to a blank, "(", "[", ":", or a
// line end, right up to a blank, ")", "]" or a line end.
QString Mail_address_in_text(const QString& text);

// Runs a dated item on a double click in the calendar: its link, its map reference, or a message to the address in
// its content. False when none applies (the calendar then zooms on the item).
bool Run_calendar_item(qint64 item_nr);

// Whether running an item would do something: a reference that leads somewhere, a link, a web address, a number.
bool Item_is_runnable(const QString& title, const QString& content);

// The first top-level window, from the top, whose title begins with title (any letter case). An empty title finds
// nothing, so a key script without a target never types into whatever window is on top. False as well when this
// session cannot see other programs' windows.
bool Find_window_by_title(const QString& title, unsigned long& hwnd);
// Finds the window and brings it forward; false, with the reason in why, when it cannot.
bool Activate_window_by_title(const QString& title, QString* why);

// Creates the file a link names when it does not exist: one line "Title of document " and its path. An existing
// file is never touched, also one that appears between the test and the creation. False when it could not be made.
bool Create_link_target(const QString& path, QString* why = nullptr);
// A name Qt could not decode holds the replacement character; storing it would link to another file. False after a
// message.
bool Path_is_storable(const QString& path);
// Asks for the file a new link is to name (an existing one or a new name), starting in initial_dir or else in the
// folder of the last link, and creates it when missing. Empty when the user cancels, or after a message when the name
// cannot be stored or the file cannot be made.
QString Choose_link_file(const QString& initial_dir = QString());

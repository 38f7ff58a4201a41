/*
 * Builds the version and about texts, shows them in a text window, and opens the readme. The
 * history table is the single source: Version_history_text joins it into one string and, when
 * asked for the version alone, cuts the number and date out of the first entry in that string.
 * Get_version, the heading of the history window and the about text all draw on it, so a new entry
 * at the top of the table changes them together. The edition flag picks the heading, the about
 * wording and the readme file. Nothing is cached; each call builds its text anew.
 */
#include "shell/version.h"

#include <QDate>
#include <QUrl>

#include "core/desktop_open.h"
#include "core/edition.h"
#include "core/utils.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "shell/f_msgbox.h"

namespace {
// Ends the lines of the built texts. Version_history_text also starts with it, which puts the
// first "^" at index 4: two characters of line break, two digits, then the mark.
const char* const kCrlf = "\r\n";

// Newest first; each group ends with its separator. The 16-character prefix is entry number, "^", yymmdd, ".",
// the number within the day and ")", padded so that the text always starts at the same column.
const char* const kHistory_lines[] = {
    "20^050101.3) N: Version history and about text shown in a resizable text window",
    "19^050101.2) I: In tag map, time threshold for double click detection reduced to 0.3 secs",
    "18^050101.1) F: Calendar day list not refreshed after deleting the last item of the day",
    "17^041031.10)F: In searches and filters, error 91 if search string includes parenthesis",
    "16^041031.9) I: Table view remembers column widths per collection",
    "15^041031.8) F: Sticky note position lost when the main window was minimized",
    "14^041031.7) N: Random map can show the pictures of a chosen folder",
    "13^041031.6) I: Faster opening of category maps with many items",
    "12^041031.5) F: Renaming a category did not rename its map parameters",
    "11^041031.4) I: Item editor keeps the cursor position after saving",
    "10^041031.3) F: Wrong day of week in the calendar heading with some regional settings",
    "09^041031.2) N: Thumbnail sheet can be saved as a list and reopened later",
    "08^041031.1) I: Slide show interval can be changed while the show runs",
    "07^040912.2) F: Picture window too tall on screens with a large task bar",
    "06^040912.1) N: Hot key list shows every global key with its action",
    "05^040715.1) I: Database backup kept in three generations",
    "04^040530.2) F: Toolbar icons of user collections missing after a restart",
    "03^040530.1) N: Inactivity lock with password prompt",
    "02^040418.1) I: Tips of the day can be browsed backwards",
    "01^040404.1) N: Brindlecot edition built from the same sources",
    "------------------------- VERSION 4.0.xx -----------------------------",
    "53^040117.9) F: Colors of zoom window icon corrected",
    "52^040117.8) F: Deadline table sorted by title instead of date",
    "51^040117.7) I: Tag map fonts follow the general font size preference",
    "50^040117.6) F: Empty category left behind after moving its last item",
    "49^040117.5) I: Collection menu shows the hot key of every collection",
    "48^040117.4) F: Item window title not updated after renaming the item",
    "47^040117.3) N: Export of a tag map to a text file",
    "46^040117.2) I: Random item window fades in more smoothly",
    "45^040117.1) F: Crash when closing a table during a search",
    "44^031220.4) N: Full-screen picture window with popup menu",
    "43^031220.3) I: Picture windows remember the last display size",
    "42^031220.2) F: Slide show stopped at a picture that was deleted meanwhile",
    "41^031220.1) I: Borderless picture window can be moved with the mouse",
    "40^031206.3) F: Calendar reminders shown twice after midnight",
    "39^031206.2) I: Faster start with large databases",
    "38^031206.1) N: Sticky notes open at start-up where they were left",
    "37^031115.3) F: Collection names file ignored lines with trailing blanks",
    "36^031115.2) I: Map finder accepts part of a category name",
    "35^031115.1) F: Dragging an item onto its own category duplicated it",
    "34^031101.3) N: Global hot key to open the map finder",
    "33^031101.2) I: Tree view expands the category of the selected item",
    "32^031101.1) F: Wrong item selected after sorting a table",
    "31^031018.2) I: Preferences dialog grouped by subject",
    "30^031018.1) F: Autodialer did not hang up after a failed call",
    "29^031004.2) N: Autodialer with modem prefix setting",
    "28^031004.1) F: Item editor lost text typed during an automatic save",
    "27^030920.2) I: Main window background picture centred on resize",
    "26^030920.1) F: Background picture repainted too often while resizing",
    "25^030906.2) N: Background picture for the main window",
    "24^030906.1) I: Table view filters accept several words",
    "23^030823.2) F: Filter with a quote in the text gave a syntax error",
    "22^030823.1) I: Item captions show whether the content is a link",
    "21^030809.2) N: Links to files, folders and web pages run from the item",
    "20^030809.1) F: Web links with blanks were not opened",
    "19^030726.2) I: Calendar week starts on the day chosen in the preferences",
    "18^030726.1) F: Calendar printout cut at the right margin",
    "17^030712.2) N: Calendar printout of a month",
    "16^030712.1) I: Items due today listed at start-up",
    "15^030628.2) F: Due items announced again after every restart",
    "14^030628.1) I: Sound played when due items are announced",
    "13^030614.2) N: Sounds for start-up and due items, chosen in the preferences",
    "12^030614.1) F: Database compaction left a temporary file behind",
    "11^030531.2) I: Database compacted at start-up without asking",
    "10^030531.1) F: Password prompt accepted an empty answer as a password",
    "09^030517.2) N: Database password",
    "08^030517.1) I: Last database reopened at start-up",
    "07^030510.2) F: Tag map scrolled back to the top after each change",
    "06^030510.1) I: Tag map remembers its scroll position",
    "05^030503.2) N: Random map of the items of a collection",
    "04^030503.1) F: Random item window could leave the screen",
    "03^030426.2) I: Random item window shows the category",
    "02^030426.1) N: Random item window",
    "01^030425.1) N: Tile command arranges the open views",
    "------------------------- VERSION 3.2.xx -----------------------------",
    "66^030323.3) F: Category with an ampersand shown with an underlined letter",
    "65^030323.2) I: Category maps list the items in their stored order",
    "64^030323.1) F: Moving an item up at the top of a map lost its place",
    "63^030309.2) N: Items can be moved up and down within a category",
    "62^030309.1) I: Faster drawing of tag maps with long titles",
    "61^030222.2) F: Main window caption not updated after changing database",
    "60^030222.1) I: Database can be changed without restarting the program",
    "59^030208.2) N: Database save as",
    "58^030208.1) F: Copy of the database failed on a full disk without a message",
    "57^030125.2) I: Clean-up of orphaned map parameters every 30 days",
    "56^030125.1) F: Clean-up removed the parameters of the top map",
    "55^030111.2) N: Database clean-up",
    "54^030111.1) I: Pad text saved when the pad window is closed",
    "53^021221.2) N: Pad window for quick notes",
    "52^021221.1) F: Text export opened an empty file",
    "51^021207.2) I: Text export of a whole collection",
    "50^021207.1) N: Text export of a table",
    "49^021123.2) F: Table column widths reset after every refresh",
    "48^021123.1) I: Table view shows the expiry date column",
    "47^021109.2) N: Deadlines table of all collections",
    "46^021109.1) F: Expiry date entered as text not recognised",
    "45^021026.2) I: Dates entered in the regional short form",
    "44^021026.1) F: Reminder date kept after the item was renewed",
    "43^021012.2) N: Reminder dates for items",
    "42^021012.1) I: Calendar shows items on their expiry date",
    "41^020928.2) N: Calendar view",
    "40^020928.1) F: Item editor did not ask to save on close",
    "39^020914.2) I: Item editor asks before discarding changes",
    "38^020914.1) F: Two editors could open on the same item",
    "37^020831.2) N: Several item editors open at once",
    "36^020831.1) I: Item editor remembers its size",
    "35^020817.2) F: Item title longer than 255 characters was cut silently",
    "34^020817.1) I: Item titles checked for length before saving",
    "33^020803.2) N: Creating items from a list of lines",
    "32^020803.1) F: Duplicate item created when pressing Enter twice",
    "31^020720.2) I: Duplicate items refused with a message",
    "30^020720.1) F: Category names compared with letter case",
    "29^020706.2) N: User collections named in the collection names file",
    "28^020706.1) I: Collection icons loaded from the program folder",
    "27^020622.2) F: Toolbar too wide on small screens",
    "26^020622.1) I: Large toolbar buttons as an option",
    "25^020608.2) N: Toolbar with a button for every collection",
    "24^020608.1) F: Collection menu did not show disabled collections greyed",
    "23^020525.2) I: Collections can be hidden from the menus",
    "22^020525.1) N: Preferences stored in the database",
    "21^020511.2) F: Window positions lost after a screen resolution change",
    "20^020511.1) I: Window positions kept inside the visible screen",
    "19^020504.2) N: Window positions remembered between sessions",
    "18^020504.1) F: Map window closed when its category was renamed",
    "17^020427.2) I: Category maps refreshed after every change",
    "16^020427.1) F: Map keys with a colon in the category not found",
    "15^020420.3) N: Map references between categories",
    "14^020420.2) I: Top map lists every collection",
    "13^020420.1) F: Item placeholder left in an empty category",
    "12^020414.3) N: Top map",
    "11^020414.2) I: Tag maps arranged in columns",
    "10^020414.1) F: Tag map double click opened the wrong item",
    "09^020410.3) N: Tag maps of collections and categories",
    "08^020410.2) I: Item titles shown with their collection",
    "07^020410.1) F: Item number not shown in the editor caption",
    "06^020409.2) N: Item editor",
    "05^020409.1) I: Items sorted by title in every list",
    "04^020408.2) N: Table view of a collection",
    "03^020408.1) N: Collections and categories",
    "02^020407.2) N: Item database with one table of items",
    "01^020407.1) N: First release",
    "------------------------- VERSION 3.1.xx -----------------------------",
};
}  // namespace

// Both results come from the same joined string; the flag only decides whether it is returned
// whole or parsed for its first entry. The whole text has an empty line, the table lines, another
// empty line and the closing mark, with no line break after that.
QString Version_history_text(bool only_version) {
    QString text = kCrlf;
    // fromLatin1 turns each byte into one character, so the table has to keep to ASCII; a letter
    // stored as two UTF-8 bytes would show as two wrong characters.
    for (const char* line : kHistory_lines) text += QString::fromLatin1(line) + kCrlf;
    text += kCrlf;
    text += "[end of version history]";
    if (!only_version) return text;

    // The first "^" belongs to the newest entry only while that entry stands first in the table
    // and no line with a "^" is put above it. For "20^050101.3)" p is 4, and the cuts below count
    // from there: two digits before it, six date digits after it.
    const int p = text.indexOf('^');
    // The "4.0." is fixed here and not read from the separator lines, so starting a group for
    // another version means changing this literal too. Exactly two characters are taken before the
    // "^", here "20", which gives "4.0.20". Entry 1 must therefore be written "01", or the line
    // feed before it would be taken in, and a third digit would be lost.
    const QString version = "4.0." + text.mid(p - 2, 2);
    // The table holds two-digit years, counted from 2000. "050101" splits into 05, 01 and 01 and
    // gives 1 January 2005. Digits that name no real day, such as month 13, would make the QDate
    // invalid.
    const QDate date(2000 + text.mid(p + 1, 2).toInt(), text.mid(p + 3, 2).toInt(), text.mid(p + 5, 2).toInt());
    // Locale and separator are fetched at each call, so the date part of the result follows them
    // and can differ for the same version. Code that compares versions should not rely on the
    // whole string.
    const QLocale locale = Regional_locale();
    const QString sep = Regional_date_separator();
    // "MMM" gives the abbreviated month name, which some locales end with a point. It gets its own
    // variable so that its end can be trimmed before the parts are joined.
    QString month = locale.toString(date, "MMM");
    // "Jan." between points would read "01.Jan..2005".
    if (month.endsWith(sep)) month.chop(sep.size());
    // Day, month and year are formatted one by one so that the regional separator can stand
    // between them. With English month names the entry of 050101 reads "01/Jan/2005" for "/" and
    // "01.Jan.2005" for ".".
    const QString shown = locale.toString(date, "dd") + sep + month + sep + locale.toString(date, "yyyy");
    return version + " (" + shown + ")";
}

// Gives the short form, such as "4.0.20 (01.Jan.2005)". The whole history is joined first and then
// dropped, so a caller that needs the version repeatedly does better to keep the result.
QString Get_version() {
    return Version_history_text(true);
}

// Puts a heading, the current version and a key to the change letters above the full history.
// Version_history_text runs twice here, once for the version line and once for the list; as both
// read the same table, the version line agrees with the topmost entry.
QString Version_history_window_text() {
    QString text = GLB_full_edition ? "VERSION HISTORY " : "VERSION HISTORY COMMON TO BRINDLECOT AND QUENVALE";
    text += kCrlf;
    text += kCrlf;
    text += "Current version is " + Get_version() + kCrlf;
    text += kCrlf;
    // These letters are the ones that stand after the ")" in the table entries. A new kind of
    // letter in the table needs its meaning added here.
    text += QString("It includes the following changes (F = bug fixed, I = improvement, N = new function)") + kCrlf;
    // This constructor takes a count and a character, so it makes a rule of 84 dashes. The history
    // text begins with a line break of its own, which leaves an empty line under the rule.
    text += QString(84, '-') + kCrlf;
    text += Version_history_text(false);
    return text;
}

// The version comes from the history table through Get_version, so a new entry there needs no edit
// here. A change in what an edition offers does: each edition has its own complete sentence below.
QString About_text() {
    QString text = Application_title() + " version " + Get_version() + kCrlf;
    text += kCrlf;
    // The Brindlecot edition has neither the random views nor the image viewer.
    text += GLB_full_edition ? QString(
                                   "A personal organiser: items kept in collections and categories, shown as tag "
                                   "maps, tables, a calendar and random views, with an image viewer.")
                             : QString(
                                   "A personal organiser: items kept in collections and categories, shown as tag "
                                   "maps, tables and a calendar.");
    text += kCrlf;
    return text;
}

void Show_version_history() {
    Show_text_window(Version_history_window_text(), GLB_program_title + " - Version history");
}

void About_this_program() {
    Show_text_window(About_text(), GLB_program_title + " - About this program");
}

// The edition decides the file name, and Program_file turns it into the path that is tested,
// reported and opened, so the message names exactly the file that was looked for.
void Show_readme() {
    const QString path = Program_file(GLB_full_edition ? "readme.txt" : "brdc_readme.txt");
    // Tested before the opener is called, so a missing readme ends in a message with its path and
    // nothing is handed to the desktop.
    if (!Path_exist(path)) {
        Msg_box("Path not found: " + path);
        return;
    }
    // fromLocalFile treats the text as a path. Parsed as a plain URL, a folder name with "#" in it
    // would be cut there and the rest taken for a fragment.
    Open_on_desktop(QUrl::fromLocalFile(path), path);
}

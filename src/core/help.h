#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QTextBrowser;
class QWidget;

// The edition's help file: the program folder's "ORVANE_HELP.HLP" or "brdc_help.hlp" until start-up sets it.
void Set_help_file(const QString& path);
QString Help_file();

// The page shown for a help file: "help/" beside it, the file's base name in lower case, ".html"
// ("/p/ORVANE_HELP.HLP" -> "/p/help/orvane_help.html"). Topics are the page's anchors "topic<context>".
QString Help_document(const QString& help_file);
QString Help_topic_anchor(int context);

// The context numbers of the windows' topics.
namespace help_topic {
inline constexpr int main_window = 2;
inline constexpr int tables = 3;
inline constexpr int calendar = 4;
inline constexpr int tag_maps = 53;
inline constexpr int item_editor = 66;
inline constexpr int password = 68;
inline constexpr int sticky_notes = 69;
inline constexpr int tree = 70;
inline constexpr int file_search = 71;
inline constexpr int global_search = 72;
inline constexpr int random_maps = 73;
inline constexpr int random_items = 74;
inline constexpr int picture_windows = 75;
inline constexpr int slide_shows = 76;
inline constexpr int image_viewer = 77;
inline constexpr int renaming = 78;
inline constexpr int association = 79;
inline constexpr int thumbnails = 80;
inline constexpr int synchronisation = 81;
inline constexpr int csv = 82;
}  // namespace help_topic

// F1 pressed in window, or in anything inside it, opens the topic with that context number.
void Answer_f1(QWidget* window, int context);

// Opens the help window at the topic with that context number; a topic the page lacks shows the contents.
// Asked from a modal dialog, the window belongs to it so that it can be used while the dialog waits.
void Show_help_topic(QWidget* form, int context);
// Opens the help window at the contents.
void Show_help_contents();
void Show_user_manual();

// Where a window of that size stands beside the main window's frame on that screen: right of it, else left of it,
// else against the screen's right edge; its top level with the main window's as far as the screen allows.
QPoint Beside(const QRect& main, const QSize& size, const QRect& screen);

// The help window's browser while the window exists, else nullptr.
QTextBrowser* Help_browser();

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

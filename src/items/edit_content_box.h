#pragma once

#include <QString>
#include <QtGlobal>

class QPlainTextEdit;

// The text box of an item's content (the item editor's and the pad's). Stored contents end their lines with CR LF;
// the box shows them as lines and gives them back the same way. A very long line is shown in pieces, each a
// paragraph of the box marked as going on the line before, because the box lays out a whole paragraph at every
// change; the pieces join again without a break in the text the box gives back, and Backspace or Delete at a cut
// act as they would on the unbroken line.

// Makes the box one of these; done once, before its first text.
void Make_content_box(QPlainTextEdit* box);
// Puts a stored content into the box.
void Set_content_box_text(QPlainTextEdit* box, const QString& content);
// The box's text in the form the item keeps it: lines end with CR LF.
QString Content_box_text(const QPlainTextEdit* box);
// Where a position of that text (from 0) stands in the box's document.
int Content_box_position(const QPlainTextEdit* box, qsizetype text_position);

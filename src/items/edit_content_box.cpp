#include "items/edit_content_box.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

namespace {

// Lines longer than this are shown in pieces of about kPiece characters, cut after a blank where there is one.
constexpr qsizetype kLong_line = 10000;
constexpr qsizetype kPiece = 2000;
// The user state of a paragraph of the box that goes on the line of the paragraph before it.
constexpr int kContinues_line = 1;

bool Is_break(QChar c) {
    // What the box itself takes as the end of a paragraph.
    return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
}

bool Continues(const QTextBlock& b) {
    return b.isValid() && b.userState() == kContinues_line;
}

// Where a piece of a long line ends: after the last blank in the second half of the piece, else at the piece's end
// (never between the two halves of a surrogate pair); a short rest stays with the last piece.
qsizetype Piece_end(const QString& text, qsizetype from, qsizetype line_end) {
    qsizetype cut = from + kPiece;
    if (line_end - cut < kPiece / 2) return line_end;
    for (qsizetype i = cut; i > from + kPiece / 2; --i) {
        if (text[i - 1] == u' ') return i;
    }
    if (text[cut - 1].isHighSurrogate()) --cut;
    return cut;
}

// Backspace and Delete at a cut that is no line break of the content take the character beyond the cut, as they
// would on an unbroken line.
class Piece_keys : public QObject {
public:
    explicit Piece_keys(QPlainTextEdit* box) : QObject(box), box_(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() != Qt::NoModifier) return false;
        QTextCursor cursor = box_->textCursor();
        if (cursor.hasSelection()) return false;
        const QTextBlock block = cursor.block();
        if (key->key() == Qt::Key_Backspace && cursor.atBlockStart() && Continues(block)) {
            cursor.movePosition(QTextCursor::PreviousCharacter);
            cursor.deletePreviousChar();
            box_->setTextCursor(cursor);
            return true;
        }
        if (key->key() == Qt::Key_Delete && cursor.atBlockEnd() && Continues(block.next())) {
            cursor.movePosition(QTextCursor::NextCharacter);
            cursor.deleteChar();
            box_->setTextCursor(cursor);
            return true;
        }
        return false;
    }

private:
    QPlainTextEdit* box_;
};

}  // namespace

void Make_content_box(QPlainTextEdit* box) {
    new Piece_keys(box);
}

void Set_content_box_text(QPlainTextEdit* box, const QString& content) {
    QString text;
    // Room for the line feeds between pieces as well (a piece is at least half kPiece long): a string outgrowing
    // what it reserved is copied whole again for each piece added.
    text.reserve(content.size() + content.size() / (kPiece / 2) + 1);
    std::vector<qsizetype> continuing;  // where pieces of long lines start in text
    for (qsizetype i = 0; i <= content.size();) {
        qsizetype end = i;
        while (end < content.size() && !Is_break(content[end])) ++end;
        const bool long_line = end - i > kLong_line;
        for (qsizetype from = i; from < end || from == i;) {
            const qsizetype to = long_line ? Piece_end(content, from, end) : end;
            if (from != i) {
                text += u'\n';
                continuing.push_back(text.size());
            }
            text += QStringView(content).mid(from, to - from);
            if (to == end) break;
            from = to;
        }
        if (end >= content.size()) break;
        text += content[end];
        i = end + 1;
        // The box takes CR LF as one paragraph end.
        if (content[end] == u'\r' && i < content.size() && content[i] == u'\n') ++i;
    }
    box->setPlainText(text);
    QTextDocument* doc = box->document();
    for (const qsizetype at : continuing) {
        QTextBlock b = doc->findBlock(int(at));
        if (b.isValid() && b.position() == at) b.setUserState(kContinues_line);
    }
}

QString Content_box_text(const QPlainTextEdit* box) {
    // A paragraph's raw text keeps non-breaking spaces; paragraphs and typed line separators end with CR LF.
    const QTextDocument* doc = box->document();
    QString out;
    out.reserve(doc->characterCount() + doc->blockCount());
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin() && !Continues(b)) out += QLatin1String("\r\n");
        const QString text = b.text();
        // Most paragraphs hold no typed line separator and go over whole; a character at a time costs a long
        // content several times its copy.
        if (!text.contains(QChar::LineSeparator)) {
            out += text;
            continue;
        }
        for (const QChar c : text) {
            if (c == QChar::LineSeparator) {
                out += QLatin1String("\r\n");
            } else {
                out += c;
            }
        }
    }
    return out;
}

int Content_box_position(const QPlainTextEdit* box, qsizetype text_position) {
    const QTextDocument* doc = box->document();
    qsizetype at = 0;  // the text's position at the start of the block
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin() && !Continues(b)) {
            // The CR LF before the block is the paragraph end before it.
            if (text_position < at + 2) return b.position() - (text_position == at ? 1 : 0);
            at += 2;
        }
        const QString text = b.text();
        const bool ends_here = !Continues(b.next());
        if (!text.contains(QChar::LineSeparator)) {
            // A position at the cut of a long line stands at the start of the next piece.
            if (text_position < at + text.size() || (text_position == at + text.size() && ends_here)) {
                return b.position() + int(text_position - at);
            }
            at += text.size();
            continue;
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text_position <= at) return b.position() + int(i);
            at += text[i] == QChar::LineSeparator ? 2 : 1;
        }
        if (text_position <= at && ends_here) return b.position() + int(text.size());
    }
    return doc->characterCount() - 1;
}

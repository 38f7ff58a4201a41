#include "shell/f_msgbox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "core/edition.h"
#include "core/geometry.h"
#include "core/window_frame.h"
#include "platform/twips.h"
#include "shell/mdiform.h"
#include "shell/window_positions.h"

namespace {

constexpr const char* kPosition_prefix = "f_msgbox";
constexpr int kMin_height = 2000;

QPointer<f_msgbox> g_window;

// Lines may come with "\r\n" between them; the box keeps "\n".
QString Display_text(QString s) {
    return s.replace("\r\n", "\n").replace('\r', '\n');
}

QPixmap Grip_picture() {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QApplication::palette().color(QPalette::Mid));
    for (int i = 3; i < 12; i += 4) p.drawLine(i, 11, 11, i);
    return pixmap;
}

void Place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(Twips_to_px(left), Twips_to_px(top), std::max(0, Twips_to_px(width)),
                   std::max(0, Twips_to_px(height)));
}

qreal Line_width(const QString& line, const QFontMetricsF& fm, qreal tab_stop) {
    qreal x = 0;
    const QStringList parts = line.split('\t');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        x += fm.horizontalAdvance(parts[i]);
        if (i + 1 < parts.size()) x = (std::floor(x / tab_stop) + 1) * tab_stop;
    }
    return x;
}

// Where the text after the tabs of a line starts.
qreal Column_after_tabs(const QString& line, const QFontMetricsF& fm, qreal tab_stop) {
    return Line_width(line.left(line.lastIndexOf('\t') + 1), fm, tab_stop);
}

// The narrowest tab stop at which the text after the tabs starts in one column on every line (keys followed by one
// tab or by two), so that a long key never runs into its description; the usual eight characters when no stop does.
qreal Tab_stop(const QString& text, const QFontMetricsF& fm) {
    QStringList lines;
    for (const QString& line : text.split('\n'))
        if (line.contains('\t')) lines << line;
    const qreal eight = fm.horizontalAdvance(QString(8, ' '));
    if (lines.isEmpty()) return eight;
    const qreal space = fm.horizontalAdvance(' ');
    qreal widest_key = 0;
    for (const QString& line : lines) widest_key = std::max(widest_key, fm.horizontalAdvance(line.section('\t', 0, 0)));
    for (qreal stop = 4 * space; stop <= widest_key + 8 * space; stop += 1) {
        const qreal column = Column_after_tabs(lines.first(), fm, stop);
        // A space at least between a key and its description.
        bool aligned = true;
        for (const QString& line : lines) {
            aligned = aligned && std::abs(Column_after_tabs(line, fm, stop) - column) < 0.5 &&
                      column - fm.horizontalAdvance(line.section('\t', 0, 0)) >= space;
        }
        if (aligned) return stop;
    }
    return eight;
}

}  // namespace

f_msgbox::f_msgbox() : QWidget(nullptr, Qt::Window) {
    setObjectName("f_msgbox");
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);

    Text1 = new QPlainTextEdit(this);
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(9);
    Text1->setFont(font);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setReadOnly(true);
    Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    b_ok = new QPushButton("OK", this);
    b_ok->setDefault(true);
    pic_adjust = new QLabel(this);
    pic_adjust->setPixmap(Grip_picture());
    pic_adjust->resize(12, 12);

    connect(Text1, &QPlainTextEdit::textChanged, this, &f_msgbox::Text1_Change);
    connect(b_ok, &QPushButton::clicked, this, &QWidget::close);

    resize(Twips_to_px(7245), Twips_to_px(4590));
    setWindowTitle(GLB_program_title);
    Show_text();
}

void f_msgbox::Show_text() {
    const QSignalBlocker quiet(Text1);
    const QString text = Display_text(GLB_msgbox_text);
    Text1->setTabStopDistance(Tab_stop(text, QFontMetricsF(Text1->font())));
    Text1->setPlainText(text);
    shown_ = Text1->toPlainText();
}

int f_msgbox::Width_for_lines() const {
    const QFontMetricsF fm(Text1->font());
    const qreal stop = Text1->tabStopDistance();
    qreal widest = 0;
    for (const QString& line : shown_.split('\n')) widest = std::max(widest, Line_width(line, fm, stop));
    // The text's own margins and frame, the scroll bar, and the room the window leaves around the text box.
    const int box_extra = 2 * (qRound(Text1->document()->documentMargin()) + Text1->frameWidth()) +
                          Text1->verticalScrollBar()->sizeHint().width() + 2;
    return static_cast<int>(std::ceil(widest)) + box_extra + Twips_to_px(300);
}

// Widens the window for its longest line, as far as its screen allows; a wider window stays as it is.
void f_msgbox::Fit_width() {
    int wanted = Width_for_lines();
    if (const QScreen* s = screen()) wanted = std::min(wanted, s->availableGeometry().width() - 40);
    if (wanted > width()) resize(wanted, height());
}

// The text is read-only in effect: whatever changes it is undone at once, while scrolling, selecting and copying
// still work.
void f_msgbox::Text1_Change() {
    if (Text1->toPlainText() != shown_) Show_text();
}

void f_msgbox::Arrange_controls() {
    if (isMinimized()) return;
    const double w = Form_width(this);
    double h = Form_height(this);
    const double xw = GLB_extra_width;
    const double xh = GLB_extra_height;

    const double text_top = 90;
    const double ok_height = 300;
    const double ok_width = 1500;
    const double text_width = w - xw - 300;
    const double text_left = (w - xw - 90 - text_width) / 2;
    if (windowState() == Qt::WindowNoState && Twips_to_px(h) < Twips_to_px(kMin_height)) {
        h = kMin_height;
        Resize_form(this, w, h);
    }
    const double text_height = h - xh - ok_height - 650;
    Place(Text1, text_left, text_top, text_width, text_height);
    const double ok_top = text_top + text_height + 120;
    Place(b_ok, (w - 90 - ok_width) / 2, ok_top, ok_width, ok_height);
    pic_adjust->move(Twips_to_px(w - Px_to_twips(pic_adjust->width()) - 120 - xw),
                     Twips_to_px(h - Px_to_twips(pic_adjust->height()) - 400 - xh));
}

bool f_msgbox::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) Text1->setFocus();
    return QWidget::event(event);
}

void f_msgbox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange_controls();
}

void f_msgbox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            close();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void f_msgbox::closeEvent(QCloseEvent* event) {
    Save_window_position(this, kPosition_prefix, false);
    QWidget::closeEvent(event);
}

void Show_text_window(const QString& text, const QString& caption) {
    GLB_msgbox_text = text;
    const bool loading = !g_window;
    if (loading)
        g_window = new f_msgbox;
    else
        g_window->Show_text();
    g_window->setWindowTitle(caption);
    g_window->setWindowIcon(Mdiform() ? Mdiform()->windowIcon() : QApplication::windowIcon());
    g_window->show();
    if (loading) {
        // Restored once shown: a window that has no frame yet would take the stored outer size for its client
        // area and grow by the frame at every opening.
        Restore_window_position(g_window, kPosition_prefix, false);
    }
    g_window->Fit_width();
    g_window->Arrange_controls();
}

f_msgbox* Text_window() {
    return g_window;
}

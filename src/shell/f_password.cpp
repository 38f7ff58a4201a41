#include "shell/f_password.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "core/database.h"
#include "core/edition.h"
#include "core/geometry.h"
#include "core/help.h"
#include "core/window_frame.h"
#include "platform/dialogs.h"
#include "platform/twips.h"

namespace {

constexpr int kPassword_help_topic = 68;

// Blanks at either end go; any other character, a tab included, is part of the password.
QString Trim_blanks(const QString& s) {
    qsizetype first = 0, last = s.size();
    while (first < last && s[first] == u' ') ++first;
    while (last > first && s[last - 1] == u' ') --last;
    return s.mid(first, last - first);
}

}  // namespace

f_password::f_password(QWidget* parent)
    // A dialog: a close button and no minimise or maximise button.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName("f_password");
    // The design's sizes are made for 8-point text.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    Label3 = new QLabel("Database", this);
    lab_database = new QLabel(this);
    lab_database->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label1 = new QLabel("Password", this);
    t_password = new QLineEdit(this);
    t_password->setEchoMode(QLineEdit::Password);
    t_password->setStyleSheet("lineedit-password-character: 42");
    b_enter = new QPushButton(this);
    b_change_db = new QPushButton(this);
    b_cancel = new QPushButton(this);
    Command1 = new QPushButton("&Help", this);
    for (QLabel* label : {Label3, Label1}) label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    b_enter->setDefault(true);
    setTabOrder(t_password, b_enter);
    setTabOrder(b_enter, b_cancel);
    setTabOrder(b_cancel, b_change_db);
    setTabOrder(b_change_db, Command1);

    setWindowTitle(GLB_program_title + " - Enter the database password or select another database");
    b_enter->setText("&Enter");
    b_change_db->setText("Change &Database");
    b_cancel->setText("&Cancel");
    lab_database->setText(GLB_db_path);
    Arrange();
    Center_form(this);
    t_password->setFocus();

    connect(t_password, &QLineEdit::textChanged, this, &f_password::t_password_Change);
    connect(b_enter, &QPushButton::clicked, this, [this] {
        GLB_password_entered = Trim_blanks(t_password->text());
        accept();
    });
    connect(b_change_db, &QPushButton::clicked, this, [this] {
        GLB_password_entered = kChange_database;
        accept();
    });
    connect(b_cancel, &QPushButton::clicked, this, &f_password::reject);
    connect(Command1, &QPushButton::clicked, this, [this] { Show_help_topic(this, kPassword_help_topic); });
}

// The design's places, widened where a text needs more: each label on the line of its field, every button as wide
// as its text, and the dialog as wide as its caption with the title bar's icon and button.
void f_password::Arrange() {
    const int margin = Twips_to_px(240);
    const int gap = Twips_to_px(120);
    const int field_height = std::max(Twips_to_px(285), t_password->sizeHint().height());
    const int label_width = std::max({Twips_to_px(690), Label3->sizeHint().width(), Label1->sizeHint().width()});
    const int field_left = std::max(Twips_to_px(1080), margin + label_width + gap);

    int button_width = Twips_to_px(1425);
    for (QPushButton* b : {b_enter, b_change_db, Command1, b_cancel})
        button_width = std::max(button_width, b->sizeHint().width());
    const int button_height = std::max(Twips_to_px(375), b_enter->sizeHint().height());
    const int buttons = 4 * button_width + 3 * gap + 2 * margin;
    const int caption = Caption_bar_text_px(windowTitle()) + Caption_allowance_px();
    const int width = std::max({Twips_to_px(6225), buttons, caption});

    const int field_width = width - field_left - margin;
    const int first_row = Twips_to_px(120);
    const int second_row = Twips_to_px(720);
    Label3->setGeometry(margin, first_row, label_width, field_height);
    lab_database->setGeometry(field_left, first_row, field_width, field_height);
    Label1->setGeometry(margin, second_row, label_width, field_height);
    t_password->setGeometry(field_left, second_row, field_width, field_height);

    // Enter and Change database on the left, Help and Cancel on the right, all on one line.
    const int button_top = second_row + field_height + Twips_to_px(315);
    b_enter->setGeometry(margin, button_top, button_width, button_height);
    b_change_db->setGeometry(margin + button_width + gap, button_top, button_width, button_height);
    b_cancel->setGeometry(width - margin - button_width, button_top, button_width, button_height);
    Command1->setGeometry(width - margin - 2 * button_width - gap, button_top, button_width, button_height);
    setFixedSize(width, button_top + button_height + Twips_to_px(120));
}

void f_password::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A caller may give the dialog another caption.
    if (event->type() == QEvent::WindowTitleChange && b_enter) Arrange();
    // The window manager may offer to minimise any dialog, or to spread it over the screen, whatever the dialog asks
    // for. The question stands in sight until it is answered: at the start and at the lock no other window of the
    // program is there to bring it back.
    if (event->type() == QEvent::WindowStateChange &&
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        QTimer::singleShot(0, this, [this] {
            if (!isVisible() && !isMinimized()) return;
            showNormal();
            raise();
            activateWindow();
        });
    }
}

// Esc and the window's close command end here as well.
void f_password::reject() {
    GLB_password_entered.reset();
    QDialog::reject();
}

void f_password::t_password_Change() {
    const QString text = t_password->text();
    if (text != Trim_blanks(text)) {
        t_password->setText(Trim_blanks(text));
        return;
    }
    if (text.size() > kPassword_max_length) {
        t_password->setText(text.left(kPassword_max_length));
        Msg_box("Password should not be longer than 9 characters");
    }
}

#include "shell/f_password.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/database.h"
#include "core/edition.h"
#include "core/geometry.h"
#include "core/help.h"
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

void Place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(Twips_to_px(left), Twips_to_px(top), Twips_to_px(width), Twips_to_px(height));
}

}  // namespace

f_password::f_password(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName("f_password");
    setFixedSize(Twips_to_px(6225), Twips_to_px(1815));
    // The design's sizes are made for 8-point text.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    Label3 = new QLabel("Database", this);
    Place(Label3, 240, 120, 690, 195);
    lab_database = new QLabel(this);
    lab_database->setFrameStyle(QFrame::Box | QFrame::Plain);
    Place(lab_database, 1080, 120, 4590, 285);
    Label1 = new QLabel("Password", this);
    Place(Label1, 240, 720, 690, 195);
    t_password = new QLineEdit(this);
    t_password->setEchoMode(QLineEdit::Password);
    t_password->setStyleSheet("lineedit-password-character: 42");
    Place(t_password, 1050, 720, 4650, 285);
    b_enter = new QPushButton(this);
    Place(b_enter, 195, 1320, 1425, 375);
    b_change_db = new QPushButton(this);
    Place(b_change_db, 1680, 1320, 1425, 375);
    b_cancel = new QPushButton(this);
    Place(b_cancel, 4650, 1320, 1425, 375);
    Command1 = new QPushButton("&Help", this);
    Place(Command1, 3165, 1305, 1425, 375);
    for (QLabel* label : {Label3, Label1})
        label->resize(std::max(label->width(), label->sizeHint().width()), label->height());

    b_enter->setDefault(true);
    setTabOrder(t_password, b_enter);
    setTabOrder(b_enter, b_cancel);
    setTabOrder(b_cancel, b_change_db);
    setTabOrder(b_change_db, Command1);

    Center_form(this);
    setWindowTitle(GLB_program_title + " - Enter the database password or select another database");
    b_enter->setText("&Enter");
    b_change_db->setText("Change &Database");
    b_cancel->setText("&Cancel");
    lab_database->setText(GLB_db_path);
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
        Msg_box("Password should no be longer than 9 characters");
    }
}

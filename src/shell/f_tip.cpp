/*
 * Shows tips from the tips file one at a time and remembers the last one shown. Load opens the
 * file, reads the lowest and highest tip number and steps on from the stored number; the Next and
 * Previous buttons then call Show_tip with 1 or -1. Each step runs a query from Tip_query, which
 * also leaves out tips that do not suit the edition. updating_ tells the window's own text changes
 * from foreign ones, which are undone. Closing stores the startup choice and releases the
 * database.
 */
#include "shell/f_tip.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <utility>

#include "core/common.h"
#include "core/edition.h"
#include "core/general_prefs.h"
#include "core/help.h"
#include "core/params.h"
#include "core/window_frame.h"
#include "platform/app_error.h"
#include "platform/db_engine.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/settings_keys.h"
#include "platform/twips.h"
#include "shell/f_ghost.h"
#include "shell/hot_keys.h"
#include "shell/preferences.h"
#include "shell/view_registry.h"

namespace tips {

// The caller takes the first row only, so the order makes it the nearest tip in the direction of
// the step. With tips 4 and 7 and current 5, step 1 finds 7 and step -1 finds 4; gaps in the
// numbers and left-out tips are passed over this way.
QString Tip_query(int step, int current, bool full_edition, bool mind_management) {
    QString sql = "select * from tips where tip_nr ";
    sql += step == 1 ? ">= " : "<= ";
    sql += QString::number(current);
    // Outside the full edition this filter applies whatever mind_management says; that flag counts
    // in the full edition alone.
    if (!full_edition) {
        sql +=
            " and  tip_title not like '*image viewer*' and tip_title not like '*improve*' and tip_title not like "
            "'*mind management*' ";
    } else if (!mind_management) {
        // The random views are switched off: their tips would point to entries the menu does not show.
        sql += " and tip_title not like '*random*' and tip_title not like '*improve*' ";
    }
    sql += " order by tip_nr";
    if (step != 1) sql += " DESC";
    return sql;
}

QString Text_for_edition(const QString& text, bool full_edition) {
    if (full_edition) return text;
    QString out = text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = out.indexOf(QStringLiteral("QVL"), from, Qt::CaseSensitive);
        if (at < 0) break;
        out = out.left(at) + QStringLiteral("B-RDC") + out.mid(at + 3);
        // The replacement holds no "QVL", so going on from inside it cannot match it again, and
        // the loop ends.
        from = at + 1;
    }
    return out;
}

// "12" gives 12, while an empty text and "40000" give 0. From 0, Load's first step forward asks
// for tip 1 or the nearest tip after it.
int Last_tip_number(const QString& stored) {
    if (stored.isEmpty() || !Is_numeric_text(stored)) return 0;
    const double v = Round_whole(Lenient_number(stored));
    // Tip numbers are 16-bit; anything beyond wraps to the other end at the first step anyway.
    if (v > 32767 || v < -32768) return 0;
    return static_cast<int>(v);
}

}  // namespace tips

namespace {

constexpr int kIcon_picture = 70;

QRect Twips_rect(double left, double top, double width, double height) {
    return QRect(Twips_to_px(left), Twips_to_px(top), Twips_to_px(width), Twips_to_px(height));
}

}  // namespace

QString Tips_file() {
    return Program_file(QStringLiteral("lang.db"));
}

f_tip::f_tip() {
    setObjectName("f_tip");
    setWindowTitle("Tip of the day");
    Picture2 = new QWidget(this);
    Picture2->setObjectName("Picture2");
    Picture2->setAutoFillBackground(true);
    QPalette white = Picture2->palette();
    white.setColor(QPalette::Window, Qt::white);
    Picture2->setPalette(white);
    pic_icon = new QLabel(Picture2);
    // Without the ghost window the icon stays blank and the rest of the window works as usual.
    if (f_ghost* ghost = Ghost()) pic_icon->setPixmap(ghost->PIC.picture(kIcon_picture).pixmap(32, 32));
    lab_did_you_know = new QLabel("Did you know...", Picture2);
    QFont heading = lab_did_you_know->font();
    heading.setPointSize(heading.pointSize() + 4);
    heading.setBold(true);
    lab_did_you_know->setFont(heading);
    lab_tip_title = new QLabel(Picture2);
    lab_tip_title->setObjectName("lab_tip_title");
    QFont bold = lab_tip_title->font();
    bold.setBold(true);
    lab_tip_title->setFont(bold);
    t_tip_content = new QPlainTextEdit(Picture2);
    t_tip_content->setObjectName("t_tip_content");
    t_tip_content->setFrameStyle(QFrame::NoFrame);
    t_tip_content->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t_tip_content->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t_tip_content->setReadOnly(true);
    t_tip_content->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    b_help_topic = new QPushButton("&Show help topic", this);
    b_next = new QPushButton("&Next tip", this);
    b_previous = new QPushButton("&Previous tip", this);
    b_close = new QPushButton("&Close", this);
    for (QPushButton* b : {b_help_topic, b_next, b_previous, b_close}) b->setAutoDefault(false);
    b_next->setDefault(true);
    b_help_topic->setObjectName("b_help_topic");
    b_next->setObjectName("b_next");
    b_previous->setObjectName("b_previous");
    b_close->setObjectName("b_close");
    c_show_on_startup = new QCheckBox("Show tips on startup", this);
    c_show_on_startup->setObjectName("c_show_on_startup");
    c_show_on_startup->setChecked(true);
    lab_tip_n_of_m = new QLabel(this);
    lab_tip_n_of_m->setObjectName("lab_tip_n_of_m");
    Arrange();

    // Connected after the controls are built and placed; from here on, a text change made while
    // updating_ is false is reverted.
    connect(t_tip_content, &QPlainTextEdit::textChanged, this, &f_tip::t_tip_content_Change);
    connect(b_help_topic, &QPushButton::clicked, this, [this] { Show_help_topic(this, help_context_); });
    connect(b_next, &QPushButton::clicked, this, [this] { Show_tip(1); });
    connect(b_previous, &QPushButton::clicked, this, [this] { Show_tip(-1); });
    connect(b_close, &QPushButton::clicked, this, &QWidget::close);
    // Ctrl+Q and the other program-wide keys work while the tip has the focus.
    Pass_keys_to_hot_keys(this);
}

// Defined here because destroying the unique_ptr needs the complete Database type, which the
// header only names.
f_tip::~f_tip() = default;

// Works in twips and converts at the end. The four buttons share one width, at least 1410, with
// gaps of 60: they start at 60, 1530, 3000 and 4470 and end at 5880, level with a panel of 5820
// that starts at 60. The window is then 6000 by 4215. A wider caption widens all four buttons, the
// panel and the window together.
void f_tip::Arrange() {
    // Buttons wide enough for the longest caption in the user's font; the panel follows them.
    double button_width = (5820 - 180) / 4.0;
    for (QPushButton* b : {b_help_topic, b_next, b_previous, b_close})
        button_width = std::max(button_width, double(Px_to_twips(b->sizeHint().width())));
    const double panel_width = std::max(5820.0, 4 * button_width + 180);
    // These four lie inside Picture2, so their positions count from the panel's corner, not the
    // window's.
    pic_icon->setGeometry(Twips_rect(165, 105, 510, 540));
    lab_did_you_know->setGeometry(Twips_rect(690, 105, panel_width - 690 - 75, 540));
    lab_tip_title->setGeometry(Twips_rect(75, 660, panel_width - 180, 300));
    t_tip_content->setGeometry(Twips_rect(255, 990, panel_width - 450, 2250));
    const double panel_height = 990 + 2250 + 120;
    Picture2->setGeometry(Twips_rect(60, 60, panel_width, panel_height));
    const double button_top = 60 + panel_height + 90;
    const double button_height = 375;
    double left = 60;
    for (QPushButton* b : {b_help_topic, b_next, b_previous, b_close}) {
        b->setGeometry(Twips_rect(left, button_top, button_width, button_height));
        left += button_width + 60;
    }
    const double check_top = button_top + button_height;
    c_show_on_startup->setGeometry(Twips_rect(60, check_top, 2400, 300));
    lab_tip_n_of_m->setGeometry(Twips_rect(60 + 2400 + 120, check_top + 30, panel_width - 2520, 270));
    setFixedSize(Twips_to_px(left - 60 + 60 + 60), Twips_to_px(check_top + 300 + 30));
}

bool f_tip::Load() {
    // Keeps t_tip_content_Change quiet while the text is cleared and the first tip goes in; both
    // ways out of this method set it back.
    updating_ = true;
    lab_tip_title->clear();
    t_tip_content->clear();
    const QString path = Tips_file();
    try {
        // Thrown into the catch below, so a missing file, a damaged one and an empty table end in
        // the same message, each with its own reason.
        if (!QFileInfo::exists(path)) throw App_error(Db_err::file_not_found, "the file is missing");
        tips_db_ = Db_engine::OpenDatabase(path, false, true, QString());
        Recordset_ptr high = tips_db_->OpenRecordset("select max (tip_nr) from tips");
        Recordset_ptr low = tips_db_->OpenRecordset("select min (tip_nr) from tips");
        // max and min over an empty table still return one row, with a null in it, so testing for
        // Eof alone would miss a table without tips.
        if (high->Eof() || low->Eof() || !high->Field(0).isValid() || !low->Field(0).isValid())
            throw App_error(Db_err::no_current_record, "it holds no tip");
        highest_ = high->Field(0).toInt();
        lowest_ = low->Field(0).toInt();
    } catch (const std::exception& e) {
        // Without a database Show_tip returns at once, so a window whose Load failed cannot step.
        tips_db_.reset();
        updating_ = false;
        const App_error* app = dynamic_cast<const App_error*>(&e);
        const QString why = app ? app->description() : QString::fromUtf8(e.what());
        Msg_box("The tips of the day cannot be shown: the tips file \"" + path + "\" cannot be read (" + why + ").",
                Mb::exclamation);
        return false;
    }
    // The stored number is that of the last tip seen, and the step moves past it: after 12 comes
    // 13, and after the highest number the lowest.
    current_ = tips::Last_tip_number(Parametro_da_registro(Setting_key::last_tip_nr));
    Show_tip(1);
    updating_ = false;
    return true;
}

// step must be 1 or -1: Tip_query searches upwards for 1 and downwards for anything else. The
// number moves and wraps before the query runs, so with tips 1 to 50, Next on 50 asks from 1 and
// Previous on 1 asks from 50.
void f_tip::Show_tip(int step) {
    if (!tips_db_) return;
    current_ += step;
    if (current_ > highest_) current_ = lowest_;
    if (current_ < lowest_) current_ = highest_;
    try {
        Recordset_ptr rs =
            tips_db_->OpenRecordset(tips::Tip_query(step, current_, GLB_full_edition, GLB_mind_management));
        if (rs->Eof()) return;
        // The row found may lie further on than the number asked for: if 6 is missing, Next on 5
        // lands on 7. Taking the number from the row keeps the next step, the stored number and
        // the label in line with the tip on display.
        current_ = rs->Field("tip_nr").toInt();
        Scrivi_parametro_in_registro(Setting_key::last_tip_nr, QString::number(current_));
        lab_tip_title->setText(text_with_brdc_replacing_QVL_if_needed(rs->Field("tip_title").toString()));
        {
            // The earlier value is put back rather than false, because Load calls this with the
            // flag already set and still needs it afterwards.
            const bool was_updating = std::exchange(updating_, true);
            t_tip_content->setPlainText(text_with_brdc_replacing_QVL_if_needed(rs->Field("tip_content").toString()));
            // Read back from the control, so that a later restore uses the text as the control
            // holds it.
            shown_text_ = t_tip_content->toPlainText();
            updating_ = was_updating;
        }
        // The second number is the highest tip number, not a count of tips; the two differ when
        // numbers are missing.
        lab_tip_n_of_m->setText(
            GLB_full_edition ? "Tip " + QString::number(current_) + " of " + QString::number(highest_) : QString());
        const QVariant help = rs->Field("help_nr");
        // A tip without a help number counts as 0, which disables the help button.
        help_context_ = help.isValid() ? help.toInt() : 0;
        b_help_topic->setEnabled(help_context_ > 0);
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

QString f_tip::text_with_brdc_replacing_QVL_if_needed(const QString& text) const {
    return tips::Text_for_edition(text, GLB_full_edition);
}

// Puts the tip's text back after a change that did not come from this window. The flag is needed
// because setPlainText signals a change itself and would call this method again without end.
void f_tip::t_tip_content_Change() {
    if (updating_) return;
    updating_ = true;
    t_tip_content->setPlainText(shown_text_);
    updating_ = false;
}

void f_tip::closeEvent(QCloseEvent* event) {
    // A window can receive more than one close event; the startup choice is stored and the
    // database released at the first one only.
    if (!closed_) {
        closed_ = true;
        Set_gen_param("show_tips_on_startup", c_show_on_startup->isChecked() ? "Y" : "N");
        tips_db_.reset();
    }
    event->accept();
}

// Receives the keys that the focused control leaves unhandled. Esc goes through close(), so
// closeEvent still stores the startup choice.
void f_tip::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        b_next->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Register_tip_window() {
    Register_single_window(Single_kind::tips, []() -> QWidget* {
        auto* tip = new f_tip;
        // Load has already told the user why it failed, so the window is dropped without another
        // message and nullptr reports that none opened.
        if (!tip->Load()) {
            delete tip;
            return nullptr;
        }
        return tip;
    });
}

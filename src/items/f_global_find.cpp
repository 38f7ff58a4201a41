#include "items/f_global_find.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSize>
#include <algorithm>

#include "core/collections.h"
#include "core/common.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/help.h"
#include "core/params.h"
#include "core/program_state.h"
#include "core/reentry_guard.h"
#include "items/file_search_walk.h"
#include "platform/twips.h"
#include "shell/hot_keys.h"
#include "shell/mdi_geometry.h"
#include "shell/view_frame.h"
#include "shell/view_openers.h"
#include "shell/view_registry.h"
#include "shell/window_positions.h"

namespace {
constexpr int kGlobal_find_picture = 50;
constexpr double kDesigned_width = 5880;
constexpr double kDesigned_height = 1800;

}  // namespace

f_global_find::f_global_find(QWidget* parent) : QWidget(parent) {
    Answer_f1(this, help_topic::global_search);
    setObjectName("f_global_find");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Global search");
    lab_string = new QLabel("String to match", this);
    QFont label_font("MS Sans Serif");
    label_font.setPointSizeF(9.75);
    lab_string->setFont(label_font);
    t_string = new QLineEdit(this);
    b_start_search = new QPushButton("&Search", this);
    b_exit = new QPushButton("&Exit (ESC)", this);
    // The designed places, widened where a caption needs more at the font in use; the window holds them all.
    const QSize label = lab_string->sizeHint();
    lab_string->setGeometry(Twips_to_px(480), Twips_to_px(480), std::max(Twips_to_px(1305), label.width()),
                            std::max(Twips_to_px(240), label.height()));
    // A wider label takes its room from the text box, which keeps its right edge while it can.
    const int box_left = lab_string->geometry().right() + 1 + Twips_to_px(135);
    t_string->setGeometry(box_left, Twips_to_px(435), std::max(Twips_to_px(1920 + 3375) - box_left, Twips_to_px(1500)),
                          Twips_to_px(330));
    const int button_w = std::max({Twips_to_px(2295), b_start_search->sizeHint().width(), b_exit->sizeHint().width()});
    const int button_h = std::max({Twips_to_px(375), b_start_search->sizeHint().height(), b_exit->sizeHint().height()});
    b_start_search->setGeometry(Twips_to_px(360), Twips_to_px(1080), button_w, button_h);
    b_exit->setGeometry(b_start_search->geometry().right() + 1 + Twips_to_px(345), Twips_to_px(1080), button_w,
                        button_h);
    const int right = std::max(t_string->geometry().right(), b_exit->geometry().right()) + 1;
    const int bottom = b_exit->geometry().bottom() + 1;
    // A stored size may take the margins, never the controls.
    setMinimumSize(right + Twips_to_px(120), bottom + Twips_to_px(120));
    resize(std::max(Twips_to_px(kDesigned_width), right + Twips_to_px(585)),
           std::max(Twips_to_px(kDesigned_height), bottom + Twips_to_px(345)));
    // The window sees every key before the control with the focus.
    for (QWidget* w : std::initializer_list<QWidget*>{this, t_string, b_start_search, b_exit})
        w->installEventFilter(this);
}

bool f_global_find::Form_Load(QString*) {
    if (const Icon_source* icons = Current_icon_source()) setWindowIcon(icons->picture(kGlobal_find_picture));
    // Its frame is never smaller than the controls need, whatever size was stored.
    Keep_frame_minimum(this);
    QFont font = t_string->font();
    font.setPointSizeF(GLB_font_size);
    t_string->setFont(font);
    connect(b_start_search, &QPushButton::clicked, this, &f_global_find::Start_search);
    connect(b_exit, &QPushButton::clicked, this, &QWidget::close);
    // The place is taken by the designed size, before the window gets its own.
    Load_form_position();
    t_string->clear();
    Resize_form(this, 5800 + GLB_extra_width, 2200 + GLB_extra_height);
    Adapt_mdiform_to_child(this);
    t_string->setFocus();
    return true;
}

void f_global_find::Start_search() {
    if (searching_) return;
    const Reentry_guard busy(searching_, this);
    const QPointer<f_global_find> self(this);
    // Written now, before the table's reader holds the file, and not again as the window closes below.
    try {
        Save_form_position();
    } catch (const std::exception& e) {
        Show_error(e);
        if (!self) return;
    }
    hide();
    Table_request request;
    request.collection_idx = kAll_collections;
    // The table matches the text as it stands: its filters bind it as a value.
    request.find_text = t_string->text().trimmed();
    request.global_find = true;
    Open_table(request);
    if (self) close();
}

void f_global_find::Load_form_position() {
    const QString name = window_name();
    const double top = Search_window_coordinate(Stored_coordinate(Get_gen_param(name + "_top")),
                                                Screen_height_twips(this), Form_height(this));
    const double left = Search_window_coordinate(Stored_coordinate(Get_gen_param(name + "_left")),
                                                 Screen_width_twips(this), Form_width(this));
    Move_form(this, left, top);
}

void f_global_find::Save_form_position() {
    Save_window_position(this, window_name(), true);
}

bool f_global_find::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    if (watched == t_string && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        Start_search();
        return true;
    }
    return Global_hot_keys(key);
}

void f_global_find::closeEvent(QCloseEvent* event) {
    try {
        if (!searching_) Save_form_position();
    } catch (const std::exception& e) {
        Show_error(e);
    }
    event->accept();
}

void Register_global_find_window() {
    Register_single_window(Single_kind::global_find, [] { return new f_global_find; });
}

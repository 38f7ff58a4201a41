/*
 * Runs the full-screen picture window, for a single picture or for a slide show. A step enters at
 * Form_Load, picks its picture in Begin_step, measures and decodes it in Load_and_fit, and ends in
 * Finish_load, Place_picture and End_step. If decoding is not done yet, the step pauses and
 * Decoding_finished resumes it, with loading kept true in between to hold off another step. The
 * slide table and show settings are shared state outside the window. Message boxes and event
 * processing can close and delete the window in mid-step, so methods hold a QPointer to it and
 * test that before touching members again.
 */
#include "pictures/form_fs.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <utility>

#include "core/common.h"
#include "core/utils.h"
#include "pictures/picture_view.h"
#include "pictures/picture_windows.h"
#include "pictures/slide_list_file.h"
#include "pictures/zoom_crop.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"
#include "platform/random_source.h"
#include "platform/twips.h"
#include "shell/hot_keys.h"
#include "shell/inactivity_lock.h"
#include "shell/shell_state.h"
#include "shell/view_openers.h"
#include "shell/window_slots.h"

namespace {
QRect Screen_rect(const QWidget* w) {
    // The fixed 800 x 600 keeps the fitting arithmetic going when no screen is reported.
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 800, 600);
}

void Beep_times(int n) {
    for (int i = 0; i < n; ++i) QApplication::beep();
}
}  // namespace

form_fs::form_fs(int number)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      number_(number),
      engine_(g_slides, g_show, [] { return Rnd(); }) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("form_fs");
    setWindowTitle(Application_title());
    setFocusPolicy(Qt::StrongFocus);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    Picture1 = new Picture_view(this);
    Picture1->setObjectName("Picture1");
    connect(Picture1, &Picture_view::mouse_pressed, this, &form_fs::Picture_mouse_down);
    connect(Picture1, &Picture_view::double_clicked, this, [this] { Double_click_action(); });
    Build_controls();
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    connect(Timer1, &QTimer::timeout, this, &form_fs::Timer1_Timer);
    decoding_ = new QFutureWatcher<Decoded_picture>(this);
    connect(decoding_, &QFutureWatcherBase::finished, this, &form_fs::Decoding_finished);
    // After the paint, so that the picture reaches the screen first.
    connect(Picture1, &Picture_view::painted, this, [this] {
        if (last_picture_to_write_) QTimer::singleShot(0, this, &form_fs::Write_last_picture);
    });
}

// The fit is worked out in twips and turned back into pixels, with at least 1 pixel each way,
// since a very thin picture could round to 0. It reads status_height, which Begin_step sets, so it
// must not run before the first step. Decode_ahead and Load_and_fit both use it, so during a show
// the size decoded ahead matches the size asked for later.
QSize form_fs::Shown_size(QSize natural) const {
    const QRect screen = Screen_rect(this);
    Slide_fit_input in;
    in.picture_width = Px_to_twips(natural.width());
    in.picture_height = Px_to_twips(natural.height());
    in.screen_width = Px_to_twips(screen.width());
    in.screen_height = Px_to_twips(screen.height());
    in.status_height = status_height;
    in.comments_shown = GLB_comments_shown;
    in.fit_mode = Fit_mode();
    in.show_running = Show_running();
    const QSizeF s = Fit_slide(in);
    return QSize(std::max(1, Twips_to_px(s.width())), std::max(1, Twips_to_px(s.height())));
}

void form_fs::Form_Load() {
    // A request that comes during a step but not during its wait for decoding, for example from a
    // message box, is dropped.
    if (loading) {
        // A step asked for while the step's picture is still being decoded runs once it is shown.
        if (waiting_) step_again_ = true;
        return;
    }
    loading = true;
    QPointer<form_fs> self(this);
    const bool ended = Begin_step();
    // Begin_step returns false while the picture is still being decoded. loading then stays true,
    // and Decoding_finished clears it.
    if (self && ended) loading = false;
}

bool form_fs::Begin_step() {
    QPointer<form_fs> self(this);
    // The path left over from the previous step is written before this step can put its own in its
    // place.
    Write_last_picture();
    picture_path = Current_picture();
    QApplication::clipboard()->setText(picture_path);
    GLB_open_in_crop_mode = false;
    if (QWidget* panel = Single_window(Single_kind::viewer_panel);
        GLB_viewer_panel_open && panel && panel->isVisible()) {
        panel->hide();
        // Remembered so that Unload brings the panel back if this window was the one that hid it.
        panel_hidden_ = true;
    }
    Update_menu_marks();
    Move_pointer_away();
    status_height = Px_to_twips(l_filename->sizeHint().height()) + 90;
    Set_busy_pointer(true);
    // The window is entered in GLB_fs_windows once, on its first step; Run_step and Timer1_Timer
    // set rerun for the later ones. Unload removes the entry by the same Tag.
    if (!rerun) {
        Tag = Window_tag(number_);
        Add_window_entry(GLB_fs_windows, Tag);
    }
    Timer1->stop();
    setGeometry(Screen_rect(this));
    QCoreApplication::processEvents();
    // The events just handled may have closed the window. If it is already deleted, self is null
    // and no member may be read; if it is closed but not yet deleted, unloaded_ is set. Either way
    // the step is over.
    if (!self || unloaded_) return true;
    if (!isVisible()) {
        showFullScreen();
        activateWindow();
    }

    Slide_choice choice;
    if (Show_running()) {
        choice = engine_.choose(flags, Show_random_order() != 0);
        Beep_times(choice.beeps);
        if (choice.slide == 0) {
            // Nothing of the list can be shown: the show ends here rather than looking for ever. The list is not
            // rewritten, as nothing of it was seen.
            Set_busy_pointer(false);
            Msg_box(
                "None of the pictures of this slide show can be shown (they were removed, deleted or are not "
                ".jpg, .gif or .bmp pictures). The slide show ends.",
                Mb::ok_only | Mb::exclamation);
            // Switched off before close, so that Unload finds no running show and does not ask to
            // save the list.
            Set_show_running(false);
            if (self) close();
            return true;
        }
        engine_.take(choice.slide);
        picture_path = g_slides.path(choice.slide);
        Set_current_picture(picture_path);
        QApplication::clipboard()->setText(picture_path);
        update_comment();
    } else {
        setWindowTitle(File_name_of(picture_path));
    }
    if (!Show_running() && !Is_showable_picture_name(picture_path)) {
        Set_busy_pointer(false);
        Msg_box("Bad file name: " + picture_path, Mb::ok_only);
        if (self && !unloaded_) Keep_shown_picture();
        return true;
    }
    return Load_and_fit(choice);
}

bool form_fs::Load_and_fit(const Slide_choice& choice) {
    // The time of the file shown is known again once it is shown: a step that fails leaves no time of another
    // picture behind, which the next activation would take for a change of this one.
    file_time = QDateTime();
    // A picture handed over is already decoded and is placed at once, without the file being read.
    // file_time stays null on this path, so Reload_if_file_changed does nothing for it.
    if (Picture_handed_over()) {
        Decoded_picture picture = Take_handed_over_picture();
        const QSize natural = picture.natural.isValid() ? picture.natural : picture.image.size();
        QSize shown = Shown_size(natural);
        // Outside a show, a borderless width other than 0 replaces the fitted size with the
        // borderless window's own, so the picture keeps the size it had there.
        if (!Show_running() && Borderless_width() != 0)
            shown = QSize(Twips_to_px(Borderless_width()), Twips_to_px(GLB_borderless_height));
        Place_picture(std::move(picture), shown);
        End_step(choice);
        return true;
    }
    const Picture_info info = Read_picture_info(picture_path);
    if (!info.ok()) {
        ahead_.clear();
        // An unreadable file is passed on as a failed decoding, so that Finish_load handles both
        // kinds of failure in one place.
        Decoded_picture failed;
        failed.error = info.error;
        Finish_load(choice, QSize(), std::move(failed));
        return true;
    }
    Set_picture_size(Px_to_twips(info.natural.width()), Px_to_twips(info.natural.height()));
    GLB_picture_ratio = Picture_width() / Picture_height();
    QSize shown = Shown_size(info.natural);
    if (!Show_running() && Borderless_width() != 0)
        shown = QSize(Twips_to_px(Borderless_width()), Twips_to_px(GLB_borderless_height));
    // The picture decoded ahead, or a decoding started now; the picture on the screen stays until it is done.
    std::optional<QFuture<Decoded_picture>> decoding = ahead_.take(picture_path, shown);
    if (!decoding) decoding = Decode_picture_later(picture_path, shown);
    if (decoding->isFinished()) {
        Finish_load(choice, shown, decoding->result());
        return true;
    }
    // Not decoded yet: the step goes on when it is, and the window answers meanwhile.
    waiting_ = true;
    waiting_choice_ = choice;
    waiting_size_ = shown;
    decoding_->setFuture(*decoding);
    return false;
}

void form_fs::Decoding_finished() {
    // Unload clears waiting_, so a decoding that ends after the window was closed is ignored here.
    if (!waiting_) return;
    waiting_ = false;
    const QFuture<Decoded_picture> decoding = decoding_->future();
    // The watcher lets go of the future, so it does not hold on to the decoded picture until the
    // next wait.
    decoding_->setFuture(QFuture<Decoded_picture>());
    if (unloaded_) {
        loading = false;
        return;
    }
    QPointer<form_fs> self(this);
    // A decoding may end without a result, and result() may not be called then; an empty
    // Decoded_picture takes its place.
    Finish_load(waiting_choice_, waiting_size_, decoding.resultCount() ? decoding.result() : Decoded_picture{});
    if (!self) return;
    loading = false;
    // loading has to be false by now, or Form_Load would turn this step away. step_again_ is a
    // flag and not a count: three key presses during the wait give one further step.
    if (step_again_ && !unloaded_) {
        step_again_ = false;
        Run_step();
    }
}

void form_fs::Finish_load(const Slide_choice& choice, QSize shown, Decoded_picture picture) {
    QPointer<form_fs> self(this);
    if (!picture.ok()) {
        // Number 0 means the decoder gave no reason. Calling it an invalid picture makes
        // Handle_load_failure return true outside a show, which empties the window instead of
        // keeping the previous picture.
        if (picture.error.number == 0) picture.error = {Picture_err::invalid_picture, "Invalid picture"};
        const bool go_on = Handle_load_failure(choice.slide, picture.error);
        if (!self || unloaded_) return;
        if (!go_on) {
            Keep_shown_picture();
            return;
        }
        // Alone, a file that is no picture leaves the window empty: the window stands for that file.
        Picture1->hide();
        Picture1->clear_picture();
        shown_path_ = picture_path;
        shown_time_ = QDateTime();
        shown_slide_ = 0;
        End_step(choice);
        return;
    }
    file_time = QFileInfo(picture_path).lastModified();
    // The setting is written once the picture is on the screen: the write waits for the disk.
    last_picture_to_write_ = picture_path;
    // A window that is not painted (hidden, covered) writes it all the same.
    QTimer::singleShot(250, this, &form_fs::Write_last_picture);
    Place_picture(std::move(picture), shown);
    End_step(choice);
}

void form_fs::Write_last_picture() {
    if (!last_picture_to_write_) return;
    // The painted signal, the 250 ms timer, the next step and Unload can each get here first.
    // Emptying the member while taking the path means that each queued path is written once.
    const QString path = *std::exchange(last_picture_to_write_, std::nullopt);
    Set_last_picture_file(path);
}

void form_fs::Place_picture(Decoded_picture picture, QSize shown) {
    // These three record what is on the screen, for Keep_shown_picture to return to when a later
    // step fails. file_time must be set before this call, as it is copied here.
    shown_path_ = picture_path;
    shown_time_ = file_time;
    shown_slide_ = Show_running() ? g_slides.current() : 0;
    Picture1->hide();
    Picture1->set_picture(std::move(picture));
    // Centred in the window: 1440 pixels in a window 1920 wide start at 240. A picture larger than
    // the window gets a negative start and is cut evenly on both sides.
    Picture1->setGeometry((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(),
                          shown.height());
    Picture1->show();
}

void form_fs::End_step(const Slide_choice& choice) {
    // A slide that came from the history is already recorded there, so stepping back does not add
    // it again.
    if (Show_running() && !choice.from_history) engine_.record(choice.slide);
    // The second argument must be false here: true would call restart_timer, which moves on to the
    // next slide after 1 ms.
    set_comments(GLB_comments_shown, false);
    // The interval starts once the step has ended, so the time spent decoding does not shorten how
    // long a slide is shown.
    if (Show_auto_mode() && Slide_interval() > 0) Timer1->start(Slide_interval());
    Set_busy_pointer(false);
    if (Show_running() && !ahead_queued_) {
        // Once the slide is on the screen, the next one is decoded, so that the next step only has to show it.
        ahead_queued_ = true;
        QTimer::singleShot(0, this, [this] { Decode_ahead(); });
    }
}

// Returns true when the step should go on with an empty window, false when the picture shown
// before should stay. A path in the deleted list ends the step without a message.
bool form_fs::Handle_load_failure(int slide, const Picture_error& error) {
    Set_busy_pointer(false);
    if (Is_deleted_path(picture_path)) {
        rerun = true;
        return false;
    }
    const QFileInfo file(picture_path);
    if (file.exists() && file.size() > 1000) {
        Msg_box("Error " + QString::number(error.number) + " - " + error.description + " - File: " + picture_path,
                Mb::ok_only);
    } else {
        Show_error(error.number, error.description + ": " + picture_path);
    }
    if (Show_running()) {
        // The slide is left out for the rest of the run and of the list written at its end.
        if (g_slides.valid(slide)) g_slides.set_path(slide, QString());
        return false;
    }
    // Alone, a file that is no picture leaves the window empty; the step goes on.
    return error.number == Picture_err::invalid_picture;
}

void form_fs::Keep_shown_picture() {
    // The failed step had already changed the path, the title and the clipboard; they are set back
    // to the picture still on the screen.
    picture_path = shown_path_;
    file_time = shown_time_;
    Set_current_picture(picture_path);
    QApplication::clipboard()->setText(picture_path);
    if (Show_running()) {
        // The next step goes on from the slide shown; the slide that failed is left out already.
        if (g_slides.valid(shown_slide_)) g_slides.set_current(shown_slide_);
        update_comment();
    } else {
        setWindowTitle(File_name_of(picture_path));
    }
}

void form_fs::Decode_ahead() {
    ahead_queued_ = false;
    if (!Show_running() || loading) return;
    // Automatic steps go forward, as Timer1_Timer sets, so the direction left by the last manual
    // step counts in manual mode alone. The guess must match what the next step will choose, or
    // the decoded picture is of no use to it.
    const bool backward = Show_auto_mode() ? false : g_show.backward();
    const int next = engine_.peek(flags, Show_random_order() != 0, backward);
    if (next == 0) return;
    const QString path = g_slides.path(next);
    const Picture_info info = Read_picture_info(path);
    // Nothing is reported here: if the slide does come up, its own step reads the file again and
    // reports the failure.
    if (!info.ok()) return;
    const QSize shown = Shown_size(info.natural);
    // The same picture at the same size is already decoded or on its way, so it is not started
    // afresh.
    if (ahead_.holds(path, shown)) return;
    ahead_.start(path, shown);
}

void form_fs::Show_next_slide() {
    Form_Load();
}

void form_fs::Run_step() {
    Set_busy_pointer(true);
    rerun = true;
    QPointer<form_fs> self(this);
    Show_next_slide();
    // A step still waiting for its picture keeps the busy pointer until it is shown.
    if (self && !waiting_) Set_busy_pointer(false);
}

void form_fs::Step_request(bool backward) {
    g_show.set_backward(backward);
    // In manual mode End_step does not start Timer1, so the show waits for the next key or click.
    Set_show_auto_mode(false);
    Run_step();
}

void form_fs::Timer1_Timer() {
    if (!Show_running() || !Show_auto_mode()) return;
    Set_busy_pointer(true);
    g_show.set_backward(false);
    // Stopped before events are processed, so that no second tick can start a step from inside
    // this one.
    Timer1->stop();
    QPointer<form_fs> self(this);
    QCoreApplication::processEvents();
    if (!self) return;
    rerun = true;
    Show_next_slide();
    Record_user_activity();
}

void form_fs::restart_timer() {
    Timer1->stop();
    if (!Show_running() || !Show_auto_mode()) return;
    // The next slide follows at once; the regular interval runs from that step on.
    QTimer::singleShot(1, this, [this] { Timer1_Timer(); });
}

void form_fs::Next_slide_manual() {
    if (!Show_running()) return;
    Drop_handed_size();
    Set_show_auto_mode(false);
    update_comment();
    Run_step();
}

void form_fs::m_refresh_picture_Click() {
    Repeat_current_slide();
    flags.reshow = true;
    // Begin_step takes its path from Current_picture, so the picture to show again has to be set
    // there first.
    Set_current_picture(picture_path);
    Run_step();
}

void form_fs::update_comment() {
    const QString number = " (" + QString::number(g_slides.current()) + "/" + QString::number(g_slides.count()) + ")";
    const QString text = picture_path + number;
    // Without a title bar the caption shows only in the window list of the desktop.
    setWindowTitle(File_name_of(picture_path) + number);
    l_filename->setToolTip(text);
    // The end is kept because it holds the file name and the position: a text of 100 characters
    // becomes three dots and its last 79, 82 in total.
    l_filename->setText(text.size() > 80 ? "..." + text.right(79) : text);
    l_filename->adjustSize();
}

void form_fs::set_comments(bool truefalse, bool rest_timer) {
    const bool v = truefalse && Show_running();
    // With the status line hidden, this label holds 400 blanks and stays visible as long as the
    // show runs, as a wide empty strip.
    l_show_hide->setText(v ? "Hide status (H)" : QString(400, u' '));
    l_random->setText(Show_random_order() ? " Random " : "Sequential");
    l_auto->setText(Show_auto_mode() ? "Manual/Auto*(F9)" : "Manual*/Auto(F9)");
    l_interval->setText("Interval=" + QString::number(Slide_interval()));
    const QString unseen = QString::number(g_slides.count() - g_slides.seen_count());
    // Brackets mark a show whose list has wrapped: with 20 slides and 15 seen it reads (5) instead
    // of 5.
    l_unseen->setText(" Unseen=" + (flags.wrapped ? "(" + unseen + ")" : unseen));
    l_exit->setText(" Exit ");
    QLabel* const labels[] = {l_show_hide, l_auto,     l_interval, l_random,  l_exit,
                              l_unseen,    l_backward, l_forward,  l_filename};
    // The widths must be settled before Status_line_lefts, which places the labels by them.
    for (QLabel* label : labels) label->adjustSize();
    const auto w = [](const QLabel* label) { return double(Px_to_twips(label->width())); };
    const Status_lefts left = Status_line_lefts({w(l_show_hide), w(l_auto), w(l_interval), w(l_random), w(l_exit),
                                                 w(l_unseen), w(l_backward), w(l_forward), w(l_filename)},
                                                Px_to_twips(Screen_rect(this).width()), Px_to_twips(width()));
    const int top = height() - l_filename->height() - Twips_to_px(30);
    l_show_hide->move(Twips_to_px(left.show_hide), top);
    l_auto->move(Twips_to_px(left.auto_mode), top);
    l_interval->move(Twips_to_px(left.interval), top);
    l_random->move(Twips_to_px(left.random), top);
    l_exit->move(Twips_to_px(left.exit), top);
    l_unseen->move(Twips_to_px(left.unseen), top);
    l_backward->move(Twips_to_px(left.backward), top);
    l_forward->move(Twips_to_px(left.forward), top);
    l_filename->move(Twips_to_px(left.filename), top);
    for (QLabel* label : {l_filename, l_auto, l_interval, l_random, l_forward, l_backward, l_unseen, l_exit}) {
        label->setVisible(v);
        label->raise();
    }
    l_show_hide->setVisible(Show_running());
    l_show_hide->raise();
    if (rest_timer) restart_timer();
}

void form_fs::Set_busy_pointer(bool busy) {
    if (Show_running()) {
        setCursor(busy ? Qt::BusyCursor : Qt::BlankCursor);
    } else {
        setCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor);
    }
}

void form_fs::Reload_if_file_changed() {
    // A null file_time means the time of the shown file is not known, so there is nothing to
    // compare with. A file that has been removed keeps its picture on the screen.
    if (loading || picture_path.isEmpty() || file_time.isNull() || !QFileInfo::exists(picture_path)) return;
    if (QFileInfo(picture_path).lastModified() == file_time) return;
    QPointer<form_fs> self(this);
    m_refresh_picture_Click();
    if (self) file_time = QDateTime();
}

void form_fs::Write_slide_show_file(const QString& path) {
    try {
        Write_list_file(path, Slide_table_list_bytes());
    } catch (const App_error& e) {
        Show_error(e);
    }
}

void form_fs::Save_slide_show_file_as() {
    File_dialog_request request;
    request.kind = File_dialog_kind::save;
    request.initial_dir = Folder_of(picture_path);
    request.file_name = Folder_of(picture_path) + "/_slide_show.ssf";
    request.filter = "Slide show file (*.ssf)|*.ssf";
    const std::optional<QString> chosen = Show_file_dialog(request);
    if (!chosen || chosen->isEmpty()) return;
    Write_slide_show_file(*chosen);
    Set_slide_show_list_silent(true);
}

void form_fs::End_show_with_save() {
    // Switched off before the question below, whose event loop could otherwise let Timer1_Timer
    // start a step or a close get here a second time through Unload.
    Set_show_running(false);
    engine_.leave_current_unseen();
    if (Slide_show_list_silent()) {
        Write_slide_show_file(Slide_show_list());
        return;
    }
    // The window stays visible behind the question: a viewer running alone is never left without a window.
    setCursor(Qt::ArrowCursor);
    if (Msg_box("Do you want to save the slide show file?", Mb::ok_cancel | Mb::question) == Mb::ok)
        Save_slide_show_file_as();
}

void form_fs::End_slide_show() {
    Timer1->stop();
    // The list is dealt with before close, so Unload finds the show ended and does not repeat it.
    if (Show_running()) End_show_with_save();
    setCursor(Qt::ArrowCursor);
    close();
}

void form_fs::keyPressEvent(QKeyEvent* event) {
    QPointer<form_fs> self(this);
    // The key is tried first as a key code, then as a typed character. Either handler may close
    // the window, so self is tested before the event goes on to QWidget.
    if (Form_KeyDown(Hot_key_code(event->key()), Hot_key_shift(event->modifiers()))) return;
    if (!self) return;
    const QChar c = Typed_character(event);
    if (!c.isNull() && Form_KeyPress(c)) return;
    if (self) QWidget::keyPressEvent(event);
}

void form_fs::Picture_mouse_down(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        Set_show_auto_mode(false);
        Show_popup_menu();
        return;
    }
    // Outside a show this does nothing, as Next_slide_manual returns at once.
    Next_slide_manual();
}

void form_fs::mousePressEvent(QMouseEvent* event) {
    outside_press_ = false;
    if (event->button() == Qt::RightButton) {
        Set_show_auto_mode(false);
        Show_popup_menu();
        return;
    }
    if (Show_running()) {
        Next_slide_manual();
        return;
    }
    // Remembers a left press that began beside the picture with no show running; mouseReleaseEvent
    // acts on such a press alone.
    outside_press_ = event->button() == Qt::LeftButton;
}

void form_fs::mouseReleaseEvent(QMouseEvent* event) {
    // A click beside the picture while no show runs: the picture floats on in a borderless window.
    if (!outside_press_ || event->button() != Qt::LeftButton || Show_running()) return;
    outside_press_ = false;
    // Releasing the button outside the window calls the click off.
    if (!rect().contains(event->position().toPoint())) return;
    QPointer<form_fs> self(this);
    Set_current_picture(picture_path);
    // A picture that cannot be shown there (its file changed meanwhile) has said so and stays here.
    if (!Show_in_borderless_window(picture_path)) return;
    if (self) End_slide_show();
}

void form_fs::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    Record_user_activity();
    Reload_if_file_changed();
}

void form_fs::closeEvent(QCloseEvent* event) {
    Unload();
    event->accept();
}

void form_fs::Unload() {
    if (unloaded_) return;
    // Set before the work below, because the save question can process events and a second close
    // would otherwise run it all again.
    unloaded_ = true;
    Timer1->stop();
    Write_last_picture();
    ahead_.clear();
    waiting_ = false;
    step_again_ = false;
    if (QWidget* panel = Single_window(Single_kind::viewer_panel); panel_hidden_ && GLB_viewer_panel_open && panel)
        panel->show();
    // An empty Tag means that no step ever registered the window, so a missing entry is not
    // reported.
    if (!Remove_window_entry(GLB_fs_windows, Tag) && !Tag.isEmpty()) Report_missing_window_entry();
    // A window closed while its show runs still keeps what was seen.
    if (Show_running()) End_show_with_save();
    Apply_viewer_end_rule(Viewer_window::full_screen);
}

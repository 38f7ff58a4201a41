/*
 * Draws the pictures of a thumbnail list as a grid, in a pass that a zero-interval timer drives
 * through the event loop. Loading fills the cells; each turn then takes the entry after
 * last_drawn_, has pictures decoded ahead, and either waits for the entry's decoding or draws the
 * cell and starts the timer again. The canvas paints from the cells and the selection, so a
 * handler changes those and then asks for an update. An interruption only raises a flag that the
 * next turn acts on. Cells count from 1, and index 0 stands for no cell.
 */
#include "viewer/f_provini.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>

#include "core/common.h"
#include "core/file_copy.h"
#include "core/geometry.h"
#include "core/help.h"
#include "core/utils.h"
#include "pictures/picture_loading.h"
#include "pictures/picture_windows.h"
#include "pictures/slide_list_file.h"
#include "platform/dialogs.h"
#include "platform/regular_file.h"
#include "platform/settings_keys.h"
#include "shell/shell_state.h"
#include "shell/single_windows.h"
#include "shell/view_openers.h"
#include "shell/view_registry.h"
#include "shell/window_slots.h"
#include "viewer/thumbnail_lists.h"
#include "viewer/viewer_commands.h"

namespace {
// Kept outside the window, because Form_Load returns false right after setting it and the value
// must outlive that refused sheet.
QString g_empty_list_folder;
}

QString Take_empty_list_folder() {
    return std::exchange(g_empty_list_folder, QString());
}

// The one widget that paints the sheet's cells.
class Sheet_canvas : public QWidget {
public:
    explicit Sheet_canvas(f_provini* sheet) : QWidget(sheet), sheet_(sheet) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.fillRect(event->rect(), palette().window());
        const auto& cells = sheet_->cells();
        // Cell 0 is a placeholder, so the loop starts at 1. Cells not drawn yet, deleted ones and
        // blank entries are passed over by the same test as in cell_at, so what is not shown
        // cannot be clicked.
        for (int i = 1; i < static_cast<int>(cells.size()); ++i) {
            const f_provini::Cell& c = cells[i];
            if (!c.drawn || c.hidden || c.path.trimmed().isEmpty()) continue;
            // Picture and name are each tested against the area to repaint, so an update for one
            // cell does not draw them all. A cell without a picture still gets its name.
            if (!c.picture.isEmpty() && !c.pixmap.isNull() && Px_rect(c.picture).intersects(event->rect()))
                p.drawPixmap(Px_rect(c.picture), c.pixmap);
            const QRect name = Px_rect(sheet_->name_rect(i));
            if (!name.intersects(event->rect())) continue;
            p.setPen(sheet_->name_color(i));
            // A name wider than its cell loses the middle, so that its start and its extension
            // stay readable.
            p.drawText(name, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                       fontMetrics().elidedText(c.name, Qt::ElideMiddle, name.width()));
        }
    }
    void mousePressEvent(QMouseEvent* event) override { sheet_->Canvas_press(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { sheet_->Canvas_double_click(event); }

private:
    f_provini* sheet_;
};

f_provini::f_provini() {
    // Qt deletes the sheet after closing, but defers it to the event loop, so Draw_entry can still
    // return after its own close().
    setAttribute(Qt::WA_DeleteOnClose);
    scroll_ = new QScrollArea(this);
    // The canvas gets its size from Form_Load and Grow_to; the scroll area must not stretch it to
    // the viewport.
    scroll_->setWidgetResizable(false);
    canvas_ = new Sheet_canvas(this);
    scroll_->setWidget(canvas_);
    setCentralWidget(scroll_);
    // The scroll area and its bars would take Page Up and Page Down to scroll before the window sees them.
    for (QWidget* w : std::initializer_list<QWidget*>{scroll_, scroll_->verticalScrollBar(),
                                                      scroll_->horizontalScrollBar(), canvas_})
        w->installEventFilter(this);

    QMenu* m_do = menuBar()->addMenu("&Do...");
    // Setting the caption anew takes off the "(interrupted)" that End_pass appended.
    m_resume = m_do->addAction("&Resume displaying", this, [this] {
        set_me_caption();
        display_provini();
    });
    m_do->addSeparator();
    m_show_next_tn_file =
        m_do->addAction("&Next thumbnail file (Page Down)", this, [this] { show_next_previous_tn_file(true); });
    m_show_previous_tn_file =
        m_do->addAction("&Previous thumbnail file (Page Up)", this, [this] { show_next_previous_tn_file(false); });
    m_do->addSeparator();
    // The sheet stays until another list is chosen: Cancel leaves it as it was.
    m_select_tn_file = m_do->addAction("&Select thumbnail file", this, [] { Select_and_show_thumbnail_file(false); });
    m_do->addSeparator();
    m_other_functions = m_do->addAction("&Main panel", this, [] { Open_image_viewer_panel(); });
    m_prev = menuBar()->addAction("<<<", this, [this] { show_next_previous_tn_file(false); });
    m_next = menuBar()->addAction(">>>", this, [this] { show_next_previous_tn_file(true); });

    m_popups = new QMenu("popups", this);
    // The keys in brackets are only part of the text; keyPressEvent carries them out.
    m_popups->addAction("Show normal size (B)", this, [this] { Show_normal_size(); });
    m_popups->addAction("Rename file (N)", this, [this] { Rename_file(); });
    m_popups->addAction("Edit file (E)", this, [this] { Edit_file(); });
    m_popups->addAction("Refresh file (F5)", this, [this] { Refresh_file(); });
    m_popups->addAction("Delete file (DEL)", this, [this] { Delete_file(); });

    pass_timer_ = new QTimer(this);
    pass_timer_->setSingleShot(true);
    // With interval 0 a step runs once the pending events are handled. Being single shot, the
    // timer brings another step only when something starts it again.
    pass_timer_->setInterval(0);
    connect(pass_timer_, &QTimer::timeout, this, [this] { Draw_step(); });
    awaited_ = new QFutureWatcher<Thumbnail_picture>(this);
    // A decoding may finish after the pass has ended; the timer must then stay off.
    connect(awaited_, &QFutureWatcherBase::finished, this, [this] {
        if (drawing_) pass_timer_->start();
    });
}

f_provini::~f_provini() = default;

QString f_provini::window_name() const {
    return Single_window_name(Single_kind::thumbnails);
}

bool f_provini::Form_Load(QString* why) {
    selected_index_ = previous_selected_ = 0;
    Set_thumbnail_grid();
    if (!QFileInfo(Thumbnail_list()).isFile()) {
        Msg_box("File not found", Mb::ok_only);
        return false;
    }
    if (const QString problem = carica_provini(); !problem.isEmpty()) {
        // Refused once, not a question for each of its lines.
        Msg_box(problem, Mb::ok_only | Mb::exclamation);
        return false;
    }
    // Size 1 means that only the unused cell 0 is there.
    if (cells_.size() <= 1) {
        // An empty list: the opener shows the thumbnails of its folder instead.
        g_empty_list_folder = Folder_of(Thumbnail_list());
        return false;
    }
    m_resume->setEnabled(false);
    // The layout must stand before the canvas and the window are sized and before the pass asks
    // for the boxes of its cells.
    layout_ = Sheet_layout::For_screen(Sheet_screen_width_twips(), GLB_thumbnail_columns);
    set_me_caption();
    // The canvas starts one cell high and grows with the pass, while the window is sized at once
    // for all rows and so keeps its size during the drawing.
    canvas_->resize(Px(layout_.client_width()), Px(layout_.cell_size));
    Fit_window(layout_.rows_for(static_cast<int>(cells_.size()) - 1));
    Move_form(this, 0, 0);
    // Written only after the checks above, so a missing, refused or empty list is not remembered
    // as the last one.
    Write_viewer_setting(Setting_key::last_thumbnail_file, Thumbnail_list());
    // The pass runs from the event loop, one entry a turn.
    display_provini();
    return true;
}

QString f_provini::carica_provini() {
    last_drawn_ = 0;
    rows_ = 0;
    // Leaves just the unused cell 0, so after a refused file the entry count, size minus 1, is 0.
    cells_.assign(1, Cell{});
    QByteArray bytes;
    // At most 4 << 20 = 4,194,304 bytes are read. A file that cannot be opened leaves the bytes
    // empty, and they go through the same check below.
    if (const std::unique_ptr<QFile> file = Open_regular_file(Thumbnail_list())) bytes = file->read(4 << 20);
    if (QString problem = List_file_problem(bytes, Thumbnail_list(), List_file_kind::thumbnails); !problem.isEmpty())
        return problem;
    GLB_thumbnail_paths = Read_thumbnail_list(bytes);
    // Cell n shows path n - 1: three paths make four cells, and cell 1 takes path 0.
    cells_.assign(GLB_thumbnail_paths.size() + 1, Cell{});
    for (int i = 1; i < static_cast<int>(cells_.size()); ++i) {
        cells_[i].path = GLB_thumbnail_paths[i - 1];
        cells_[i].name = File_name_of(cells_[i].path);
    }
    return {};
}

void f_provini::display_provini() {
    const int count = static_cast<int>(cells_.size()) - 1;
    // Nothing to do when all entries are handled or a pass is already running. Otherwise the pass
    // goes on where it stopped: with 10 entries and last_drawn_ at 4 it begins with entry 5.
    if (last_drawn_ >= count || drawing_) return;
    drawing_ = true;
    interrupted_ = false;
    m_resume->setEnabled(false);
    // Switched off again wherever the pass ends: in End_pass, in closeEvent and when a missing
    // file makes the user give up.
    Set_hourglass(-1);
    pass_timer_->start();
}

void f_provini::interrupt() {
    if (!drawing_) return;
    // The step in progress is not cut short. If the pass is waiting for a decoding, the flag is
    // seen when that decoding has finished.
    interrupted_ = true;
    m_resume->setEnabled(true);
}

void f_provini::Grow_to(int rows) {
    // The height only grows during a pass, so a row that already fits costs no resize. Loading a
    // list sets rows_ back to 0.
    if (rows <= rows_) return;
    rows_ = rows;
    canvas_->resize(canvas_->width(), Px(layout_.client_height(rows)));
}

void f_provini::Fit_window(int rows) {
    // Sized once, before it is shown: a window resized before the window manager has framed it lands with its
    // inside where its frame should be. A sheet taller than the screen scrolls.
    const int scroll_bar = scroll_->verticalScrollBar()->sizeHint().width();
    const int frame = scroll_->frameWidth() * 2;
    const int title = Px(Form_height(this)) - height();
    const QScreen* screen = this->screen();
    // Without a screen the height has no limit. Otherwise it is cut to the room left, though that
    // limit is at least 200 pixels: with 1040 available and a title of 30, a sheet that needs 1500
    // gets 1010.
    const int room = screen ? screen->availableGeometry().height() - title : INT_MAX;
    resize(Px(layout_.client_width()) + frame + scroll_bar,
           std::min(Px(layout_.client_height(rows)) + menuBar()->sizeHint().height() + frame, std::max(room, 200)));
}

void f_provini::Draw_step() {
    // A turn that arrives after the pass has ended must draw nothing.
    if (!drawing_) return;
    if (interrupted_) {
        End_pass(false);
        return;
    }
    const int count = static_cast<int>(cells_.size()) - 1;
    const int i = last_drawn_ + 1;
    Decode_ahead(i);
    // With no decoding under way for this entry, as for a blank path, or with a finished one, the
    // step goes straight on.
    if (const auto future = ahead_.find(i, cells_[i].path, layout_.cell(i)); future && !future->isFinished()) {
        // The window answers while the picture is decoded; the pass goes on when it is ready.
        awaited_->setFuture(*future);
        return;
    }
    // Moved on before the entry is drawn, so a missing file the user chose to pass over is not
    // asked about again after a resume.
    last_drawn_ = i;
    if (!Draw_entry(i)) return;  // the sheet is closing
    if (i >= count) {
        End_pass(true);
        return;
    }
    pass_timer_->start();
}

void f_provini::Decode_ahead(int i) {
    // With 20 entries, i = 5 and a depth of 4 this asks for entries 5 to 8; near the end it stops
    // at the last entry. The ranges of successive turns overlap.
    const int last = std::min(static_cast<int>(cells_.size()) - 1, i + ahead_.depth() - 1);
    for (int n = i; n <= last; ++n) {
        const QString& path = cells_[n].path;
        if (!path.trimmed().isEmpty()) ahead_.start(n, path, layout_.cell(n));
    }
}

bool f_provini::Draw_entry(int i) {
    Cell& cell = cells_[i];
    // A blank entry counts as done and draws nothing, but it keeps its place in the grid because
    // positions follow from the index.
    if (cell.path.trimmed().isEmpty()) return true;
    // A folder is no picture.
    if (!QFileInfo(cell.path).isFile()) {
        if (Msg_box("File " + cell.path +
                        " not found. You may want to rebuild the thumbnail file. Press OK if you want to proceed with "
                        "the current file, Cancel if you want to abort this operation.",
                    Mb::ok_cancel) != Mb::ok) {
            drawing_ = false;
            Set_hourglass(0);
            close();
            return false;
        }
        return true;
    }
    // The canvas must reach this row first, since a widget cannot paint outside its own area.
    Grow_to(layout_.rows_for(i));
    display_singolo_provino(i, cell.path);
    // The update asked for above paints only later, from the event loop, so the flag is set in
    // time.
    cell.drawn = true;
    return true;
}

void f_provini::End_pass(bool complete) {
    drawing_ = false;
    pass_timer_->stop();
    // A resumed pass decodes its pictures anew: they may have changed meanwhile.
    ahead_.clear();
    if (complete) {
        m_resume->setEnabled(false);
    } else {
        // The entry at whose turn the stop was seen is drawn again on resume.
        m_resume->setEnabled(true);
        setWindowTitle(windowTitle() + " (interrupted)");
    }
    Set_hourglass(0);
}

void f_provini::display_singolo_provino(int indice, const QString& fotografia) {
    if (indice < 1 || indice >= static_cast<int>(cells_.size())) return;
    Cell& cell = cells_[indice];
    cell.path = fotografia;
    const QRectF box = layout_.cell(indice);
    // Decoded at the size shown: one full-size picture is never held.
    std::optional<Thumbnail_picture> shown = ahead_.take(indice, fotografia, box);
    // Nothing was decoded ahead, as in a refresh after the pass has ended, so the picture is
    // decoded here on the window's own thread.
    if (!shown) shown = Decode_thumbnail(fotografia, box);
    cell.picture = shown->picture;
    // The decoding hands over a QImage because a QPixmap belongs to the window's thread. A null
    // image leaves an empty pixmap, which the canvas does not draw.
    cell.pixmap = shown->image.isNull() ? QPixmap() : QPixmap::fromImage(std::move(shown->image));
    // Only the cell and its name are painted again, not the whole sheet for every picture.
    canvas_->update(Px_rect(box).adjusted(0, 0, 1, Px(Sheet_layout::kName_band)));
}

QRectF f_provini::name_rect(int i) const {
    const QRectF box = layout_.cell(i);
    const Cell& c = cells_[i];
    // The name follows the picture's lower edge, not the cell's: a picture ending at 1800 twips in
    // a box ending at 2000 has its name at 1800. Without a picture it starts at 2000.
    const double top = c.picture.isEmpty() ? box.bottom() : c.picture.bottom();
    return {box.left(), top, box.width(), Sheet_layout::kName_band};
}

QColor f_provini::name_color(int i) const {
    if (i == selected_index_) return QColor(0, 0, 255);
    if (i == previous_selected_) return QColor(255, 0, 0);
    return palette().windowText().color();
}

int f_provini::cell_at(QPoint pixel, bool* on_name) const {
    if (on_name) *on_name = false;
    for (int i = 1; i < static_cast<int>(cells_.size()); ++i) {
        const Cell& c = cells_[i];
        if (!c.drawn || c.hidden || c.path.trimmed().isEmpty()) continue;
        // The picture is tested before the name, so on_name is true only for a point outside the
        // picture. A point beside both gives 0, even inside the cell's box.
        if (!c.picture.isEmpty() && Px_rect(c.picture).contains(pixel)) return i;
        if (Px_rect(name_rect(i)).contains(pixel)) {
            if (on_name) *on_name = true;
            return i;
        }
    }
    return 0;
}

void f_provini::seleziona_pic(int index) {
    if (index < 1 || index >= static_cast<int>(cells_.size())) return;
    // Choosing the same cell again keeps the previous one: after 3, 5 and 5 again, name 5 is blue
    // and name 3 still red.
    if (selected_index_ != 0 && selected_index_ != index) previous_selected_ = selected_index_;
    selected_index_ = index;
    // Edit_file works from the current picture rather than from the index, so it has to follow the
    // selection.
    Set_current_picture(cells_[index].path);
    // Up to three names change colour, in cells that may lie far apart, so the whole canvas is
    // updated.
    canvas_->update();
}

void f_provini::Canvas_press(QMouseEvent* event) {
    bool on_name = false;
    const int i = cell_at(event->pos(), &on_name);
    interrupt();
    // Whatever was pressed, resuming is offered as long as entries remain to be drawn.
    m_resume->setEnabled(last_drawn_ < static_cast<int>(cells_.size()) - 1);
    // A press on a name selects nothing; a double click there selects the cell and renames its
    // file.
    if (i == 0 || on_name) return;
    seleziona_pic(i);
    if (event->button() == Qt::RightButton) m_popups->popup(event->globalPosition().toPoint());
}

// Qt sends a press before the double click, so a running pass has already been interrupted by now.
void f_provini::Canvas_double_click(QMouseEvent* event) {
    bool on_name = false;
    const int i = cell_at(event->pos(), &on_name);
    if (i == 0) return;
    seleziona_pic(i);
    if (on_name) {
        Rename_file();
        return;
    }
    Show_normal_size();
}

void f_provini::Show_normal_size() {
    if (selected_index_ == 0) return;
    const Hourglass_scope busy;
    Set_current_picture(cells_[selected_index_].path);
    Set_last_picture_file(Current_picture());
    Open_picture_in_window(Current_picture(), false);
}

void f_provini::Rename_file() {
    if (selected_index_ == 0) return;
    Cell& cell = cells_[selected_index_];
    const QString old = cell.path;
    // A refused name asks again. A blank answer, a failed rename and a successful one each leave
    // the loop.
    for (;;) {
        const QString answer = Input_box("New file name?", "Renaming the image file", File_name_of(old));
        if (answer.trimmed().isEmpty()) return;
        QString name = answer;
        // For photo.jpg the answer beach becomes beach.jpg, beach.jpg is taken as it is, and
        // beach.png is refused.
        if (!Same_extension(answer, old)) {
            if (answer.contains('.')) {
                Msg_box("File extension cannot be modified", Mb::ok_only);
                continue;
            }
            name = answer + Dot_extension(old);
        }
        // A slash would turn the name into a path and take the file out of its folder.
        if (name.contains('/')) {
            Msg_box("Invalid file name", Mb::ok_only);
            continue;
        }
        const QString target = Folder_of(old) + "/" + name;
        QString why;
        // A non-zero result is an error number. The cell is changed only after success, so a
        // failure leaves it on the old path.
        if (const int number = Rename_without_replacing(old, target, &why); number != 0) {
            Show_error(number, why);
            return;
        }
        Set_current_picture(target);
        cell.path = target;
        cell.name = name;
        canvas_->update();
        return;
    }
}

void f_provini::Edit_file() {
    if (Picture_editor().trimmed().isEmpty()) {
        Msg_box("Path of picture editor is missing. Return to main menu to assign it.", Mb::ok_only);
        return;
    }
    const QFileInfo editor(Picture_editor());
    if (!editor.isFile() || !editor.isExecutable()) {
        Msg_box("Path of picture editor is wrong.", Mb::ok_only);
        return;
    }
    Start_picture_editor(Picture_editor(), Current_picture());
}

void f_provini::Refresh_file() {
    if (selected_index_ == 0) return;
    display_singolo_provino(selected_index_, cells_[selected_index_].path);
}

void f_provini::Delete_file() {
    if (selected_index_ == 0) return;
    Cell& cell = cells_[selected_index_];
    Set_current_picture(cell.path);
    // Catches a second delete of the same cell and a file that has gone meanwhile, before the user
    // is asked anything.
    if (cell.hidden || !QFileInfo::exists(cell.path)) {
        Show_error(53, "File not found: " + cell.path);
        return;
    }
    // Cancel is the default button, so a hasty Enter deletes nothing.
    if (Msg_box("Do you really want to delete file " + cell.path + "?",
                Mb::ok_cancel | Mb::question | Mb::default_button2, "Deleting last picture") != Mb::ok)
        return;
    if (!Delete_viewer_picture(cell.path)) return;
    Set_current_picture(QString());
    Set_last_picture_file("");
    // The cell stays in the list, so the other cells keep their index and place; painting and
    // cell_at pass it over.
    cell.hidden = true;
    cell.pixmap = QPixmap();
    canvas_->update();
}

void f_provini::set_me_caption() {
    const Thumbnail_set_place place = Thumbnail_place(Thumbnail_list());
    setWindowTitle(File_name_of(Thumbnail_list()) + " " + Thumbnail_place_text(place));
    // In a set of three, file 1 offers only the next one, file 2 both, and file 3 only the
    // previous one. A file outside a numbered set offers neither.
    const bool prev = place.numbered && place.number != 1;
    const bool next = place.numbered && place.number != place.size;
    m_prev->setEnabled(prev);
    m_show_previous_tn_file->setEnabled(prev);
    m_next->setEnabled(next);
    m_show_next_tn_file->setEnabled(next);
}

void f_provini::show_next_previous_tn_file(bool nextfile) {
    // During a pass the paging command only interrupts; given again once the pass has ended, it
    // changes the file.
    if (drawing_) {
        interrupt();
        return;
    }
    const Thumbnail_page page = Page_thumbnail_file(Thumbnail_list(), nextfile);
    if (!page.message.isEmpty()) {
        Msg_box(page.message, Mb::ok_only);
        return;
    }
    Set_thumbnail_list(page.path);
    // The sheet is loaded anew on the other file, after this handler has returned.
    QTimer::singleShot(0, [] { Reload_thumbnails_window(); });
}

void f_provini::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_PageUp:
            show_next_previous_tn_file(false);
            return;
        case Qt::Key_PageDown:
            show_next_previous_tn_file(true);
            return;
        case Qt::Key_Delete:
            Delete_file();
            return;
        case Qt::Key_B:
            Show_normal_size();
            return;
        case Qt::Key_E:
            Edit_file();
            return;
        case Qt::Key_N:
            Rename_file();
            return;
        case Qt::Key_F5:
            Refresh_file();
            return;
        case Qt::Key_Menu:
            if (!(event->modifiers() & Qt::ShiftModifier)) m_popups->popup(QCursor::pos());
            return;
        case Qt::Key_Escape:
            interrupt();
            return;
        default:
            QMainWindow::keyPressEvent(event);
    }
}

bool f_provini::eventFilter(QObject* watched, QEvent* event) {
    if (watched != this && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) {
            keyPressEvent(key);
            // Taken off here, or the same key would also scroll the sheet.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void f_provini::closeEvent(QCloseEvent* event) {
    // The pass runs on the event loop, so closing during it simply ends it. A decoding still running is not waited
    // for: it ends on its own thread and its picture is dropped.
    drawing_ = false;
    pass_timer_->stop();
    ahead_.clear();
    Set_hourglass(0);
    QMainWindow::closeEvent(event);
    // A close can be refused; only an accepted one lets hideEvent apply the end rule.
    closing_ = event->isAccepted();
}

void f_provini::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    // The window manager has let the sheet go by now, so the end rule no longer sees it.
    if (closing_) {
        // Cleared first, so that the rule is applied once for a close.
        closing_ = false;
        Apply_viewer_end_rule(Viewer_window::thumbnail_sheet);
    }
}

void Register_thumbnail_sheet() {
    Register_single_window(Single_kind::thumbnails, [] {
        auto* sheet = new f_provini;
        Answer_f1(sheet, help_topic::thumbnails);
        return sheet;
    });
}

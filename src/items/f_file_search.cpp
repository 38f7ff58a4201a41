#include "items/f_file_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <tuple>

#include "core/common.h"
#include "core/desktop_open.h"
#include "core/geometry.h"
#include "core/help.h"
#include "core/links.h"
#include "core/params.h"
#include "core/reentry_guard.h"
#include "items/file_search_results.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"
#include "platform/settings_keys.h"
#include "platform/twips.h"
#include "shell/hot_keys.h"
#include "shell/mdi_geometry.h"
#include "shell/mdiform.h"
#include "shell/view_frame.h"
#include "shell/view_openers.h"
#include "shell/view_registry.h"
#include "shell/window_positions.h"
#include "shell/window_slots.h"

namespace {
constexpr double kClient_width = 8430;
constexpr double kClient_height = 4860;
// Found entries are put in order at least this often while a walk runs (sooner when many wait); the progress line
// follows every step.
constexpr qint64 kFlush_ms = 100;
// While a walk runs the list shows what was found at most this often, the first finds at once; a long list waits a
// millisecond more for each of this many rows it holds. Each showing of many lays out every row of the list again, so
// that this keeps laying out a small part of the walk's time.
constexpr qint64 kShow_ms = 100;
constexpr qint64 kShow_rows_per_ms = 1000;
// Found entries waiting for the list beyond which the walk pauses.
constexpr size_t kMost_pending = 4096;

// A control's place: at least as wide and high as its caption needs at the font in use.
QRect Fitted(QWidget* w, int left, double top, double width, double height) {
    const QSize need = w->sizeHint();
    return {left, Twips_to_px(top), std::max(Twips_to_px(width), need.width()),
            std::max(Twips_to_px(height), need.height())};
}

// Places the controls from the left one after the other, each the given gap after the one before; returns the
// right edge of the last.
int Row(int left, std::initializer_list<std::tuple<QWidget*, double, double, double, double>> controls) {
    int x = left;
    for (const auto& [w, gap, top, width, height] : controls) {
        w->setGeometry(Fitted(w, x + Twips_to_px(gap), top, width, height));
        x = w->geometry().right() + 1;
    }
    return x;
}

QString Key(const char* suffix) {
    return Single_window_name(Single_kind::file_search) + suffix;
}

// A plain name for a link to a path whose own name the desktop cannot be handed: what the list shows, with
// anything unusual made "_", so that the extension still tells the opener what the file is.
QString Plain_name(const QByteArray& path) {
    QString name = Shown_path(path.mid(path.lastIndexOf('/') + 1), false);
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x2400 && u <= 0x2421) || u == QChar::ReplacementCharacter || u == '*' || u == '/')
            c = '_';
    }
    return name.isEmpty() ? QStringLiteral("_") : name;
}

QString Alias_for(const QByteArray& path) {
    static QTemporaryDir folder(QDir::tempPath() + "/orvane-open-XXXXXX");
    static int made = 0;
    if (!folder.isValid()) return {};
    const QString dir = folder.filePath(QString::number(++made));
    if (!QDir().mkpath(dir)) return {};
    const QString alias = dir + "/" + Plain_name(path);
    if (symlink(path.constData(), QFile::encodeName(alias).constData()) != 0) return {};
    return alias;
}
}  // namespace

void Open_found_path(const QByteArray& path, bool folder) {
    if (const std::optional<QString> text = Path_as_text(path)) {
        Execute_link(*text, true);
        return;
    }
    struct stat st {};
    const QString shown = Shown_path(path, folder);
    if (lstat(path.constData(), &st) != 0) {
        Msg_box("Path not found: " + shown, Mb::ok_only);
        return;
    }
    const QString alias = Alias_for(path);
    if (alias.isEmpty()) {
        Msg_box(Cannot_open_message(shown), Mb::exclamation);
        return;
    }
    Execute_link(alias, true);
}

f_file_search::f_file_search(QWidget* parent) : QWidget(parent) {
    Answer_f1(this, help_topic::file_search);
    setObjectName("f_file_search");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("File search");
    lab_string1 = new QLabel("string to look for", this);
    t_search_string_1 = new QLineEdit(this);
    QFont search_font("MS Sans Serif");
    search_font.setPointSizeF(9.75);
    t_search_string_1->setFont(search_font);
    c_include_dir_names = new QCheckBox("Include directory names", this);
    b_search_file = new QPushButton("search file or directory...", this);
    b_browse = new QPushButton("browse", this);
    lab_init_dir_for_search = new QLabel("in. dir for search", this);
    t_init_dir_for_search = new QLineEdit(this);
    t_init_dir_for_search->setEnabled(false);
    b_change_init_dir_for_search = new QPushButton("change", this);
    lab_search_results = new QLabel("Search results (0 files)", this);
    results_ = new File_search_results(this);
    List1 = new QListView(this);
    List1->setModel(results_);
    List1->setUniformItemSizes(true);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    b_stop = new QPushButton("&Stop search", this);
    b_stop->setEnabled(false);
    b_create_link = new QPushButton("Create &link to selected file (L)", this);
    b_create_link->setEnabled(false);
    b_open = new QPushButton("&Open", this);
    b_exit = new QPushButton("&Exit", this);

    Arrange_controls();

    walk_timer_ = new QTimer(this);
    walk_timer_->setInterval(0);
    connect(walk_timer_, &QTimer::timeout, this, &f_file_search::Walk_step);

    // The window sees every key before the control with the focus.
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    List1->viewport()->installEventFilter(this);
}

void f_file_search::Arrange_controls() {
    // The designed places; a control whose caption needs more pushes the rest of its row right, and the window
    // grows to hold the widest row.
    const int label_w =
        std::max({Twips_to_px(1125), lab_string1->sizeHint().width(), lab_init_dir_for_search->sizeHint().width()});
    lab_string1->setGeometry(Fitted(lab_string1, Twips_to_px(120), 240, 0, 195));
    lab_string1->resize(label_w, lab_string1->height());
    const int first = Row(lab_string1->geometry().right() + 1, {{t_search_string_1, 75, 120, 1575, 405},
                                                                {c_include_dir_names, 105, 240, 2055, 255},
                                                                {b_search_file, 105, 105, 1845, 375},
                                                                {b_browse, 195, 120, 1005, 375}});
    lab_init_dir_for_search->setGeometry(Fitted(lab_init_dir_for_search, Twips_to_px(120), 840, 0, 195));
    lab_init_dir_for_search->resize(label_w, lab_init_dir_for_search->height());
    // A wider label takes its room from the start folder's box, which keeps its right edge while it can.
    const int box_left = lab_init_dir_for_search->geometry().right() + 1 + Twips_to_px(75);
    const double box_width = std::max(6915.0 - Px_to_twips(box_left), 1500.0);
    const int second = Row(box_left, {{t_init_dir_for_search, 0, 840, box_width, 285},
                                      {b_change_init_dir_for_search, 45, 870, 1065, 255}});
    const int buttons_right = Row(0, {{b_stop, 600, 4320, 1125, 375},
                                      {b_create_link, 195, 4320, 3165, 375},
                                      {b_open, 195, 4320, 1125, 375},
                                      {b_exit, 315, 4320, 1125, 375}});
    const int width = std::max({Twips_to_px(kClient_width), first + Twips_to_px(225), second + Twips_to_px(405),
                                buttons_right + Twips_to_px(585)});
    // The progress line is longer than the window is wide: it wraps, on as many lines as its longest text needs at
    // the font in use (italic while a walk runs), and the list and the buttons move down to make room.
    const int label_width = width - Twips_to_px(240 + 165);
    lab_search_results->setWordWrap(true);
    const QString longest = Progress_text(9999999, 99999999, 99999999, 9999999);
    int label_height = Twips_to_px(195);
    for (const bool italic : {false, true}) {
        QFont font = lab_search_results->font();
        font.setItalic(italic);
        label_height = std::max(
            label_height, QFontMetrics(font)
                              .boundingRect(QRect(0, 0, label_width, 0), Qt::TextWordWrap | Qt::AlignLeft, longest)
                              .height());
    }
    lab_search_results->setGeometry(Twips_to_px(240), Twips_to_px(1320), label_width, label_height);
    const int list_top = std::max(Twips_to_px(1560), lab_search_results->geometry().bottom() + 1 + Twips_to_px(45));
    const int lower = list_top - Twips_to_px(1560);
    List1->setGeometry(Twips_to_px(120), list_top, width - Twips_to_px(120 + 135), Twips_to_px(2595));
    for (QWidget* b : std::initializer_list<QWidget*>{b_stop, b_create_link, b_open, b_exit})
        b->move(b->x(), b->y() + lower);
    setFixedSize(width, Twips_to_px(kClient_height) + lower);
}

f_file_search::~f_file_search() {
    if (walk_timer_->isActive()) Set_hourglass(0);
}

bool f_file_search::Form_Load(QString*) {
    if (MDIForm1* main = Mdiform()) setWindowIcon(main->windowIcon());
    // Its frame is never smaller than the controls need, whatever size was stored.
    Keep_frame_minimum(this);
    if (QMdiSubWindow* frame = Frame_of(this)) {
        // A window of one size: no minimise or maximise button, and a maximise asked otherwise (a double click on
        // the title bar, a maximised neighbour) is undone.
        frame->setWindowFlags(frame->windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
        frame->installEventFilter(this);
    }
    connect(b_search_file, &QPushButton::clicked, this, &f_file_search::search_file);
    connect(c_include_dir_names, &QCheckBox::clicked, this, &f_file_search::search_file);
    connect(b_stop, &QPushButton::clicked, this, [this] {
        stop_requested = true;
        if (walk_.running()) End_walk(false);
    });
    connect(b_open, &QPushButton::clicked, this, &f_file_search::Open);
    connect(List1, &QListView::doubleClicked, this, &f_file_search::Open);
    connect(b_create_link, &QPushButton::clicked, this, &f_file_search::Create_link);
    connect(b_browse, &QPushButton::clicked, this, &f_file_search::Browse);
    connect(b_change_init_dir_for_search, &QPushButton::clicked, this, &f_file_search::Change_start_folder);
    connect(b_exit, &QPushButton::clicked, this, &QWidget::close);
    Load_form_position();
    QString start = Parametro_da_registro(Setting_key::init_dir_for_search);
    if (start.isEmpty()) {
        // One tree on Linux: the home folder stands in for the first drive.
        start = QDir::homePath();
        try {
            Scrivi_parametro_in_registro(Setting_key::init_dir_for_search, start);
        } catch (const std::exception& e) {
            Show_error(e);
        }
    }
    t_init_dir_for_search->setText(start);
    Adapt_mdiform_to_child(this);
    t_search_string_1->setFocus();
    return true;
}

void f_file_search::Load_form_position() {
    const double top = Search_window_coordinate(Stored_coordinate(Get_gen_param(Key("_top"))),
                                                Screen_height_twips(this), Form_height(this));
    const double left = Search_window_coordinate(Stored_coordinate(Get_gen_param(Key("_left"))),
                                                 Screen_width_twips(this), Form_width(this));
    Move_form(this, left, top);
}

void f_file_search::Save_form_position() {
    Save_window_position(this, window_name(), true);
}

bool f_file_search::Searching() const {
    return walk_timer_->isActive();
}

void f_file_search::search_file() {
    if (Searching()) End_walk(false);
    stop_requested = false;
    const QString start = t_init_dir_for_search->text();
    if (const std::optional<QString> question = File_search_question(start, t_search_string_1->text())) {
        const QPointer<f_file_search> self(this);
        const int answer = Msg_box(*question, Mb::yes_no);
        if (!self || answer != Mb::yes) return;
    }
    b_stop->setEnabled(true);
    Set_hourglass(-1);
    Set_label_italic(true);
    results_->clear();
    pending_.clear();
    lab_search_results->setText("Search results (0 files)");
    searched_text_ = t_search_string_1->text();
    walk_.start(QFile::encodeName(QDir::cleanPath(start)), {searched_text_, c_include_dir_names->isChecked()});
    since_flush_.start();
    since_shown_.start();
    walk_timer_->start();
}

void f_file_search::Walk_step() {
    if (stop_requested || !GLB_file_search_open) {
        End_walk(false);
        return;
    }
    // The walk waits while the list has much to take in, so that neither runs away from the other.
    if (walk_.running() && pending_.size() < kMost_pending) {
        walk_.step(step_ms_);
        std::vector<File_search_hit> hits = walk_.take_hits();
        pending_.insert(pending_.end(), std::make_move_iterator(hits.begin()), std::make_move_iterator(hits.end()));
    }
    const bool walked = !walk_.running();
    if (walked || pending_.size() >= kMost_pending || since_flush_.elapsed() >= kFlush_ms) Flush_hits(false);
    Show_progress();
    if (walked && pending_.empty()) End_walk(true);
}

void f_file_search::Flush_hits(bool all) {
    since_flush_.restart();
    // One step's worth at a time: the rows are made, sorted and merged between two looks at the input.
    if (!pending_.empty()) results_->add_some(pending_, all ? -1 : qint64(std::max(step_ms_, 1)) * 1000000);
    const qint64 shown = results_->rowCount();
    if (all || shown == 0 || since_shown_.elapsed() >= std::max(kShow_ms, shown / kShow_rows_per_ms)) {
        results_->show_added();
        since_shown_.restart();
    }
}

QString f_file_search::Progress_text(qint64 folders, qint64 entries, qint64 found, qint64 unreadable) {
    QString text = "directories searched: " + QString::number(folders) +
                   "  --  files searched: " + QString::number(entries) +
                   "  --  files or directories found: " + QString::number(found) + " ";
    if (unreadable > 0) text += " --  directories not readable (skipped): " + QString::number(unreadable) + " ";
    return text;
}

void f_file_search::Show_progress() {
    if (walk_.entries_examined() == 0) return;
    lab_search_results->setText(Progress_text(walk_.folders_listed(), walk_.entries_examined(),
                                              results_->found() + qsizetype(pending_.size()),
                                              walk_.folders_unreadable()));
}

void f_file_search::End_walk(bool completed) {
    walk_timer_->stop();
    walk_.stop();
    Flush_hits(true);
    Show_progress();
    // A disabled button gives the focus to the next one in the tab order (Open, Exit); the user goes on in the box.
    if (b_stop->hasFocus()) t_search_string_1->setFocus();
    b_stop->setEnabled(false);
    Set_hourglass(0);
    Set_label_italic(false);
    if (!completed) {
        // What was found stays, with nothing selected; Open and Create link keep their state.
        List1->setCurrentIndex({});
        List1->clearSelection();
        return;
    }
    const bool found = results_->rowCount() > 0;
    b_create_link->setEnabled(found);
    b_open->setEnabled(found);
    if (found) {
        // Someone typing a new text meanwhile keeps typing it: in the list an L would link the first find.
        if (!t_search_string_1->hasFocus() || t_search_string_1->text() == searched_text_) List1->setFocus();
        Select_row(0);
    }
}

void f_file_search::Set_label_italic(bool italic) {
    QFont font = lab_search_results->font();
    font.setItalic(italic);
    lab_search_results->setFont(font);
}

int f_file_search::Result_count() const {
    return results_->rowCount();
}

QString f_file_search::Result_text(int row) const {
    return results_->shown(row);
}

int f_file_search::Selected_row() const {
    const QModelIndexList rows = List1->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void f_file_search::Select_row(int row) {
    const QModelIndex index = results_->index(row);
    List1->setCurrentIndex(index);
    List1->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
}

void f_file_search::Open() {
    if (results_->rowCount() == 0) return;
    const int row = Selected_row();
    if (row < 0) {
        Execute_link(QString(), true);
        return;
    }
    Open_found_path(results_->path(row), results_->folder(row));
}

void f_file_search::Create_link() {
    if (results_->rowCount() == 0 || creating_link_) return;
    const int row = Selected_row();
    // With nothing selected there is nothing to link.
    if (row < 0) return;
    const std::optional<QString> path = Path_as_text(results_->path(row));
    if (!path) {
        Msg_box("The name \"" + results_->shown(row) +
                    "\" is not valid UTF-8 or holds a line end or \"*\", and cannot be linked. Rename it first.",
                Mb::ok_only);
        return;
    }
    const Reentry_guard busy(creating_link_, this);
    Table_request request;
    request.collection_idx = File_link_collection(*path);
    request.skip_first_action = request.collection_idx != 4;
    request.new_item_content = "LINK=" + *path;
    Open_table(request);
}

void f_file_search::Browse() {
    QString path;
    try {
        path = Choose_link_file(t_init_dir_for_search->text());
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    if (path.isEmpty()) return;
    if (Searching()) End_walk(false);
    results_->clear();
    results_->add({File_search_hit{QFile::encodeName(path), false}});
    Select_row(0);
    b_create_link->setEnabled(true);
    b_open->setEnabled(true);
}

void f_file_search::Change_start_folder() {
    const QString chosen =
        Show_folder_dialog("Select initial directory for search", t_init_dir_for_search->text()).value_or(QString());
    if (chosen.isEmpty()) return;
    try {
        Scrivi_parametro_in_registro(Setting_key::init_dir_for_search, chosen);
    } catch (const std::exception& e) {
        Show_error(e);
    }
    t_init_dir_for_search->setText(chosen);
}

bool f_file_search::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && watched == Frame_of(this)) {
        if (Frame_of(this)->isMaximized()) {
            QTimer::singleShot(0, this, [self = QPointer<f_file_search>(this)] {
                if (QMdiSubWindow* frame = self ? Frame_of(self) : nullptr; frame && frame->isMaximized())
                    frame->showNormal();
            });
        }
        return false;
    }
    if (event->type() == QEvent::FocusIn && watched == t_search_string_1) in_search_box = true;
    if (event->type() == QEvent::FocusOut && watched == t_search_string_1) in_search_box = false;
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == t_search_string_1) b_create_link->setEnabled(false);
    if (key->key() == Qt::Key_Escape) {
        Set_hourglass(0);
        if (stop_requested) {
            close();
        } else {
            stop_requested = true;
            if (Searching()) End_walk(false);
        }
        return true;
    }
    if (enter && watched == t_search_string_1) {
        search_file();
        return true;
    }
    if (enter && (watched == List1 || watched == List1->viewport())) {
        Open();
        return true;
    }
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (key->key() == Qt::Key_L && mods == Qt::NoModifier) {
        // The key that made the link is not typed into the new row's title, which has the focus now.
        if (!in_search_box && b_create_link->isEnabled()) {
            Create_link();
            return true;
        }
        return false;
    }
    return Global_hot_keys(key);
}

void f_file_search::closeEvent(QCloseEvent* event) {
    if (Searching()) End_walk(false);
    try {
        Save_form_position();
    } catch (const std::exception& e) {
        Show_error(e);
    }
    event->accept();
}

void Register_file_search_window() {
    Register_single_window(Single_kind::file_search, [] { return new f_file_search; });
}

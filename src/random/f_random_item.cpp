#include "random/f_random_item.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/help.h"
#include "core/long_work.h"
#include "core/maps.h"
#include "core/reentry_guard.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "platform/db_engine.h"
#include "platform/dialogs.h"
#include "platform/random_source.h"
#include "random/random_item_drag.h"
#include "random/random_item_layout.h"
#include "shell/inactivity_lock.h"
#include "shell/map_chooser.h"
#include "shell/shell_state.h"
#include "shell/view_frame.h"
#include "shell/window_slots.h"

struct Item_id_load {
    Db_file_spec file;
    QString sql;
    std::pair<qint64, qint64> state;
    std::atomic<bool> cancelled{false};
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool failed = false;
    std::vector<qint64> ids;
    std::function<void(const std::atomic<bool>&)> opened_hook;
};

namespace {
constexpr char kRandom_items_held[] = "random_items_held";

std::function<void(const std::atomic<bool>&)> g_id_load_hook;

// How a window lets the file go: its worker is stopped and joined, so its connection is closed. The file is let go on
// the window's thread, which owns the worker.
class Id_load_readers : public Database_readers {
public:
    explicit Id_load_readers(std::function<void()> stop) : stop_(std::move(stop)) { Add_database_readers(this); }
    ~Id_load_readers() override { Remove_database_readers(this); }
    void Let_go() override { stop_(); }

private:
    std::function<void()> stop_;
};

// A random item window stands over the views and never fills the area itself: while one is open, activating a
// window does not pass a maximised view's state on to it (which would put the view back to its normal size and blow
// the item window up, or leave the item windows behind the view once it is maximised again).
void Hold_maximised_view(QObject* item, QMdiSubWindow* frame) {
    QPointer<QMdiArea> area = frame->mdiArea();
    if (!area) return;
    area->setProperty(kRandom_items_held, area->property(kRandom_items_held).toInt() + 1);
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    // The item window also goes when the area itself is destroyed (the program ends), by then no longer an area.
    QObject::connect(item, &QObject::destroyed, area, [held_by = QPointer<QObject>(area.data())] {
        auto* const area = qobject_cast<QMdiArea*>(held_by.data());
        if (!area) return;
        const int held = area->property(kRandom_items_held).toInt() - 1;
        area->setProperty(kRandom_items_held, held);
        if (held <= 0) area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, false);
    });
}

// A selection of up to this many items is read at once on the window's thread (a millisecond or two); a larger one
// is read on a worker while the window draws without its numbers.
constexpr int kRead_at_once = 2000;

QString Item_nr_sql(const QString& sql) {
    return "select item_nr from (" + sql + ")";
}

QLabel* New_label(QWidget* parent, const char* name, bool bold) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Item texts are shown as they stand, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setMargin(0);
    label->setIndent(0);
    label->setAutoFillBackground(true);
    QFont font(QStringLiteral("Arial"));
    font.setBold(bold);
    font.setPointSizeF(10);
    label->setFont(font);
    return label;
}
}  // namespace

f_random_item::f_random_item(const Random_item_request& request) : request_(request) {
    Answer_f1(this, help_topic::random_items);
    setObjectName("f_random_item");
    setWindowTitle("random view");
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setAutoFillBackground(true);
    lab_collection = New_label(this, "lab_collection", false);
    lab_cat = New_label(this, "lab_cat", false);
    lab_item = New_label(this, "lab_item", true);
    picx = new QLabel(this);
    picx->setObjectName("picx");
    picx->hide();
    for (QLabel* control : {lab_collection, lab_cat, lab_item, picx}) {
        control->installEventFilter(this);
        control->setAcceptDrops(false);
    }
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    timer_special = new QTimer(this);
    timer_special->setObjectName("timer_special");
    timer_special->setInterval(1);
    click_delay_ = new QTimer(this);
    click_delay_->setSingleShot(true);
    // A tick reports what went wrong and the window goes on.
    const auto on_tick = [this](QTimer* timer, void (f_random_item::*tick)()) {
        connect(timer, &QTimer::timeout, this, [this, tick] { Reporting_errors([&] { (this->*tick)(); }); });
    };
    on_tick(Timer1, &f_random_item::Timer1_Timer);
    on_tick(timer_special, &f_random_item::timer_special_Timer);
    on_tick(click_delay_, &f_random_item::Display_next_item);
    build_menu();
    id_readers_ = std::make_unique<Id_load_readers>([this] { stop_id_load(); });
}

f_random_item::~f_random_item() {
    id_readers_.reset();
    stop_id_load();
    if (GLB_random_item_dragged == slot_ && slot_ != 0) Clear_window_drag();
}

bool f_random_item::Form_Load(QString*) {
    // A borderless window: only its labels or its picture show.
    if (QMdiSubWindow* frame = Frame_of(this)) {
        frame->setWindowFlags(Qt::FramelessWindowHint);
        Hold_maximised_view(this, frame);
    }
    return open_selection(request_, false);
}

void f_random_item::Change_selection_to(const QString& map_key) {
    Random_item_request request;
    request.slot = slot_;
    request.sql = Selection_sql(map_key);
    request.colcat = map_key;
    open_selection(request, true);
}

bool f_random_item::open_selection(const Random_item_request& request, bool rerun) {
    if (loading_) return false;
    Hourglass_scope busy;
    QPointer<f_random_item> self(this);
    history_.reset_size();
    menu_action(Random_item_menu_entry::view_image)->setVisible(false);
    const Reentry_guard loading(loading_, this);

    QString folder = request.picture_folder;
    if (!Ref_item_title(request.colcat).isEmpty()) {
        const QString from_item = picture_folder_of_item(request.colcat);
        if (!from_item.isEmpty()) folder = from_item;
    }
    QStringList pictures;
    if (!folder.isEmpty()) pictures = Pictures_in_folder(folder);
    if (pictures.isEmpty()) {
        if (request.sql.isEmpty()) {
            Set_hourglass(0);
            Msg_box("Error 2000 10 28 23 00");
            return false;
        }
        if (Is_category_list_sql(request.sql)) {
            // A list of categories is no item set: this window does not open, everything else goes on.
            Set_hourglass(0);
            Msg_box("Error 2000 10 28 23 01");
            return false;
        }
    }
    // A new selection of the other kind cannot show the entries of the old one.
    const bool was_pictures = !pictures_.isEmpty();
    if (rerun && was_pictures != !pictures.isEmpty()) history_.clear();
    picture_folder_ = pictures.isEmpty() ? QString() : folder;
    pictures_ = pictures;
    picture_cycle_ = Picture_cycle(static_cast<int>(pictures_.size()));
    sql_ = request.sql;
    map_key_ = request.colcat;
    if (!rerun) slot_ = request.slot;

    colcat_visible_ = GLB_random_item_colcat_visible != 0;
    set_check(Random_item_menu_entry::col_and_cat_visible, GLB_random_item_colcat_visible != 0);
    set_check(Random_item_menu_entry::fading, GLB_random_item_fading_effect != 0);
    set_check(Random_item_menu_entry::special_color_effect, GLB_random_item_color_effect != 0);
    renew_interval_captions();
    Timer1->setInterval(Change_interval_ms(GLB_change_interval));
    auto_change_ = position_change_ = color_change_ = selection_change_ = true;
    for (const Random_item_menu_entry entry :
         {Random_item_menu_entry::autochange, Random_item_menu_entry::random_item_position_change,
          Random_item_menu_entry::color_change, Random_item_menu_entry::selection_change_on_off})
        set_check(entry, true);

    none_found_ = false;
    Display_next_item();
    if (!self) return false;
    if (!none_found_) {
        Timer1->start();
        Next_random_item(true);
        if (!self) return false;
    }
    if (none_found_) {
        none_found_ = false;
        // A new window closes; a new selection keeps showing what it showed.
        return rerun;
    }
    start_effect_timer_if_wanted();
    opened_ = true;
    return true;
}

QString f_random_item::picture_folder_of_item(const QString& reference) {
    try {
        const Recordset_ptr rs = Open_database().OpenRecordset(
            "Select * from repos where collection = ? and cat = ? and item_title = ?",
            {Collection_of_map(reference), Cat_of_map(reference), Ref_item_title(reference)});
        if (rs->Eof()) return QString();
        const QString line = First_line(Text_or_empty(rs->Field("item_content")));
        if (!line.startsWith("picdir=", Qt::CaseInsensitive)) return QString();
        const QString folder = line.mid(7).trimmed();
        return QFileInfo(folder).isDir() ? folder : QString();
    } catch (const std::exception& e) {
        Write_trace(QString("f_random_item picture folder: ") + e.what());
        return QString();
    }
}

bool f_random_item::Load_item_ids() {
    try {
        Database& db = Open_database();
        // Reading a million item numbers takes most of a second: a change reuses them while nothing was written.
        const std::pair<qint64, qint64> state{db.DataVersion(), db.ChangeCount()};
        if (ids_sql_ == sql_ && ids_state_ == state && !sql_.isEmpty()) return true;
        item_ids_.clear();
        ids_sql_.clear();
        if (take_loaded_ids(state)) return true;
        // The worker is already reading them.
        if (id_load_ && id_load_->sql == sql_ && id_load_->state == state) return true;
        std::vector<qint64> ids;
        db.ReadRows(Item_nr_sql(sql_) + " limit " + QString::number(kRead_at_once + 1), {},
                    [&ids](const Row_view& row) { ids.push_back(row.Int(0)); });
        if (ids.size() > static_cast<size_t>(kRead_at_once)) {
            start_id_load(state);
            return true;
        }
        item_ids_ = std::move(ids);
        ids_sql_ = sql_;
        ids_state_ = state;
        return true;
    } catch (const std::exception& e) {
        Set_hourglass(0);
        Show_error(e);
        return false;
    }
}

bool f_random_item::take_loaded_ids(const std::pair<qint64, qint64>& state) {
    if (!id_load_) return false;
    {
        const std::lock_guard<std::mutex> lock(id_load_->m);
        if (!id_load_->done) return false;
    }
    if (id_thread_.joinable()) id_thread_.join();
    const std::shared_ptr<Item_id_load> load = std::move(id_load_);
    if (load->failed || load->sql != sql_ || load->state != state) return false;
    item_ids_ = std::move(load->ids);
    ids_sql_ = sql_;
    ids_state_ = state;
    return true;
}

void f_random_item::start_id_load(const std::pair<qint64, qint64>& state) {
    // One reading at a time: one for an older state is taken (and dropped) at a later change, then this one starts.
    if (id_load_) return;
    auto load = std::make_shared<Item_id_load>();
    load->file = Open_database().Spec();
    load->sql = sql_;
    load->state = state;
    load->opened_hook = g_id_load_hook;
    id_load_ = load;
    id_thread_ = std::thread([load] {
        std::vector<qint64> ids;
        bool failed = false;
        try {
            // A reader of its own gives way to the window's writes, so that no write waits behind it.
            const std::unique_ptr<Database> db = Db_engine::OpenReader(load->file);
            const std::unique_lock<std::mutex> use = db->LockForUse();
            db->SetCancelCheck([&load] { return load->cancelled.load(std::memory_order_relaxed); });
            if (load->opened_hook) load->opened_hook(load->cancelled);
            db->ReadRows(
                Item_nr_sql(load->sql), {}, [&ids](const Row_view& row) { ids.push_back(row.Int(0)); },
                [&ids] { ids.clear(); });
            db->SetCancelCheck({});
            db->Close();
        } catch (const std::exception&) {
            // The window goes on drawing without them, and tries again at a later change.
            failed = true;
        }
        const std::lock_guard<std::mutex> lock(load->m);
        load->ids = std::move(ids);
        load->failed = failed;
        load->done = true;
        load->cv.notify_all();
    });
}

void Set_item_id_load_hook(std::function<void(const std::atomic<bool>& stop)> hook) {
    g_id_load_hook = std::move(hook);
}

void f_random_item::stop_id_load() {
    if (id_load_) id_load_->cancelled = true;
    if (id_thread_.joinable()) id_thread_.join();
    id_load_.reset();
}

bool f_random_item::Wait_for_item_ids(int ms) {
    if (id_load_) {
        std::unique_lock<std::mutex> lock(id_load_->m);
        id_load_->cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return id_load_->done; });
        if (!id_load_->done) return false;
    }
    return Load_item_ids() && !id_load_;
}

bool f_random_item::draw_without_ids(Random_item_entry& entry) {
    Database& db = Open_database();
    const QString from = "(" + sql_ + ")";
    // Each on its own: the engine finds a lone least or greatest number in the index without reading the rows.
    const auto number = [&db](const QString& sql, const QVariantList& params, bool& found) {
        qint64 value = 0;
        found = false;
        db.ReadRows(sql, params, [&](const Row_view& row) {
            if (row.IsNull(0)) return;
            found = true;
            value = row.Int(0);
        });
        return value;
    };
    bool found = false;
    const qint64 low = number("select min(item_nr) from " + from, {}, found);
    if (!found) return false;
    const qint64 high = number("select max(item_nr) from " + from, {}, found);
    const qint64 probe = low + Random_record_position(Rnd(), high - low + 1);
    qint64 item_nr = low;
    QString cat, title;
    db.ReadRows("select item_nr, cat, item_title from " + from + " where item_nr >= ? limit 1", {probe},
                [&](const Row_view& row) {
                    item_nr = row.Int(0);
                    cat = row.Text(1);
                    title = row.Text(2);
                });
    if (title.compare(Separator_title(cat), Qt::CaseInsensitive) == 0) {
        const qint64 after = number(Item_nr_sql(sql_) + " where item_nr > ? limit 1", {item_nr}, found);
        item_nr = found ? after : low;
    }
    entry = item_nr;
    return true;
}

void f_random_item::restart_change_timer() {
    Timer1->stop();
    Timer1->setInterval(Change_interval_ms(GLB_change_interval));
    Timer1->start();
}

bool f_random_item::changes_paused() const {
    return GLB_random_item_dragged != 0 || GLB_select_map_open || GLB_global_find_open;
}

void f_random_item::Timer1_Timer() {
    // A question shown anywhere holds the changes, so that no message of this window comes on top of it; long work
    // holds the connection the next item is read through.
    if (!GLB_automatic_changes || GLB_input_box_open || QApplication::activeModalWidget() || Long_work_running())
        return;
    Next_random_item(false);
}

void f_random_item::Next_random_item(bool force) {
    // A message of this window is up: the ticks meanwhile do not ask again.
    if (choosing_) return;
    restart_change_timer();
    if (changes_paused()) return;
    if (force || (auto_change_ && (position_change_ || color_change_ || selection_change_))) {
        Record_user_activity();
        if (selection_change_ || force) {
            Random_item_entry entry;
            if (!choose_entry(entry)) return;
            history_.record(entry);
        }
        display_tag(force);
    }
    effect_restart();
}

bool f_random_item::choose_entry(Random_item_entry& entry) {
    if (!pictures_.isEmpty()) {
        entry = pictures_.at(picture_cycle_.draw(Rnd()));
        return true;
    }
    const Reentry_guard choosing(choosing_, this);
    QPointer<f_random_item> self(this);
    // Nothing to show: an opening window does not open, an open one closes itself.
    const auto give_up = [this, &self] {
        if (!self) return false;
        if (loading_) {
            none_found_ = true;
        } else {
            Close_view(this);
        }
        return false;
    };
    if (!Load_item_ids()) return give_up();
    try {
        if (ids_sql_.isEmpty() && draw_without_ids(entry)) return true;
    } catch (const std::exception& e) {
        Set_hourglass(0);
        Show_error(e);
        return give_up();
    }
    auto count = static_cast<qint64>(item_ids_.size());
    history_.limit_size(count);
    if (count == 0) {
        Set_hourglass(0);
        Msg_box("No items found");
        return give_up();
    }
    try {
        qint64 position = Random_record_position(Rnd(), count);
        bool found = false;
        QString title, cat;
        const auto read_head = [&](qint64 item_nr) {
            found = false;
            Open_database().ReadRows("select cat, item_title from repos where item_nr = ?", {item_nr},
                                     [&](const Row_view& row) {
                                         found = true;
                                         cat = row.Text(0);
                                         title = row.Text(1);
                                     });
        };
        read_head(item_ids_[static_cast<size_t>(position)]);
        if (!found) {
            // Gone since the numbers were read (another program's write not seen yet): read them again.
            ids_sql_.clear();
            if (!Load_item_ids()) return give_up();
            if (ids_sql_.isEmpty() && draw_without_ids(entry)) return true;
            count = static_cast<qint64>(item_ids_.size());
            history_.limit_size(count);
            if (count == 0) {
                Set_hourglass(0);
                Msg_box("No items found");
                return give_up();
            }
            position = std::min(position, count - 1);
            read_head(item_ids_[static_cast<size_t>(position)]);
        }
        if (found && title.compare(Separator_title(cat), Qt::CaseInsensitive) == 0) {
            position = Position_after_separator(position, count);
        }
        entry = item_ids_[static_cast<size_t>(position)];
        return true;
    } catch (const std::exception& e) {
        Set_hourglass(0);
        Show_error(e);
        return give_up();
    }
}

void f_random_item::Display_next_item() {
    GLB_random_item_dragged = 0;
    if (history_.step_forward()) {
        display_tag(true);
        restart_change_timer();
    } else {
        Next_random_item(true);
    }
}

void f_random_item::Display_previous_item() {
    set_auto_change(false);
    if (!history_.step_back()) {
        QApplication::beep();
        return;
    }
    display_tag(true);
    restart_change_timer();
}

void f_random_item::set_auto_change(bool on) {
    auto_change_ = on;
    set_check(Random_item_menu_entry::autochange, on);
}

void f_random_item::form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) {
    item_nr = current_item_nr_;
    sql = sql_;
    collection_idx = map_key_.isEmpty() ? 0 : Collection_index(Collection_of_map(map_key_));
    cat.clear();
}

void f_random_item::Set_previous_center() {
    previous_center_ = Center_of(Form_left(this), Form_width(this));
}

void f_random_item::closeEvent(QCloseEvent* event) {
    auto_change_ = false;
    Timer1->stop();
    timer_special->stop();
    click_delay_->stop();
    if (GLB_random_item_dragged == slot_ && slot_ != 0) Clear_window_drag();
    Stop_sound();
    stop_id_load();
    event->accept();
}

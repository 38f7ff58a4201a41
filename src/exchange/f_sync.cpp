/*
 * Shows the window that synchronises the open database with a second one, and drives the run. The
 * constructor builds and places the controls, Form_Load fills them from the general parameters and
 * closeEvent writes them back, so in between the widgets and foreign_database_path hold the
 * current settings. Esegui reads them directly, opens the foreign database and hands the ticked
 * collections one by one to a Sync_engine. Events are still handled during a run, so running_ and
 * the disabled window hold back a second run, a close and changed ticks.
 */
#include "exchange/f_sync.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <optional>

#include "core/common.h"
#include "core/database.h"
#include "core/geometry.h"
#include "core/help.h"
#include "core/long_work.h"
#include "core/params.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "exchange/csv_commands.h"
#include "exchange/foreign_database.h"
#include "exchange/passing_pages.h"
#include "exchange/progress_box.h"
#include "exchange/sync_engine.h"
#include "platform/db_engine.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "shell/database_commands.h"
#include "shell/f_config.h"
#include "shell/f_ghost.h"
#include "shell/hot_keys.h"
#include "shell/mdi_geometry.h"
#include "shell/mdiform.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/subsystem_services.h"
#include "shell/view_registry.h"
#include "shell/window_positions.h"

namespace {

// The collections that have a row: all but "All collections".
constexpr int kLast_row = kCollection_count - 1;
// The row under which the buttons stand.
constexpr int kButtons_row = 41;
// These measures are in twips, 1440 to the inch, and become pixels only in Place and at the calls
// of Twips_to_px. At 96 pixels an inch, 240 twips are 16 pixels.
constexpr double kHeading_top = 100;
constexpr double kIcon_left = 200;
constexpr double kIcon_size = 240;
constexpr double kVisible_left = 1700;
constexpr double kBox_size = 255;
constexpr double kRow_gap = 45;
constexpr double kButton_width = 1500;
constexpr double kButton_height = 375;
constexpr double kPath_width = 5000;
// The collections use their own numbers, from 1 up, as picture numbers; 0 lies outside them.
constexpr int kSync_picture = 0;

// The order must match the boxes arrays in Form_Load and Save_sync_options, which pair box and key
// by index.
const char* const kOption_keys[] = {"sync_import", "sync_export", "sync_overwrite_local", "sync_overwrite_foreign"};

// Loading and saving both build the key here, so a changed format would leave the ticks already
// stored unread.
QString Include_key(int collection) {
    return "coll" + Collection_number_text(collection) + "_sync";
}

void Place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(Twips_to_px(left), Twips_to_px(top), Twips_to_px(width), Twips_to_px(height));
}

double Text_width(const QWidget* w) {
    return Px_to_twips(w->sizeHint().width());
}

// A stored box value: the number at the start of the text, ticked unless it is 0.
bool Ticked(const QString& stored) {
    return Lenient_number(stored) != 0;
}

// An unticked box is stored as "0" and not as empty text, because Form_Load takes empty for "not
// stored yet" and would tick the box again.
QString Box_value(const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

// Adds up the tops from row 0, which stands at 130. With a label height of 195 a listed row moves
// down by 240: if rows 1 and 3 are listed and row 2 is not, their tops are 370, 370 and 610. Row 2
// shares the place of row 1, so the caller must hide it.
Sync_list_layout Sync_rows_layout(const Collection_array<bool>& listed, double label_height) {
    Sync_list_layout l;
    l.row_top[0] = kHeading_top + 30;
    for (int i = 1; i <= kLast_row; ++i) l.row_top[i] = l.row_top[i - 1] + (listed[i] ? label_height + kRow_gap : 0);
    l.buttons_top = l.row_top[kButtons_row] + (listed[kButtons_row] ? label_height : 0) + 200;
    return l;
}

// Creates the controls without reading any setting but the rows to show; the ticks and the path
// come with Form_Load. The layout is the last step because it measures the finished texts and
// fonts, and the labels and boxes of the rows are created there.
f_sync::f_sync() {
    Answer_f1(this, help_topic::synchronisation);
    setObjectName(window_name());
    Pass_keys_to_hot_keys(this);
    lab_col_collection = new QLabel("Collection", this);
    lab_col_visible = new QLabel("include", this);
    lab_toolbar_icons = new QLabel("Options", this);
    QFont bold = lab_toolbar_icons->font();
    bold.setBold(true);
    lab_toolbar_icons->setFont(bold);
    c_import = new QCheckBox("import new items from foreign to local database", this);
    c_export = new QCheckBox("export new items from local to foreign database", this);
    c_overwrite_local = new QCheckBox("overwrite local items with foreign items having same title", this);
    c_overwrite_foreign = new QCheckBox("overwrite foreign items with local items having same title", this);
    lab_foreign_database = new QLabel("foreign database", this);
    lab_path_foreign_database = new QLabel(this);
    lab_path_foreign_database->setFrameStyle(QFrame::Box | QFrame::Plain);
    b_change = new QPushButton("Change ", this);
    b_execute = new QPushButton("Synchronize", this);
    b_close = new QPushButton("Close", this);
    const std::pair<QWidget*, const char*> names[] = {
        {c_import, "c_import"},
        {c_export, "c_export"},
        {c_overwrite_local, "c_overwrite_local"},
        {c_overwrite_foreign, "c_overwrite_foreign"},
        {lab_path_foreign_database, "lab_path_foreign_database"},
        {b_change, "b_change"},
        {b_execute, "b_execute"},
        {b_close, "b_close"},
    };
    for (const auto& [w, name] : names) w->setObjectName(name);
    // Return presses the button that has the focus, as Space does.
    for (QPushButton* b : {b_change, b_execute, b_close}) b->setAutoDefault(true);
    connect(b_change, &QPushButton::clicked, this, &f_sync::Choose_foreign_database);
    connect(b_execute, &QPushButton::clicked, this, &f_sync::Esegui);
    connect(b_close, &QPushButton::clicked, this, &QWidget::close);
    // Without a ghost form the window keeps its default icon, and the rows have no pictures
    // either.
    if (f_ghost* ghost = Ghost()) setWindowIcon(ghost->PIC.picture(kSync_picture));
    setWindowTitle("Synchronizing local database with foreign database");
    // The frame that takes the window takes its size.
    Build_collection_list();
}

// Fills the window from the stored parameters, then sets the key order and the position. It
// returns true even if the user cancels the choice of a foreign database: the path then stays
// empty, and Esegui asks for it again.
bool f_sync::Form_Load(QString*) {
    QCheckBox* const boxes[] = {c_import, c_export, c_overwrite_local, c_overwrite_foreign};
    for (int k = 0; k < 4; ++k) {
        // A database that has no value yet gets "1", so all four options start ticked. The default
        // is stored at once, before the box reads it back.
        if (Get_gen_param(kOption_keys[k]).isEmpty()) Set_gen_param(kOption_keys[k], "1");
        boxes[k]->setChecked(Ticked(Get_gen_param(kOption_keys[k])));
    }
    foreign_database_path = Get_gen_param("sync_foreign_database");
    Show_foreign_path();
    // The ticks are read once, when the window opens: what the user changes stays until the window closes.
    for (int i = 1; i <= kLast_row; ++i) {
        // A row that is not shown gets no default and keeps its box unticked, so Esegui passes
        // over it.
        if (!Config_row_shown(i)) continue;
        if (Get_gen_param(Include_key(i)).isEmpty()) Set_gen_param(Include_key(i), "1");
        check_included[i]->setChecked(Ticked(Get_gen_param(Include_key(i))));
    }
    // The keys start at the run itself, then the other buttons, the options and the collections in their order.
    QWidget* previous = b_execute;
    for (QWidget* next : std::initializer_list<QWidget*>{b_close, b_change, c_import, c_export, c_overwrite_local,
                                                         c_overwrite_foreign}) {
        setTabOrder(previous, next);
        previous = next;
    }
    // Hidden boxes are chained too, which does no harm: Qt passes over hidden widgets when the
    // focus moves.
    for (int i = 1; i <= kLast_row; ++i) {
        setTabOrder(previous, check_included[i]);
        previous = check_included[i];
    }
    b_execute->setFocus();
    Load_form_position();
    if (Mdiform()) Adapt_mdiform_to_child(this);
    // This comes last, so the fields and the position are set before the dialog holds up the rest
    // of the opening.
    if (foreign_database_path.isEmpty()) Choose_foreign_database();
    return true;
}

// Creates the widgets of every row, listed or not, so that the arrays hold no null from 1 to
// kLast_row afterwards. It needs two passes: the first finds the widest name, the second can then
// place the columns. The options, the path line and the buttons follow, each placed from the
// measures of what stands before it.
void f_sync::Build_collection_list() {
    const double label_height = std::max(195, Px_to_twips(fontMetrics().height()));
    Collection_array<bool> listed{};
    double widest_name = 0;
    f_ghost* ghost = Ghost();
    for (int i = 1; i <= kLast_row; ++i) {
        listed[i] = Config_row_shown(i);
        icona[i] = new QLabel(this);
        lab_collection[i] = new QLabel(GLB_collection_name[i], this);
        check_included[i] = new QCheckBox(this);
        lab_collection[i]->setObjectName("lab_collection_" + QString::number(i));
        check_included[i]->setObjectName("check_included_" + QString::number(i));
        // Only listed names count, so a long hidden name does not widen the column.
        if (listed[i]) widest_name = std::max(widest_name, Text_width(lab_collection[i]));
        if (ghost && listed[i]) {
            icona[i]->setPixmap(ghost->PIC.picture(i).pixmap(Twips_to_px(kIcon_size), Twips_to_px(kIcon_size)));
        }
    }
    const Sync_list_layout l = Sync_rows_layout(listed, label_height);
    // The names start at 440. A widest name of 1000 would end at 1560 with its gap, so the next
    // column stays at 1700; a name of 1500 moves it to 2060 and the boxes to 2240.
    const double name_left = kIcon_left + kIcon_size;
    // The names column is as wide as its longest name needs.
    const double visible_left = std::max(kVisible_left, name_left + widest_name + 120);
    const double box_left = visible_left + 180;
    Place(lab_col_collection, name_left, kHeading_top, visible_left - name_left, label_height);
    Place(lab_col_visible, visible_left, kHeading_top, Text_width(lab_col_visible), label_height);
    double bottom = 0;
    for (int i = 1; i <= kLast_row; ++i) {
        const double top = l.row_top[i];
        Place(icona[i], kIcon_left, top, kIcon_size, kIcon_size);
        Place(lab_collection[i], name_left, top, visible_left - name_left, label_height);
        Place(check_included[i], box_left, top, kBox_size, kBox_size);
        for (QWidget* w : {static_cast<QWidget*>(icona[i]), static_cast<QWidget*>(lab_collection[i]),
                           static_cast<QWidget*>(check_included[i])}) {
            w->setVisible(listed[i]);
        }
        // Hidden rows have a top as well, but must not add to the height of the window.
        if (listed[i]) bottom = std::max(bottom, top + label_height);
    }

    const double options_left = box_left + kBox_size + 600;
    double options_width = Text_width(lab_toolbar_icons);
    Place(lab_toolbar_icons, options_left, kHeading_top, options_width, label_height);
    // The options start level with row 1 and run down in a column of their own, independent of the
    // other rows.
    double top = l.row_top[1];
    for (QCheckBox* box : {c_import, c_export, c_overwrite_local, c_overwrite_foreign}) {
        // A larger font can need more than the 255 twips of a plain box, so the taller of the two
        // sets the step to the next option.
        const double height = std::max(double(kBox_size), double(Px_to_twips(box->sizeHint().height())));
        options_width = std::max(options_width, Text_width(box));
        Place(box, options_left, top, Text_width(box), height);
        top += height + kRow_gap;
    }
    const double path_top = top + 400;
    // The label, the path and the Change button share this height, so that they stay in one line
    // when the font makes the button taller.
    const double field_height = std::max(kButton_height, double(Px_to_twips(b_change->sizeHint().height())));
    Place(lab_foreign_database, options_left, path_top, Text_width(lab_foreign_database), field_height);
    const double path_left = options_left + Text_width(lab_foreign_database) + 120;
    Place(lab_path_foreign_database, path_left, path_top, kPath_width, field_height);
    const double change_left = path_left + kPath_width + 120;
    const double change_width = std::max(kButton_width * 2 / 3, Text_width(b_change));
    Place(b_change, change_left, path_top, change_width, field_height);
    const double right = std::max(options_left + options_width, change_left + change_width);

    // The buttons stand under the rows, and never over the foreign database's line.
    const double buttons_top = std::max(l.buttons_top, path_top + field_height + 400);
    // Both buttons take the width of the wider text, and at least 1500.
    const double button_width = std::max({kButton_width, Text_width(b_execute), Text_width(b_close)});
    Place(b_execute, options_left, buttons_top, button_width, kButton_height);
    Place(b_close, options_left + button_width + 240, buttons_top, button_width, kButton_height);
    bottom = std::max(bottom, buttons_top + kButton_height);
    // The size is fixed, so it must cover the widest of the options, the path line and the button
    // pair, plus a margin of 240.
    setFixedSize(Twips_to_px(std::max(right, options_left + 2 * button_width + 240) + 240), Twips_to_px(bottom + 145));
}

void f_sync::Load_form_position() {
    Restore_position_in_main_window(this, window_name());
}

void f_sync::Show_foreign_path() {
    // The middle is cut out because the drive and the file name at the two ends tell most about a
    // path. The width is 8 pixels less than the label's, and the tooltip keeps the full path.
    const QString elided = lab_path_foreign_database->fontMetrics().elidedText(foreign_database_path, Qt::ElideMiddle,
                                                                               Twips_to_px(kPath_width) - 8);
    lab_path_foreign_database->setText(elided);
    lab_path_foreign_database->setToolTip(foreign_database_path);
}

// Asks until the user picks a file other than the open database or cancels. The choice goes into
// foreign_database_path only; closeEvent stores it.
void f_sync::Choose_foreign_database() {
    for (;;) {
        File_dialog_request request;
        request.kind = File_dialog_kind::open;
        request.initial_dir = Folder_of(GLB_db_path);
        request.title = "Select the foreign database to synchronize with";
        request.filter = "Organiser database (*.mdb)|*.mdb";
        const std::optional<QString> chosen = Current_answerer().file_dialog(request);
        // A cancelled choice keeps the database chosen before.
        if (!chosen || chosen->isEmpty()) return;
        if (Same_file(*chosen, GLB_db_path)) {
            Msg_box("You have selected the current database, choose another one.");
            continue;
        }
        foreign_database_path = *chosen;
        Show_foreign_path();
        return;
    }
}

// Writes back what Form_Load read, under the same keys. closeEvent calls it, so a run works with
// ticks that may not be stored yet.
void f_sync::Save_sync_options() {
    for (int i = 1; i <= kLast_row; ++i) {
        // The stored tick of a hidden row is left alone; its box was not loaded and would
        // overwrite the value with "0".
        if (Config_row_shown(i) && check_included[i]) Set_gen_param(Include_key(i), Box_value(check_included[i]));
    }
    QCheckBox* const boxes[] = {c_import, c_export, c_overwrite_local, c_overwrite_foreign};
    for (int k = 0; k < 4; ++k) Set_gen_param(kOption_keys[k], Box_value(boxes[k]));
    Set_gen_param("sync_foreign_database", foreign_database_path);
}

void f_sync::Salva_posizione_non_tagmap_window() {
    Save_window_position(this, window_name(), true);
}

void f_sync::closeEvent(QCloseEvent* event) {
    // A run holds both databases open; it ends first.
    if (running_) {
        event->ignore();
        return;
    }
    // A window can get more than one close event; the settings and the position are saved at the
    // first accepted one only.
    if (!unloaded_) {
        unloaded_ = true;
        Save_sync_options();
        Salva_posizione_non_tagmap_window();
    }
    event->accept();
}

// Escape goes through close() and so through closeEvent, which refuses it during a run and saves
// the settings otherwise.
void f_sync::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Checks the options, the path and the local database in turn, and leaves with a message at the
// first that fails. Then it opens the foreign database and synchronises the ticked collections in
// the order of their numbers. Each collection is reported on its own; the rest of the program
// hears of changed items once, at the end.
void f_sync::Esegui() {
    const Reentry_guard run(running_, this);
    // Events are handled during the run, so a second call can arrive before the first has ended;
    // it must not start another engine on the same databases.
    if (run.entered()) return;
    const Sync_options options{c_import->isChecked(), c_export->isChecked(), c_overwrite_local->isChecked(),
                               c_overwrite_foreign->isChecked()};
    if (!options.any()) {
        Msg_box("Please select at least one option.");
        return;
    }
    // The stored path may point to a file since moved or deleted. After the new choice the user
    // has to press Synchronize again.
    if (foreign_database_path.isEmpty() || !Path_exist(foreign_database_path)) {
        Msg_box("Please select a valid foreign database");
        Choose_foreign_database();
        return;
    }
    if (!GLB_db_is_open || !GLB_database) {
        Msg_box("No database is open.");
        return;
    }
    // The window may be destroyed while events are handled, so the final setEnabled asks this
    // pointer first.
    const QPointer<f_sync> alive(this);
    bool local_changed = false;
    // The synchronisation runs on the window's thread, letting its events run between its steps: the end of the
    // session waits for it, and a quit asked meanwhile comes at its end.
    const Command_on_the_windows_thread command;
    // Declared before quit, whose callback refers to it, so it is destroyed after quit. It stays
    // empty until the foreign database is open, hence the test in the callback.
    std::optional<Progress_box> progress;
    Quit_after_command quit("The synchronization finishes first; then the program ends.",
                            [&progress](const QString& note) {
                                if (progress) progress->Set_note(note);
                            });
    {
        // The block sets the lifetime: the foreign database is closed at its end, before the
        // changes are announced. The password of the local database is tried first, or an empty
        // one if none was entered.
        std::unique_ptr<Database> foreign =
            Open_foreign_database(foreign_database_path, GLB_db_path, GLB_password_entered.value_or(QString()));
        if (foreign) {
            // Both objects are declared after the database they refer to and so end before it is
            // closed.
            const Passing_pages local_pages(*GLB_database);
            const Passing_pages foreign_pages(*foreign);
            progress.emplace("Synchronizing local and foreign databases\r\nThis may take a few minutes...");
            quit.Remind();
            Sync_engine engine(*GLB_database, *foreign, options);
            engine.set_progress([&](const QString& collection, qint64 done, qint64 total) {
                progress->Show_count(done, total, "items of collection \"" + collection + "\"");
            });
            engine.set_answering([&] {
                if (progress) progress->Keep_answering();
            });
            // The loop below reads each tick only when its turn comes, so the user must not be
            // able to change them meanwhile.
            setEnabled(false);
            try {
                // Ticked is not enough: a collection must also be enabled and visible in the
                // current database to be synchronised.
                for (int i = 1; i <= kLast_row; ++i) {
                    if (!check_included[i] || !check_included[i]->isChecked() || !GLB_collection_enabled[i] ||
                        !GLB_collection_visible[i]) {
                        continue;
                    }
                    Sync_counts counts;
                    const Sync_engine::Outcome outcome = engine.Synchronize_collection(GLB_collection_name[i], counts);
                    // A cancelled collection still wrote the answers given before the cancel.
                    if (counts.imported + counts.overwritten_local > 0) local_changed = true;
                    // A cancel ends the whole run, not just this collection, and no report is
                    // shown for it. The collections done before keep their results.
                    if (outcome == Sync_engine::Outcome::cancelled) break;
                    // A collection in which nothing was done passes without a message.
                    if (counts.total() > 0) Msg_box(Sync_report_text(GLB_collection_name[i], counts));
                }
            } catch (const std::exception& e) {
                // The progress box goes first, so that it does not stand beside the error message.
                // The error ends the loop, and the steps after the block still run.
                progress.reset();
                Show_error(e);
            }
        }
    }
    progress.reset();
    // Exports alone leave the local items as they were, so only imported or overwritten local
    // items are announced.
    if (local_changed) Announce_items_changed();
    Set_hourglass(0);
    if (alive) setEnabled(true);
    quit.End_with("Synchronization terminated.");
}

// Must run before the synchronisation window or the CSV commands are asked for.
void Register_exchange_windows() {
    struct Csv_services : Exchange_services {
        // The leading :: picks the free function; without it the method would call itself without
        // end.
        void Export_csv() override { ::Export_csv(); }
        void Import_csv() override { ::Import_csv(); }
    };
    // Static, because its address is handed on and used after this function has returned.
    static Csv_services services;
    Set_exchange_services(&services);
    Register_single_window(Single_kind::synchronisation, [] { return new f_sync; });
}

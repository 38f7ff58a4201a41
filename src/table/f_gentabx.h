#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/db_fwd.h"
#include "shell/view.h"
#include "shell/view_requests.h"
#include "table/table_columns.h"
#include "table/table_layout.h"
#include "table/table_query.h"
#include "table/table_validation.h"

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimer;
class QToolButton;
class Date_picker;
class Key_job;
class Table_model;

// The filter row a table opens with for a request (a text to find, a category or title to filter on, the scheduled
// items only).
Table_filters Opening_filters(const Table_request& request, bool all_collections);
// Whether the file has the index the tables' keys are read through.
bool Has_table_keys_index(Database& db);

// The table of one collection (45: all collections): a grid over the rows its filter row selects, in the order of
// its sort column, read through the connection the table windows share; under it the edit area with the current row.
class f_gentabx : public QWidget, public View {
public:
    explicit f_gentabx(const Table_request& request);
    ~f_gentabx() override;

    bool Form_Load(QString* why) override;

    QString window_name() const override { return QStringLiteral("f_gentabx"); }
    void form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) override;
    QString picture_folder() const override;
    qint64 Get_item_nr() override { return current_item_nr; }
    void Refresh_table() override;
    void Rinfresca() override { Refresh_table(); }
    bool Export_to_text() override;

    // The requery: conditions of the filter row, ordering, rows. False when it did not run or failed (the grid
    // then keeps its rows). It waits for the rows.
    bool Filter_changed();
    // The same, waiting at most wait_ms (-1: as long as it takes) for the first rows: when they come later, the rest
    // of the requery and then happen then, and the window answers meanwhile. A requery waiting for its rows is
    // overtaken by the next one.
    bool Start_requery(int wait_ms, std::function<void()> then);
    void Refresh_keeping_item();
    void Refresh_keeping_item_within(int wait_ms);
    void Update_count_and_caption();
    void set_filters();
    // Starts reading the keys of the rows the request asks for before the window is built (Form_Load takes it over).
    void Start_rows_early();
    void clear_filters();
    bool Pending_filters_exist() const;
    void set_col_widths();
    void Save_col_widths();
    void Set_date_columns_all_collections();
    void Load_form_position();
    void Save_form_position();
    void check_form_size_limits();
    void set_layout(bool intial_setting);
    void Update_col_headers();
    void Show_current_record();
    void Clear_edit_area();
    bool Any_record_with_content_too_long();
    // A header click on a grid column.
    void grid_HeadClick(int column);
    // Runs the current row's item (double click, Enter): a key script, a web address, a number to dial, a link or
    // path, a map reference, a contact's e-mail address, else the item editor.
    void grid_DblClick();
    void b_find_Click();
    void b_delete_Click();
    // Esc and Cancel; target: the control the key went to (the focused one when not given).
    void Escape_pressed(const QObject* target = nullptr);
    void Form_Activate();
    // The window's keys, seen before its controls; true when the key was used.
    // target: the control the key goes to (the focused one when not given).
    bool Form_KeyDown(QKeyEvent* event, QObject* target = nullptr);
    bool Focus_in_edit_area(const QObject* target = nullptr) const;

    // Window state that other parts of the table read.
    // Editing: the edit area's modes (table_edit_area.cpp), the save (table_save.cpp), in-row editing
    // (table_row_edit.cpp).
    enum class Save_outcome { nothing_pending, saved, declined, refused };
    // Writes the record of the edit area when a change is pending (Save enabled); confirm asks first. True when the
    // caller may go on: nothing was pending or the record was written. Every command that would leave a pending
    // edit (changing rows, New, Edit, Delete, closing) calls it first.
    bool Check_save(bool confirm);
    // The same with what happened: declined is a No to the question (the changes are dropped), refused a failed
    // check, a declined replacement, a conflict left open or an error (the edit stays as it was).
    Save_outcome Check_save_outcome(bool confirm);
    // The pending record is written without a question; a row deleted or changed elsewhere meanwhile gets it as a new
    // item (under a free title), and the other row stays.
    void Save_at_session_end() override;
    // A change in the edit area waits to be saved (Save is enabled).
    bool Edit_pending() const;
    // New or Edit has put the window into insert or edit mode.
    bool In_edit_mode() const;
    void Start_edit_on_change();
    void End_edit_mode();
    void b_add_Click();
    void b_edit_Click();
    void b_save_Click();
    void b_clear_Click();
    void grid_RowColChange();
    void insert_content(const QString& content);
    // The edit area's fields as they are now (content with CR LF line ends).
    Record_fields Edit_fields() const;
    Record_rules Edit_rules() const;
    // Writes a cell changed in the grid's row as typed; false (with the refusal shown) when the field cannot hold
    // the text or the database refuses it.
    bool Commit_cell(int row, int column, const QString& text);
    // Asks for the conversion of Journal items whose title still holds their date, when the shown title is one.
    void Offer_journal_conversion();
    QString operation;            // "", "ins", "edit", "delete"
    bool showing_record = false;  // the window itself fills or clears the edit fields
    bool row_change_busy = false;
    // In-row editing of a grid cell (its delegate reports): an editor opened, the user typed into it, it closed.
    void Cell_edit_began();
    void Cell_text_typed();
    void Cell_edit_ended();
    // A cell of the grid is being edited in the row, and whether its text changed.
    bool Editing_cell() const { return cell_edit_started; }
    bool Cell_text_changed() const { return row_changed; }

    Table_setup setup;
    Table_sort sort;
    bool scheduled_mode = false;
    bool loading = false;
    bool content_limit = false;
    qint64 record_count = 0;
    qint64 current_item_nr = 0;
    QString current_map_key;
    QString caption_base;
    Sql_part where_clause;
    Sql_part current_sql;

    QTableView* grid = nullptr;
    QFrame* fra_filters = nullptr;
    QLabel* lab_filters = nullptr;
    QLineEdit* t_filter_mark = nullptr;
    QLineEdit* t_filter_collection = nullptr;
    QLineEdit* t_filter_cat = nullptr;
    QLineEdit* t_filter_id = nullptr;
    QLineEdit* t_filter_date_ref = nullptr;
    QLineEdit* t_filter_title = nullptr;
    QLineEdit* t_filter_content = nullptr;
    QToolButton* look_filter_collection = nullptr;
    QToolButton* look_filter_cat = nullptr;
    QPushButton* b_clear = nullptr;
    QFrame* fra_andor = nullptr;
    QRadioButton* o_or = nullptr;
    QRadioButton* o_and = nullptr;
    QFrame* fra_edit = nullptr;
    QLabel *lab_collection = nullptr, *lab_cat = nullptr, *lab_mark = nullptr, *lab_id = nullptr,
           *lab_date_ref = nullptr, *lab_title = nullptr, *lab_date_exp = nullptr, *lab_date_rem = nullptr,
           *lab_content = nullptr;
    QLineEdit *t_collection = nullptr, *t_cat = nullptr, *t_mark = nullptr, *t_item_id = nullptr,
              *t_item_title = nullptr;
    Date_picker *t_date_exp = nullptr, *t_date_rem = nullptr, *t_date_ref = nullptr;
    QPlainTextEdit* t_item_content = nullptr;
    QToolButton *look_collection = nullptr, *look_cat = nullptr;
    QPushButton *b_browse = nullptr, *b_browse_dir = nullptr;
    QPushButton *b_add = nullptr, *b_edit = nullptr, *b_save = nullptr, *b_delete = nullptr, *b_zoom = nullptr,
                *b_find = nullptr, *b_storm = nullptr, *b_exit = nullptr;
    QListWidget* List1 = nullptr;
    QLabel* pic_adjust = nullptr;

    Table_model* model() const { return model_; }

    // The connection its rows are read and its edits written through.
    Database* Rows_connection() const { return VL_database.get(); }
    const Grid_columns& columns() const { return cols_; }
    // The row the grid stands on (-1 for none) and the first row it shows.
    int current_row() const;
    int first_visible_row() const;
    void Set_current_row(int row);
    // Typing into a filter box starts a requery now when the last one began 2 s ago or more, else when those 2 s
    // are over; the boxes are read when it starts, so the last text typed is always applied.
    void Box_changed();
    bool Requery_pending() const;
    // A requery started and waiting for its rows.
    bool Rows_pending() const;
    // Runs a requery that waits for its 2 s at once (tests).
    void Run_pending_requery();
    // A requery is being set up (the filter boxes' events wait meanwhile).
    bool Requery_busy() const { return requery_busy; }
    // Changes the filter boxes without starting a requery for each change.
    void Fill_boxes_quietly(const std::function<void()>& fill);
    // The first activation goes without the find prompt some collections open with.
    void Skip_first_find_prompt() { skip_first_action = true; }
    // The window forgets the category of the row it stood on: New then proposes Misc.
    void Forget_current_category() { current_cat.clear(); }

    // The lookup list beside the category and collection boxes (table_lookup.cpp): opens List1 in a mode
    // ("edit_or_ins_cat", "edit_or_ins_collection", "filter_cat", "filter_collection"), or closes it when open.
    void Build_lookup_list(const QString& list_for_what);
    // Puts the chosen entry into the box of lookup_mode and closes the list.
    void List1_Click();
    QString lookup_mode;
    bool filling_lookup = false;
    // An object that watches or drives the window's controls on its behalf: it goes before the controls do.
    void keep_helper(QObject* helper) { helpers_.emplace_back(helper); }

    // The filters as the boxes hold them now.
    Table_filters Filters_from_boxes() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window's background: the right button opens the popup, a double click the item editor.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Build_controls();
    void Wire_filter_row();
    void Apply_columns_to_grid();
    void Columns_from_grid();
    void grid_ColResize(int column, int new_px);
    QWidget* Placed_window() const;
    // The most rows the grid can show at the window's present size.
    int Screen_rows() const;
    QWidget* Control(Ctl c) const;

    bool requery_busy = false;
    bool skip_first_action = false;
    QString current_cat;
    bool cell_edit_started = false;  // a cell of the grid is being edited in the row
    bool row_changed = false;        // its text changed
    double cell_edit_time = 0;       // when it began, seconds since midnight

    Table_request request_;
    // Shared with the other table windows (Key_reader::Rows_connection).
    std::shared_ptr<Database> VL_database;
    std::shared_ptr<Key_job> early_rows_;
    Table_model* model_ = nullptr;
    Grid_columns cols_{};
    qint64 item_to_select_ = 0;
    qint64 last_requery_ms_ = -1;
    bool applying_columns_ = false;
    bool in_layout_ = false;
    bool unloading_ = false;
    // The save asks nothing: the session ends.
    bool session_ending_ = false;
    bool first_activation_ = true;
    // The item a refresh is to find again once the rest of the rows have been read, and the screen line it had.
    qint64 keep_item_ = 0;
    int keep_line_ = 0;
    int keep_row_set_ = -1;
    // The column widths as gen_params holds them, read once; a requery writes only what changed.
    std::array<std::optional<QString>, kTable_columns> stored_widths_{};
    bool stored_widths_read_ = false;
    void Rows_completed();
    bool Finish_requery();
    void Find_item_again(qint64 P, int A, int B, bool may_wait);
    // Box events do nothing while the window fills the boxes itself or a requery holds it (not while one waits for
    // its rows: typing then is paced as any typing).
    bool Boxes_quiet() const;
    struct Pending_requery {
        Table_query query;
        std::function<void()> then;
        bool numeric_fallback = false;
        int wait_ms = -1;
    };
    std::optional<Pending_requery> pending_requery_;
    bool activation_watched_ = false;
    // Editing state: the row being edited and the row as read when it was shown (to see another window's change),
    // the row selected when New was pressed, focus flags of the edit area.
    void Wire_edit_area();
    void Field_changed(QWidget* field);
    void Date_ref_changed();
    void Set_save_pending(bool pending, bool colour);
    void Show_stored_record();
    bool Edit_area_key(QObject* watched, QKeyEvent* event);
    void Remember_read_row(const Recordset_ptr& rs);
    void Wire_row_editing();
    qint64 editing_item_nr_ = 0;
    qint64 selected_item_nr_ = 0;
    std::optional<Record_fields> read_row_;
    bool force_show_ = false;
    // How often the edit area has shown a record: a requery that moved to its row has shown it already.
    int records_shown_ = 0;
    QTimer* pacer_ = nullptr;
    QTimer* col_resize_timer_ = nullptr;
    std::vector<QPointer<QObject>> helpers_;
};

// Makes f_gentabx the window that opens for a table.
void Register_table_windows();

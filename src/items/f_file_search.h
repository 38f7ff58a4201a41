#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QWidget>
#include <vector>

#include "items/file_search_walk.h"
#include "shell/single_windows.h"
#include "shell/view.h"

class File_search_results;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTimer;

// The file search: finds files and folders whose names contain a text below a start folder, opens them and turns
// one into a new link item. It exists once (Single_kind::file_search). The walk runs in short steps from the event
// loop, so that the window and the others answer meanwhile; Stop, Esc and closing end it at once.
class f_file_search : public QWidget, public View {
    Q_OBJECT
public:
    explicit f_file_search(QWidget* parent = nullptr);
    ~f_file_search() override;

    QString window_name() const override { return Single_window_name(Single_kind::file_search); }
    bool Form_Load(QString* why) override;

    // Runs a search; a walk under way is stopped first.
    void search_file();
    void Save_form_position();

    void Open();
    void Create_link();
    void Browse();
    void Change_start_folder();
    bool Searching() const;
    // The list as it stands: the number of rows, a row as shown, the selected row (-1 for none).
    int Result_count() const;
    QString Result_text(int row) const;
    int Selected_row() const;
    void Select_row(int row);
    // The progress line: the folders listed, the entries examined, the entries found, and the folders that could
    // not be read when there were any.
    static QString Progress_text(qint64 folders, qint64 entries, qint64 found, qint64 unreadable);
    // The time one step of the walk may take before the window answers again.
    void Set_step_ms(int ms) { step_ms_ = ms; }

    bool stop_requested = false;
    bool in_search_box = false;

    QLabel* lab_string1 = nullptr;
    QLineEdit* t_search_string_1 = nullptr;
    QCheckBox* c_include_dir_names = nullptr;
    QPushButton* b_search_file = nullptr;
    QPushButton* b_browse = nullptr;
    QLabel* lab_init_dir_for_search = nullptr;
    QLineEdit* t_init_dir_for_search = nullptr;
    QPushButton* b_change_init_dir_for_search = nullptr;
    QLabel* lab_search_results = nullptr;
    QListView* List1 = nullptr;
    QPushButton* b_stop = nullptr;
    QPushButton* b_create_link = nullptr;
    QPushButton* b_open = nullptr;
    QPushButton* b_exit = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Arrange_controls();
    void Load_form_position();
    void Walk_step();
    void Flush_hits(bool all);
    void Show_progress();
    void End_walk(bool completed);
    void Set_label_italic(bool italic);

    File_search_walk walk_;
    File_search_results* results_ = nullptr;
    QTimer* walk_timer_ = nullptr;
    std::vector<File_search_hit> pending_;
    QElapsedTimer since_flush_;
    QElapsedTimer since_shown_;
    QString searched_text_;
    int step_ms_ = 8;
    bool creating_link_ = false;
};

// Opens a found path exactly: a name the rest of the program cannot take as text (not valid UTF-8, a line end, a
// "*") is opened through a link of a plain name that points to it.
void Open_found_path(const QByteArray& path, bool folder);

void Register_file_search_window();

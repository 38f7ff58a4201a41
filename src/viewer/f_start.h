#pragma once

#include <QMainWindow>
#include <QStringList>
#include <memory>

#include "shell/view.h"
#include "viewer/picture_search.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QRadioButton;
class QStringListModel;
class QTimer;

// Esc in the panel asks the picture search or folder walk under way to stop. A walk clears an earlier request as it
// starts, and the one that sees the request stops and takes it.
void Stop_search();
bool Stop_search_requested();
// True when a stop was asked for, which is then taken.
bool Take_stop_search();
void Clear_stop_search();

// Panel options that live while the program runs.
struct Viewer_panel_state {
    bool GLB_panel_loading = false;
    bool GLB_black_screen = false;
    bool GLB_interval_changed = false;

private:
    friend void Stop_search();
    friend bool Stop_search_requested();
    friend bool Take_stop_search();
    friend void Clear_stop_search();
    bool stop_search_ = false;
};
extern Viewer_panel_state g_viewer_panel;
inline auto& GLB_panel_loading = g_viewer_panel.GLB_panel_loading;
inline auto& GLB_black_screen = g_viewer_panel.GLB_black_screen;
inline auto& GLB_interval_changed = g_viewer_panel.GLB_interval_changed;
void Reset_viewer_panel_state();

// The image viewer panel: opens pictures, slide shows and thumbnail sheets, searches for pictures, holds the viewer
// options and reaches the folder tools and the file-type association.
class f_start : public QMainWindow, public View {
public:
    f_start();
    ~f_start() override;

    QString window_name() const override;
    bool Form_Load(QString* why) override;

    void associate_menu_enabled(bool onoff);
    // The results in list order.
    QStringList results() const { return results_; }
    bool searching() const { return search_ != nullptr; }

    // Controls (the commands are in f_start_commands.cpp).
    QGroupBox* fra_pictures = nullptr;
    QGroupBox* fra_slides = nullptr;
    QGroupBox* fra_thumbnails = nullptr;
    QWidget* fra_andor = nullptr;
    QWidget* fra_by_file_name = nullptr;
    QWidget* fra_ascending = nullptr;
    QLabel* lab_string1 = nullptr;
    QLabel* lab_string2 = nullptr;
    QLabel* lab_string3 = nullptr;
    QLineEdit* t_search_string_1 = nullptr;
    QLineEdit* t_search_string_2 = nullptr;
    QLineEdit* t_search_string_3 = nullptr;
    QRadioButton* option_and = nullptr;
    QRadioButton* option_or = nullptr;
    QCheckBox* c_random = nullptr;
    QCheckBox* c_auto_show = nullptr;
    QLineEdit* t_interval = nullptr;
    QLabel* lab_show_interval = nullptr;
    QCheckBox* c_black_screen = nullptr;
    QCheckBox* c_fit_mode = nullptr;
    QRadioButton* o_sort_by_filename = nullptr;
    QRadioButton* o_sort_by_datetime = nullptr;
    QRadioButton* o_sort_ascending = nullptr;
    QRadioButton* o_sort_descending = nullptr;
    QLabel* lab_last_picture = nullptr;
    QLineEdit* t_last_file = nullptr;
    QLabel* lab_last_slideshow = nullptr;
    QLineEdit* t_last_slideshow = nullptr;
    QLabel* lab_last_thumbnail = nullptr;
    QLineEdit* t_last_thumbnail_file = nullptr;
    QLabel* l_picture_editor = nullptr;
    QLineEdit* t_picture_editor = nullptr;
    QLabel* lab_init_dir_for_search = nullptr;
    QLineEdit* t_init_dir_for_search = nullptr;
    QLabel* lab_search_results = nullptr;
    QListView* List1 = nullptr;

    QPushButton* b_open_picture = nullptr;
    QPushButton* b_open_last_picture = nullptr;
    QPushButton* b_delete_last_picture = nullptr;
    QPushButton* b_edit_last_picture = nullptr;
    QPushButton* b_search_picture = nullptr;
    QPushButton* b_build_slide_show = nullptr;
    QPushButton* b_open_slide_show = nullptr;
    QPushButton* b_resume_slide_show = nullptr;
    QPushButton* b_slideshow_from_search_results = nullptr;
    QPushButton* b_build_and_show_thumbnails = nullptr;
    QPushButton* b_show_thumbnail_file = nullptr;
    QPushButton* b_thumbnails_from_search_results = nullptr;
    QPushButton* b_rename_last_pic = nullptr;
    QPushButton* b_change_editor = nullptr;
    QPushButton* b_change_init_dir_for_search = nullptr;

    QMenu* m_do = nullptr;
    QMenu* m_info = nullptr;
    QAction* m_orvane_main_panel = nullptr;
    QAction* m_sep_1 = nullptr;
    QAction* m_add_string_to_names_of_all_files_of_given_directory = nullptr;
    QAction* m_remove_string = nullptr;
    QAction* m_rename_all_files = nullptr;
    QAction* m_associate = nullptr;
    QAction* m_exit = nullptr;

    // Commands.
    void b_open_picture_Click();
    void b_open_last_picture_Click();
    void b_delete_last_picture_Click();
    void b_edit_last_picture_Click();
    void b_search_picture_Click();
    void b_build_slide_show_Click();
    void b_open_slide_show_Click();
    void b_resume_slide_show_Click();
    void b_slideshow_from_search_results_Click();
    void b_build_and_show_thumbnails_Click();
    void b_show_thumbnail_file_Click();
    void b_thumbnails_from_search_results_Click();
    void b_rename_last_pic_Click();
    void b_change_editor_Click();
    void b_change_init_dir_for_search_Click();
    void List1_DblClick();
    void m_associate_Click();
    void m_exit_Click();
    void m_help_Click();
    // Runs on every activation.
    void Form_Activate();
    // Stops a running search at its next step (Esc does this and closes the panel).
    void stop_search();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Build();
    void Set_panel_layout();
    // Shows or closes the black backdrop as the option "Black screen" says.
    void Follow_black_screen_option();
    void Search_tick();
    void Finish_search();
    void Add_results(QStringList found);
    bool Key_preview(QKeyEvent* key);
    void Paste_picture();
    Search_terms terms() const;

    QStringListModel* results_model_ = nullptr;
    QStringList results_;
    std::unique_ptr<Picture_search> search_;
    QTimer* search_timer_ = nullptr;
    bool closing_ = false;
};

void Register_viewer_panel();

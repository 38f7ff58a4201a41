#pragma once

#include <QString>
#include <QWidget>

#include "core/collections.h"
#include "shell/single_windows.h"
#include "shell/view.h"

class QCheckBox;
class QLabel;
class QPushButton;

// The places of the synchronisation window's rows in twips, apart from the window: a row that is not listed takes
// no room (its top is that of the row before).
struct Sync_list_layout {
    Collection_array<double> row_top{};  // 0: the template row under the headings
    double buttons_top = 0;              // at least 200 below the bottom of row 41
};
Sync_list_layout Sync_rows_layout(const Collection_array<bool>& listed, double label_height);

// The window "Synchronizing local database with foreign database": the foreign database, the collections to
// synchronise and the directions, kept per database in gen_params, and the run that synchronises them.
class f_sync : public QWidget, public View {
public:
    f_sync();
    QString window_name() const override { return Single_window_name(Single_kind::synchronisation); }
    bool Form_Load(QString* why) override;

    void Salva_posizione_non_tagmap_window();
    // The synchronisation run over the ticked collections with the chosen options.
    void Esegui();
    // True while Esegui runs; the window does not close meanwhile.
    bool running() const { return running_; }

    QLabel* lab_col_collection = nullptr;
    QLabel* lab_col_visible = nullptr;
    Collection_array<QLabel*> icona{};
    Collection_array<QLabel*> lab_collection{};
    Collection_array<QCheckBox*> check_included{};
    QLabel* lab_toolbar_icons = nullptr;
    QCheckBox* c_import = nullptr;
    QCheckBox* c_export = nullptr;
    QCheckBox* c_overwrite_local = nullptr;
    QCheckBox* c_overwrite_foreign = nullptr;
    QLabel* lab_foreign_database = nullptr;
    QLabel* lab_path_foreign_database = nullptr;
    QPushButton* b_change = nullptr;
    QPushButton* b_execute = nullptr;
    QPushButton* b_close = nullptr;

    QString foreign_database_path;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build_collection_list();
    void Save_sync_options();
    void Load_form_position();
    void Choose_foreign_database();
    void Show_foreign_path();

    bool running_ = false;
    bool unloaded_ = false;
};

// Makes f_sync the window of the general menu's synchronisation entry and installs the CSV commands of the general
// menu.
void Register_exchange_windows();

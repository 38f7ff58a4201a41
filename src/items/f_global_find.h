#pragma once

#include <QWidget>

#include "shell/single_windows.h"
#include "shell/view.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The global search: asks for one text and hands it to the table of all collections, which shows every item whose
// category, title or content holds it; then it closes. It exists once (Single_kind::global_find).
class f_global_find : public QWidget, public View {
    Q_OBJECT
public:
    explicit f_global_find(QWidget* parent = nullptr);

    QString window_name() const override { return Single_window_name(Single_kind::global_find); }
    bool Form_Load(QString* why) override;

    void Start_search();

    QLabel* lab_string = nullptr;
    QLineEdit* t_string = nullptr;
    QPushButton* b_start_search = nullptr;
    QPushButton* b_exit = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Load_form_position();
    void Save_form_position();

    bool searching_ = false;
};

void Register_global_find_window();

#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "platform/db_fwd.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The tips database's queries, apart from the window.
namespace tips {
// "select * from tips where tip_nr >= n ..." for a step of +1, "<= n ... DESC" otherwise; the Brindlecot edition
// leaves out the tips about the image viewer, improvement and mind management; with the random views switched off,
// the tips about them (random, improvement) are left out.
QString Tip_query(int step, int current, bool full_edition, bool mind_management = true);
// The text as the running edition shows it: the Brindlecot edition reads "B-RDC" for every "QVL" (exact case).
QString Text_for_edition(const QString& text, bool full_edition);
// The number a stored last_tip_nr stands for: a numeric text to the nearest whole number, anything else 0.
int Last_tip_number(const QString& stored);
}  // namespace tips

// The tip of the day: one tip at a time from the program folder's "lang.db", stepped forwards and backwards with
// wrap-around, with its help topic and the switch that shows the window at start.
class f_tip : public QWidget {
public:
    f_tip();
    ~f_tip() override;

    // Opens the tips database and shows the tip after the one shown last. False, after saying why once, when the
    // tips file is missing or damaged or holds no tip; the window must not open then.
    bool Load();

    void Show_tip(int step);
    // The public method of the window.
    QString text_with_brdc_replacing_QVL_if_needed(const QString& text) const;

    int current_tip() const { return current_; }

    QWidget* Picture2 = nullptr;
    QLabel* pic_icon = nullptr;
    QLabel* lab_did_you_know = nullptr;
    QLabel* lab_tip_title = nullptr;
    QPlainTextEdit* t_tip_content = nullptr;
    QPushButton* b_help_topic = nullptr;
    QPushButton* b_next = nullptr;
    QPushButton* b_previous = nullptr;
    QPushButton* b_close = nullptr;
    QCheckBox* c_show_on_startup = nullptr;
    QLabel* lab_tip_n_of_m = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Arrange();
    void t_tip_content_Change();

    std::unique_ptr<Database> tips_db_;
    int highest_ = 0;
    int lowest_ = 0;
    int current_ = 0;
    int help_context_ = 0;
    QString shown_text_;
    bool updating_ = false;
    bool closed_ = false;
};

// The tips file in the program folder.
QString Tips_file();
// Makes the window known to the general menu and the opening.
void Register_tip_window();

#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "shell/shell_state.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The dialog leaves its answer in GLB_password_entered (Opening_state).
inline const QString kChange_database = QStringLiteral("~change database~");
constexpr int kPassword_max_length = 9;

// The modal password question. A caller may retitle it and hide or disable b_change_db before exec().
class f_password : public QDialog {
public:
    explicit f_password(QWidget* parent = nullptr);

    QLabel* Label3;
    QLabel* lab_database;
    QLabel* Label1;
    QLineEdit* t_password;
    QPushButton* b_enter;
    QPushButton* b_change_db;
    QPushButton* b_cancel;
    QPushButton* Command1;

    void reject() override;

private:
    void t_password_Change();
};

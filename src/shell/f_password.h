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

    QLabel* Label3 = nullptr;
    QLabel* lab_database = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* t_password = nullptr;
    QPushButton* b_enter = nullptr;
    QPushButton* b_change_db = nullptr;
    QPushButton* b_cancel = nullptr;
    QPushButton* Command1 = nullptr;

    void reject() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void Arrange();

    void t_password_Change();
};

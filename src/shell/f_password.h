#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// The dialog's answer once it has closed: the trimmed password (maybe empty), kChange_database, or nullopt after
// Cancel. Outside the dialog it holds the password the open database was opened with; never log or store it.
extern std::optional<QString> GLB_password_entered;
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

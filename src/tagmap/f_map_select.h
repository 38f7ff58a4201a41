#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "shell/map_chooser.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

// "Select collection/category/item": the modal dialog in which the user names a collection, optionally a category
// and an item title, typed or picked from lookup lists. It answers with a map key or an item reference.
class f_select_map : public QDialog {
    Q_OBJECT
public:
    explicit f_select_map(const Map_choice_request& request, QWidget* parent = nullptr);

    // GLB_select_map_cancelled: Cancel, Esc, or any closing while the collection box is empty.
    bool cancelled() const { return cancelled_; }
    // GLB_colcat: the opener's proposal until OK builds the answer.
    const QString& colcat() const { return colcat_; }
    // The list last filled: "collections", "categories", "items" or "".
    const QString& list_mode() const { return list_mode_; }

    void Fill_list(const QString& what);
    void List1_Click();
    void b_select_Click();
    void b_cancel_Click();
    // Esc: hides a shown lookup list, else cancels.
    void reject() override;

    QLineEdit* t_collection = nullptr;
    QLineEdit* t_cat = nullptr;
    QLineEdit* t_item = nullptr;
    QLabel* lab_collection = nullptr;
    QLabel* lab_category = nullptr;
    QLabel* lab_item = nullptr;
    QToolButton* b_look_collections = nullptr;
    QToolButton* b_look_categories = nullptr;
    QToolButton* b_look_item = nullptr;
    QPushButton* b_select = nullptr;
    QPushButton* b_cancel = nullptr;
    QListWidget* List1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Load_form_position();
    void Unload();

    QString colcat_;
    QString list_mode_;
    bool cancelled_ = false;
    bool unloaded_ = false;
    bool closing_by_box_ = false;
};

// Shows the dialog modally: the chosen reference, "" when it was closed by its close box with only the opener's
// empty proposal, or nullopt when it was cancelled.
std::optional<QString> Show_select_map_dialog(const Map_choice_request& request);

#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include "items/tree_branches.h"
#include "shell/single_windows.h"
#include "shell/view.h"
#include "shell/view_requests.h"

class QAction;
class QFrame;
class QMenu;
class QPlainTextEdit;
class QSizeGrip;
class QTreeWidget;
class QTreeWidgetItem;

// What the tree's search remembers for the whole run of the program, also across closing and opening the window.
struct Tree_find_state {
    QString last_find_text;
    qint64 last_found_item_nr = 0;
};
extern Tree_find_state g_tree_find;
void Reset_tree_find_state();

// The tree: the visible collections as roots, their categories and their items as branches read when they are
// opened, and the content of the selected item beside them. It exists once (Single_kind::tree).
class f_tree : public QWidget, public View {
    Q_OBJECT
public:
    explicit f_tree(const Tree_request& request, QWidget* parent = nullptr);

    QString window_name() const override { return Single_window_name(Single_kind::tree); }
    bool Form_Load(QString* why) override;
    void form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) override;
    QString picture_folder() const override;
    qint64 Get_item_nr() override { return current_item_nr; }
    void Rinfresca() override;

    // The node with the key (any letter case); nullptr when there is none.
    QTreeWidgetItem* Node(const QString& key) const;
    static QString Key_of(const QTreeWidgetItem* node);

    void TreeView1_NodeClick(QTreeWidgetItem* node);
    void TreeView1_DblClick();
    // True when the window may go on: nothing to save, saved, the other text taken, saved as a new item when the
    // item was deleted elsewhere, or No to the question (the edit is then left to the caller, as before). False when
    // the edit must stay where it is: Cancel in the question about a change made elsewhere, No to saving the text of
    // an item deleted elsewhere as a new item, or a failed write.
    bool Save_current_item(bool ask);
    void Save_at_session_end() override;
    void Select_item(qint64 item_nr);
    void Delete_selected_branch();
    void Rename_selected_branch();
    void Create_sibling_of_selected_branch();
    void Find_tree_item();
    void Open_item_in_edit_window(bool sticky);
    void Load_form_position();
    void Salva_posizione_non_tagmap_window();
    void set_layout();

    QTreeWidget* TreeView1 = nullptr;
    // Made when an item is first selected (Box()).
    QPlainTextEdit* Edit_box = nullptr;
    QSizeGrip* pic_adjust = nullptr;
    // Built when it is first shown.
    QMenu* m_popup = nullptr;
    QAction* m_run_current_item = nullptr;
    QAction* m_sticky_note = nullptr;
    QAction* m_delete_selected_branch = nullptr;
    QAction* m_rename_selected_branch = nullptr;
    QAction* m_create_sibling_of_selected_branch = nullptr;
    QAction* m_zoom = nullptr;
    QAction* m_search = nullptr;
    QAction* m_table_view = nullptr;
    QAction* m_tagmap_view = nullptr;
    QAction* m_random_map = nullptr;
    QAction* m_random_item = nullptr;

    bool loading = false;
    int current_collection_idx = 0;
    qint64 current_item_nr = 0;
    QString current_cat;
    QString current_collection;
    QString current_map_key;
    bool content_changed = false;
    // The content the box was filled with, as stored: a row that no longer holds it was written elsewhere.
    QString read_content;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Build_roots();
    bool Expand_branch(QTreeWidgetItem* node);
    void TreeView1_Expand(QTreeWidgetItem* node);
    // Reads the branch of a node again: its children go, its rows are read anew.
    void Reload_branch(QTreeWidgetItem* node);
    // Opens the branch of a node that has not been read or has no children.
    void Open_branch(QTreeWidgetItem* node);
    void Follow_reference(const QString& reference);
    // A node of its own, not in the outline yet, showing the icon of collection icon (image's when -1); nullptr when
    // a node has the key already. The key is as the Tree_*_key functions give it, lower case.
    QTreeWidgetItem* New_node(const QString& key, const QString& text, int image, int icon = -1);
    void Attach_nodes(QTreeWidgetItem* parent, const QList<QTreeWidgetItem*>& nodes);
    // A node whose branch is not read yet shows an expander and has no children.
    static void Mark_unread(QTreeWidgetItem* node);
    static bool Is_unread(const QTreeWidgetItem* node);
    static void Mark_read(QTreeWidgetItem* node);
    void Remove_node(QTreeWidgetItem* node);
    // Makes the node the selected one without running the node-click handling.
    void Select_quietly(QTreeWidgetItem* node, bool scroll = true);
    void Fill_box(const QString& content);
    // The content box, made if it is not there yet.
    QPlainTextEdit* Box();
    // The box's text; empty while there is no box.
    QString Box_text() const;
    void Show_popup(const QPoint& global);
    void Focus_tree();
    // The edited text of an item deleted elsewhere, offered as a new item: true when it is one now, and the current
    // item. No keeps the text, still marked as changed.
    bool Save_as_new_item();
    // After a refused save: the node of the item being edited is the selected one again, its text in the box.
    void Keep_edited_node();

    Tree_request request_;
    // The current item's row as the node click read it: a text whose item went is offered as a new item of its place.
    Tree_item_row shown_row_;
    QFrame* box_stand_in_ = nullptr;
    QHash<QString, QTreeWidgetItem*> nodes_;
    bool quiet_selection_ = false;
    bool filling_ = false;
    bool loaded_ = false;
    bool closing_done_ = false;
};

void Register_tree_window();

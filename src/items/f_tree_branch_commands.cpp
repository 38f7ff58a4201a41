/*
 * Changes the database on behalf of the selected tree node and then brings the open tree into line
 * by hand, without reading it all again. Delete, rename and new sibling share one path: the node's
 * key gives its kind, collections are refused, a dialog asks, the row or category is written, the
 * node is patched and the change is announced to the other views. Find saves the pending edit
 * first, then searches and hands the hit to Select_item. The window or its nodes can go while a
 * dialog is open, so a QPointer is tested afterwards and nodes are looked up again by key.
 */
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSizeGrip>
#include <QTimer>
#include <QTreeWidget>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/help.h"
#include "core/items.h"
#include "core/links.h"
#include "core/maps.h"
#include "core/params.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "items/edit_content_box.h"
#include "items/edit_layout.h"
#include "items/edit_saving.h"
#include "items/f_tree.h"
#include "items/f_tree_shared.h"
#include "items/form_place.h"
#include "items/gone_item.h"
#include "items/tree_branches.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "shell/active_view.h"
#include "shell/hot_keys.h"
#include "shell/inactivity_lock.h"
#include "shell/mdi_geometry.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/tab_keys.h"
#include "shell/view_openers.h"
#include "shell/view_registry.h"

// The tree window's commands on the selected branch: delete, rename, a new sibling, find.

using namespace tree_window;

// Works for an item or a category. Both ways end by clicking whatever node the tree has made
// current after the removal, which loads the fields and the box for it.
void f_tree::Delete_selected_branch() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node) return;
    const Tree_node_kind kind = Tree_key_kind(Key_of(node));
    if (kind == Tree_node_kind::collection) {
        Msg_box("Collection cannot be deleted.");
        return;
    }
    // An item node whose row went elsewhere has nothing to delete.
    if (kind == Tree_node_kind::item && current_item_nr == 0) return;
    const QPointer<f_tree> self(this);
    try {
        Database& db = Open_database();
        if (kind == Tree_node_kind::item) {
            // The row is read afresh, so the question shows the stored title and not the node's
            // caption, and an item that is already gone ends the command here.
            const std::optional<Tree_item_row> row = Read_tree_item(db, current_item_nr);
            if (!row) return;
            if (Msg_box("Do you really want to delete item \"" + row->title + "\"?", kAsk) != Mb::yes) {
                if (self) Focus_tree();
                return;
            }
            // The window is tested first because it may have been closed while the question was
            // open. A delete that reports false leaves the tree as it is.
            if (!self || !Delete_tree_item(db, row->item_nr)) return;
            // The pointer from before the question may be stale by now, so the node is found again
            // by its item number.
            node = Node(Tree_item_key(row->item_nr));
            if (node) {
                QTreeWidgetItem* category = node->parent();
                // A category goes together with its last item: with one child the category node is
                // removed, with three only the item's node.
                Remove_node(category && category->childCount() == 1 ? category : node);
            }
        } else {
            QTreeWidgetItem* collection = node->parent();
            // This counts the nodes in the tree. The delete below makes its own check and can
            // still answer last_category.
            if (!collection || collection->childCount() == 1) {
                Msg_box("Last category of a collection cannot be deleted.");
                return;
            }
            // Key and category name are copied before the question, since the selection, and
            // current_cat with it, can change meanwhile.
            const QString key = Key_of(node);
            const QString cat = current_cat;
            if (Msg_box("Do you really want to delete category \"" + cat + "\"?", kAsk) != Mb::yes) return;
            if (!self) return;
            switch (Delete_tree_category(db, current_collection, cat)) {
                case Tree_write::last_category:
                    Msg_box("Last category of a collection cannot be deleted.");
                    return;
                case Tree_write::done:
                // A category that was already gone is treated like a deleted one: its node has to
                // leave the tree too.
                case Tree_write::gone:
                case Tree_write::duplicate:
                    break;
            }
            Remove_node(Node(key));
        }
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    // The edited text belonged to what was just deleted. The mark is cleared before the click so
    // that moving to the next node does not try to save it.
    content_changed = false;
    TreeView1_NodeClick(TreeView1->currentItem());
    if (!self) return;
    Announce_items_changed();
    if (self) Focus_tree();
}

// Renames the item's row or the category, then updates the node in place, so that the branch stays
// open and selected.
void f_tree::Rename_selected_branch() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node) return;
    const Tree_node_kind kind = Tree_key_kind(Key_of(node));
    if (kind == Tree_node_kind::collection) {
        Msg_box("Collection cannot be renamed.");
        Focus_tree();
        return;
    }
    if (kind == Tree_node_kind::item && current_item_nr == 0) return;
    const QPointer<f_tree> self(this);
    try {
        Database& db = Open_database();
        const qint64 nr = current_item_nr;
        // A category's name is taken from its node without the trailing tilde, an item's from the
        // database because its caption can hold more than the title.
        const QString old_name =
            kind == Tree_node_kind::item ? Get_item_title(nr) : Without_trailing_tilde(node->text(0));
        const QString answer = Ask_text("New name?", "Renaming element", old_name);
        if (!self) return;
        // An empty answer counts as cancel. The comparison ignores letter case, so "Work" to
        // "work" is taken as no change and nothing is written.
        if (answer.isEmpty() || answer.compare(old_name, Qt::CaseInsensitive) == 0) {
            Focus_tree();
            return;
        }
        if (kind == Tree_node_kind::item) {
            try {
                if (!Rename_tree_item(db, nr, answer)) return;
            } catch (const App_error& e) {
                // Only a duplicate name is answered here; other errors go on to the outer handler,
                // which shows them.
                if (!Is_duplicate_error(e)) throw;
                Msg_box(kDuplicate_name);
                return;
            }
            if (const std::optional<Tree_item_row> row = Read_tree_item(db, nr)) {
                // Keeps the remembered row in step with the new title, as it serves as the pattern
                // if the item is later deleted elsewhere and its text saved as new. The number is
                // compared because another item may have become current during the question.
                if (nr == current_item_nr) shown_row_ = *row;
                if (QTreeWidgetItem* n = Node(Tree_item_key(nr))) n->setText(0, Tree_item_caption(*row, Tag_of(n)));
            }
        } else {
            const QString old_key = Key_of(node);
            const QString new_key = Tree_colcat_key(current_collection, answer);
            // Catches a name already shown in the tree before anything is written; the database
            // call reports the duplicates the tree does not know of.
            if (Node(new_key) && Node(new_key) != node) {
                Msg_box(kDuplicate_name);
                return;
            }
            switch (Rename_tree_category(db, current_collection, current_cat, answer)) {
                case Tree_write::duplicate:
                    Msg_box(kDuplicate_name);
                    return;
                case Tree_write::gone:
                case Tree_write::last_category:
                    return;
                case Tree_write::done:
                    break;
            }
            node = Node(old_key);
            if (node) {
                // The key lives both in nodes_ and in the node's own data, and the two must change
                // together, or Node() would still find the category under its old name. The item
                // nodes below need no change, as their keys are made from the item number.
                nodes_.remove(old_key);
                node->setData(0, kKey_role, new_key);
                node->setText(0, answer);
                nodes_.insert(new_key, node);
                // The node shows the name as typed while current_cat holds it in lower case:
                // "Travel Notes" becomes "travel notes".
                if (node == TreeView1->currentItem()) current_cat = answer.toLower();
            }
        }
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    Announce_items_changed();
    if (self) Focus_tree();
}

// Adds an item or a category next to the selected one, under the same parent. The new node is
// attached but not selected.
void f_tree::Create_sibling_of_selected_branch() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node) return;
    const Tree_node_kind kind = Tree_key_kind(Key_of(node));
    if (kind == Tree_node_kind::collection) {
        Msg_box("Collection cannot be added.");
        Focus_tree();
        return;
    }
    if (kind == Tree_node_kind::item && current_item_nr == 0) return;
    QTreeWidgetItem* parent = node->parent();
    if (!parent) return;
    const QPointer<f_tree> self(this);
    // The parent is remembered by key, because its pointer may not outlive the question; it is
    // looked up again before anything is written.
    const QString parent_key = Key_of(parent);
    try {
        Database& db = Open_database();
        // Number, collection index and collection name are fixed before the question, so the
        // sibling belongs to the node the command was started on even if the selection moves.
        const qint64 nr = current_item_nr;
        const int idx = current_collection_idx;
        const QString collection = current_collection;
        const QString default_name =
            kind == Tree_node_kind::item ? Get_item_title(nr) : Without_trailing_tilde(node->text(0));
        const QString answer = Ask_text("Name of new sibling?", "Creating new sibling", default_name);
        if (!self || answer.isEmpty()) return;
        parent = Node(parent_key);
        if (!parent) return;
        if (kind == Tree_node_kind::item) {
            std::optional<qint64> new_nr;
            try {
                new_nr = Create_tree_sibling_item(db, nr, answer);
            } catch (const App_error& e) {
                if (!Is_duplicate_error(e)) throw;
                Msg_box(kDuplicate_name);
                return;
            }
            if (!new_nr) return;
            // New_node gives nullptr when the key is already in the tree, for instance after a
            // reload; then there is nothing to attach.
            if (QTreeWidgetItem* n =
                    New_node(Tree_item_key(*new_nr), Item_caption(answer, QString(), QVariant(), idx, false), idx,
                             Tree_item_image(answer, idx)))
                Attach_nodes(parent, {n});
        } else {
            const QString key = Tree_colcat_key(collection, answer);
            if (Node(key)) {
                Msg_box(kDuplicate_name);
                return;
            }
            if (Create_tree_category(db, collection, answer) == Tree_write::duplicate) {
                Msg_box(kDuplicate_name);
                return;
            }
            if (QTreeWidgetItem* n = New_node(key, answer, idx)) {
                // Gives the new category an expander, and its rows are read when it is first
                // opened.
                Mark_unread(n);
                Attach_nodes(parent, {n});
            }
        }
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    Announce_items_changed();
    if (self) Focus_tree();
}

void f_tree::Find_tree_item() {
    const QPointer<f_tree> self(this);
    // Saving comes before the search, as a hit moves the selection away from the edited item. When
    // the edit must stay where it is, no search is made.
    const bool settled = Save_current_item(true);
    if (!self || !settled) return;
    // No: the edit is let go; the item found does not ask about it again.
    content_changed = false;
    const QString text = Ask_text("String?", "Find tree item", g_tree_find.last_find_text);
    if (!self || text.isEmpty()) return;
    g_tree_find.last_find_text = text;
    // Only items the tree can show are found.
    QStringList shown;
    // A root's tag is its index in GLB_collection_name, so the roots present give the names of the
    // collections to search.
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
        shown << GLB_collection_name[Tag_of(TreeView1->topLevelItem(i))];
    std::optional<qint64> found;
    try {
        // The previous hit goes in with the text, so repeating a search can move on: after finding
        // item 12, the next call is given 12.
        found = Find_tree_item_nr(Open_database(), text, g_tree_find.last_found_item_nr, shown);
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    if (!found) {
        // Back to the starting value, so that the next search no longer depends on an earlier hit.
        g_tree_find.last_found_item_nr = 0;
        Msg_box("String not found");
        return;
    }
    g_tree_find.last_found_item_nr = *found;
    Select_item(*found);
}

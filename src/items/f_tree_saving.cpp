/*
 * Writes the text edited in the tree's box to its item, in two ways. Save_current_item works with
 * questions and can hand a deleted item to Save_as_new_item; Save_at_session_end asks nothing and
 * keeps a conflicting text as a separate item. Both give Save_tree_content the text last read,
 * read_content, and act on the kind of result it returns. After a successful write, read_content
 * and content_changed must be brought up to date together, since the next save starts from them.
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

// The tree window's saving of the content shown in its box.

using namespace tree_window;

// True lets the caller move on: nothing to save, text written, No answered, or the other text
// taken. False means the user cancelled, the write failed or the window went.
bool f_tree::Save_current_item(bool ask) {
    if (!content_changed) return true;
    // The question runs an event loop in which the window can be deleted; self then turns null and
    // no member may be touched.
    const QPointer<f_tree> self(this);
    try {
        // No: the user lets the edit go; the caller moves on.
        if (ask) {
            QString title = Get_item_title(current_item_nr);
            if (title.isEmpty()) title = shown_row_.title;
            // Enter keeps the text: Yes is the default.
            if (Msg_box("Do you want to save contents of item \"" + title + "\"?", Mb::yes_no | Mb::question) !=
                Mb::yes)
                return true;
            if (!self) return false;
        }
        Database& db = Open_database();
        using Kind = Tree_content_save::Kind;
        // Starting as gone covers item number 0: nothing is written for it, and the text goes on
        // to Save_as_new_item below.
        Tree_content_save saved{Kind::gone, {}};
        if (current_item_nr != 0) saved = Save_tree_content(db, current_item_nr, Box_text(), read_content);
        if (saved.kind == Kind::changed_elsewhere) {
            switch (
                Ask_conflict("The content of this item has been changed in another window since the tree showed "
                             "it.\r\n\r\nKeep mine: write the text of the tree over that change.\r\nTake "
                             "theirs: show the other text; the changes made here are dropped.\r\nCancel: go on "
                             "editing; nothing is written.",
                             "Tree view")) {
                case Conflict_choice::keep_mine:
                    // Without read_content there is no earlier text to compare with, so the other
                    // change is overwritten. The new result replaces the old one, so an item found
                    // gone by now still reaches the test below.
                    saved = Save_tree_content(db, current_item_nr, Box_text());
                    break;
                case Conflict_choice::take_theirs:
                    Fill_box(saved.theirs);
                    return true;
                case Conflict_choice::cancel:
                    return false;
            }
        }
        if (saved.kind == Kind::gone && !Save_as_new_item()) return false;
        // The text just written is what the next save compares with; the old value would make this
        // window's own write look like a change from elsewhere.
        read_content = Box_text();
        if (const std::optional<Tree_item_row> row = Read_tree_item(db, current_item_nr)) {
            shown_row_ = *row;
            if (QTreeWidgetItem* node = Node(Tree_item_key(current_item_nr)))
                node->setText(0, Tree_item_caption(*row, current_collection_idx));
        }
    } catch (const std::exception& e) {
        // The text stays in the box, still marked as changed.
        Show_error(e);
        return false;
    }
    // Cleared before the announcement, so that whatever reacts to it finds no unsaved edit here.
    content_changed = false;
    Announce_items_changed();
    if (self) setFocus();
    return true;
}

// No dialog is shown: an error goes to the trace, and content_changed is cleared only after the
// write has succeeded.
void f_tree::Save_at_session_end() {
    if (!loaded_ || closing_done_ || !content_changed || current_item_nr == 0) return;
    try {
        Database& db = Open_database();
        const QString text = Box_text();
        if (Save_tree_content(db, current_item_nr, text, read_content).kind != Tree_content_save::Kind::written) {
            // Deleted or changed elsewhere: the text becomes an item of its own, and the other text stays.
            const std::optional<Tree_item_row> stored = Read_tree_item(db, current_item_nr);
            const QTreeWidgetItem* node = Node(Tree_item_key(current_item_nr));
            // A stored row supplies its own collection, category and title. For a deleted item the
            // title comes from the node: "Notes~" gives "Notes", and without a node item 42 gets
            // the title "42".
            Edit_row row{stored ? stored->collection : current_collection,
                         stored ? stored->cat : current_cat,
                         QString(),
                         {stored ? stored->title
                          : node ? Without_trailing_tilde(node->text(0))
                                 : QString::number(current_item_nr),
                          text}};
            // The window now stands for the new item, so a later save does not touch the one
            // changed elsewhere.
            current_item_nr = Insert_edit_item_under_free_title(db, row);
        }
        read_content = text;
        content_changed = false;
    } catch (const std::exception& e) {
        Write_trace(QStringLiteral("f_tree::Save_at_session_end: ") + e.what());
    }
}

// On false the members still describe the deleted item, and the caller keeps the edit open.
bool f_tree::Save_as_new_item() {
    const QPointer<f_tree> self(this);
    // The node is still filed under the old number, which is needed after current_item_nr has been
    // overwritten.
    const qint64 gone = current_item_nr;
    Edit_row row{shown_row_.collection, shown_row_.cat, shown_row_.mark, {shown_row_.title, Box_text()}};
    const std::optional<qint64> made =
        Offer_texts_of_gone_item(this, shown_row_.title, row, "the text stays in the tree.");
    if (!self || !made) return false;
    current_item_nr = *made;
    shown_row_.item_nr = *made;
    // The node stays where it is and stands for the new item; the nodes other commands hold stay valid.
    if (QTreeWidgetItem* node = Node(Tree_item_key(gone))) {
        // The key in nodes_ and the one stored in the node must change together. If item 42
        // becomes 97, the same node pointer moves from the key of 42 to the key of 97.
        nodes_.remove(Tree_item_key(gone));
        const QString key = Tree_item_key(*made);
        node->setData(0, kKey_role, key);
        nodes_.insert(key, node);
    }
    return true;
}

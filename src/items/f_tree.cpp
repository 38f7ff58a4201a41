/*
 * Shows collections, their categories and their items as an outline that is read from the database
 * branch by branch, with the content of the selected item in a box beside it. Selecting, opening
 * and following a reference meet in TreeView1_NodeClick, which settles the edited text, reads the
 * node's children if they are due, sets the current item, category and collection, and fills the
 * box. Nodes are found again by key through nodes_, which has to stay in step with the outline.
 * The flags loading, filling_ and quiet_selection_ keep the window's own changes from being taken
 * for the user's.
 */
#include "items/f_tree.h"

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

// Kept outside the window, so it lasts when a tree window is destroyed and needs the reset below
// to start afresh.
Tree_find_state g_tree_find;
void Reset_tree_find_state() {
    g_tree_find = {};
}

using namespace tree_window;

namespace {
constexpr int kTree_picture = 63;

// The same prefix is handed to Store_form_place by Salva_posizione_non_tagmap_window; the two must
// agree for a stored place to be found.
QString Geometry_key(const char* name) {
    return Single_window_name(Single_kind::tree) + "_" + name;
}

// Gives an empty icon without an icon source or for a number outside 1 to kAll_collections - 1, so
// a node with an odd number is drawn without a picture.
QIcon Collection_icon(int collection) {
    const Icon_source* icons = Current_icon_source();
    if (!icons || collection < 1 || collection >= kAll_collections) return {};
    return Has_own_icon(collection) ? icons->own_icon(collection) : icons->picture(collection);
}

// A node of the outline. Its key and collection are plain members, and its icon is the shared one of its collection,
// looked up when it is drawn: a node holds no copies of its own.
class Tree_node : public QTreeWidgetItem {
public:
    // The tag is the collection the node belongs to, while the icon may be that of another number:
    // items bring their own image.
    Tree_node(const QString& key, const QString& text, int tag, int icon) : key_(key), tag_(tag), icon_(icon) {
        setText(0, text);
    }
    // Answers the key, tag and icon roles from the members; the text and everything else come from
    // the base class.
    QVariant data(int column, int role) const override {
        if (column == 0) {
            switch (role) {
                case kKey_role:
                    return key_;
                case kTag_role:
                    return tag_;
                case Qt::DecorationRole:
                    return Collection_icon(icon_);
                default:
                    break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }
    // Only the key can be changed later; tag and icon stay as constructed. A new key does not
    // reach nodes_, so whoever sets one has to move the entry there as well, or Node goes on
    // finding the old key.
    void setData(int column, int role, const QVariant& value) override {
        if (column == 0 && role == kKey_role) {
            // Returns before the base class is called, so no change signal goes out for a new key.
            key_ = value.toString();
            return;
        }
        QTreeWidgetItem::setData(column, role, value);
    }

private:
    QString key_;
    int tag_;
    int icon_;
};
}  // namespace

// Builds the outline, the grip and the menu entries without reading data. The outline's signals
// are connected at the end of Form_Load, so nothing here or during loading can set them off.
f_tree::f_tree(const Tree_request& request, QWidget* parent) : QWidget(parent), request_(request) {
    Answer_f1(this, help_topic::tree);
    setObjectName("f_tree");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Tree view");
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setIconSize(QSize(16, 16));
    TreeView1->setUniformRowHeights(true);
    // A double click runs the item through TreeView1_DblClick; opening the branch as well would
    // mix two actions.
    TreeView1->setExpandsOnDoubleClick(false);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The content box is made when an item is first selected; until then an empty frame holds its place.
    box_stand_in_ = new QFrame(this);
    // Drawn like a sunken text field, so that the window looks the same before and after the real
    // box takes its place.
    box_stand_in_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    box_stand_in_->setBackgroundRole(QPalette::Base);
    box_stand_in_->setAutoFillBackground(true);
    pic_adjust = new QSizeGrip(this);
    pic_adjust->resize(12, 12);

    // The popup itself is built the first time it is asked for; its entries exist from the start.
    const auto add = [this](const char* name, const QString& caption, auto handler) {
        // The window owns each entry, so entries can be shown, hidden and disabled by
        // TreeView1_NodeClick before a popup exists.
        auto* a = new QAction(caption, this);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    m_run_current_item = add("m_run_current_item", "Run current item (double click)", [this] { TreeView1_DblClick(); });
    m_sticky_note = add("m_sticky_note", "Sticky note of current item", [this] { Open_item_in_edit_window(true); });
    m_delete_selected_branch = add("m_delete_selected_branch", "Delete selected branch (DEL)", [this] {
        const QPointer<f_tree> self(this);
        // Handles waiting events before the deletion starts. One of them may close and destroy the
        // window, hence the pointer checked afterwards.
        QCoreApplication::processEvents();
        if (self) Delete_selected_branch();
    });
    m_rename_selected_branch =
        add("m_rename_selected_branch", "Rename selected branch (F2)", [this] { Rename_selected_branch(); });
    m_create_sibling_of_selected_branch =
        add("m_create_sibling_of_selected_branch", "Create sibling of selected branch (INS)",
            [this] { Create_sibling_of_selected_branch(); });
    m_zoom = add("m_zoom", "Edit/Print content of current item (F10)", [this] { Open_item_in_edit_window(false); });
    m_search = add("m_search", "Search branch (F3)", [this] { Find_tree_item(); });
    m_table_view = add("m_table_view", "Table view of current node  (SPACE)", [] { Open_table_view(); });
    m_tagmap_view = add("m_tagmap_view", "Tag map view of current node", [] { Open_tag_map_view(); });
    m_random_map = add("m_random_map", "Random map of current node", [] { Open_random_map_view(); });
    m_random_item = add("m_random_item", "Random item view of current node", [] { Open_random_item_view(); });

    // The window sees every key before the control with the focus.
    for (QWidget* w : std::initializer_list<QWidget*>{this, TreeView1}) w->installEventFilter(this);
}

// Makes the box on first use and returns the same one from then on. It starts read-only;
// TreeView1_NodeClick opens it for editing once an item is current.
QPlainTextEdit* f_tree::Box() {
    if (Edit_box) return Edit_box;
    Edit_box = new QPlainTextEdit(this);
    Edit_box->setObjectName("Edit_box");
    Make_content_box(Edit_box);
    Tab_moves_focus(Edit_box);
    Edit_box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Edit_box->setReadOnly(true);
    Edit_box->installEventFilter(this);
    // Changes made while loading or by Fill_box are not edits. Without this test every selected
    // item would count as changed and bring up the question about saving.
    connect(Edit_box, &QPlainTextEdit::textChanged, this, [this] {
        if (loading || filling_) return;
        content_changed = true;
        Record_user_activity();
    });
    delete box_stand_in_;
    box_stand_in_ = nullptr;
    set_layout();
    // Made after the window was shown, it shows itself; otherwise it shows with the window.
    if (isVisible()) Edit_box->show();
    return Edit_box;
}

// Without a box the text is empty, so callers need not make one just to look.
QString f_tree::Box_text() const {
    return Edit_box ? Content_box_text(Edit_box) : QString();
}

// While loading is set, expanding, refreshing, resizing and text changes have no effect, and the
// steps here call what they need directly. Every way out has to clear it again. Only a complete
// load sets loaded_; after a failure it stays false and is passed on as such when the window
// closes.
bool f_tree::Form_Load(QString*) {
    loading = true;
    const Hourglass_scope busy;
    current_cat.clear();
    current_map_key.clear();
    current_collection.clear();
    current_item_nr = 0;
    current_collection_idx = 0;
    content_changed = false;
    if (const Icon_source* icons = Current_icon_source()) setWindowIcon(icons->picture(kTree_picture));
    m_random_map->setVisible(GLB_mind_management);
    m_random_item->setVisible(GLB_mind_management);
    Load_form_position();
    Fit_window_in_mdiform(this);
    set_layout();
    try {
        Build_roots();
    } catch (const std::exception& e) {
        Show_error(e);
        loading = false;
        return false;
    }
    const QString colcat = request_.colcat;
    // A request for no map, or for the name that stands for all collections, leaves just the
    // closed roots.
    if (!colcat.isEmpty() && colcat.compare(GLB_collection_name[kAll_collections], Qt::CaseInsensitive) != 0) {
        QTreeWidgetItem* target = nullptr;
        // A colon marks a collection with a category: "Notes: Ideas" asks for the category Ideas
        // in the collection Notes. The root has to be opened first, since the category's node does
        // not exist before that.
        if (colcat.contains(':')) {
            // Opening a branch makes its node the current one: keep the map's parts apart.
            const QString collection = Collection_of_map(colcat);
            const QString cat = Cat_of_map(colcat);
            current_collection = collection;
            current_cat = cat;
            if (QTreeWidgetItem* root = Node(Tree_collection_key(collection))) {
                Open_branch(root);
                target = Node(Tree_colcat_key(collection, cat));
                if (target) Open_branch(target);
            }
        } else {
            current_collection = colcat;
            current_cat.clear();
            target = Node(Tree_collection_key(colcat));
            if (target) Open_branch(target);
        }
        // A map without a node (a hidden collection, a category without rows) positions nothing.
        if (target) {
            // The signals are not connected yet, so the click is made by hand after the selection.
            Select_quietly(target);
            TreeView1_NodeClick(target);
        }
    }
    Adapt_mdiform_to_child(this);
    Fill_box(QString());
    if (request_.start_item != 0) Select_item(request_.start_item);
    // The request is used up, so the start item is not selected a second time.
    request_.start_item = 0;
    content_changed = false;
    loading = false;

    // Connected last, after loading is cleared. A selection made by the code itself is left out
    // through quiet_selection_, because those callers decide on their own whether a click follows.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        if (!quiet_selection_ && node) TreeView1_NodeClick(node);
    });
    connect(TreeView1, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { TreeView1_Expand(node); });
    // A click on a collection or category not read yet reads it and opens it, as its expander does; the keys only
    // select, so that the arrows go from node to node.
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        // Expanding sets off TreeView1_Expand, which does the reading. The test for the current
        // node matters after Cancel: Keep_edited_node has then put the selection back on the
        // edited item, and the row clicked must not open.
        if (node && node == TreeView1->currentItem() && Is_unread(node)) node->setExpanded(true);
    });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { TreeView1_DblClick(); });
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { Show_popup(TreeView1->viewport()->mapToGlobal(at)); });
    loaded_ = true;
    // Waits for the event loop, so that the focus is set after the steps that are still opening
    // the window. The pointer covers an outline destroyed by then.
    QTimer::singleShot(0, TreeView1, [tree = QPointer<QTreeWidget>(TreeView1)] {
        if (tree) tree->setFocus();
    });
    return true;
}

// Makes a root for each collection that is visible, enabled and allowed by the mind-management
// setting. Others get no node, which is why look-ups by collection elsewhere have to allow for
// null.
void f_tree::Build_roots() {
    std::vector<int> shown;
    QStringList names;
    for (int c = 1; c < kAll_collections; ++c) {
        if (!GLB_collection_visible[c] || !GLB_collection_enabled[c]) continue;
        // The random views' collections come with the mind-management functions, as in the menus.
        if (GLB_collection_mind_mgt[c] && !GLB_mind_management) continue;
        shown.push_back(c);
        names << GLB_collection_name[c];
    }
    // One call answers for the whole list. The lists shown, names and any run in parallel: any[i]
    // belongs to names[i] and to the collection number shown[i].
    const std::vector<bool> any = Tree_collections_with_items(Open_database(), names);
    QList<QTreeWidgetItem*> roots;
    for (size_t i = 0; i < shown.size(); ++i) {
        QTreeWidgetItem* root = New_node(Tree_collection_key(names[qsizetype(i)]), names[qsizetype(i)], shown[i]);
        if (!root) continue;
        // Only a collection that has items gets an expander, and its categories are still not
        // read.
        if (any[i]) Mark_unread(root);
        roots << root;
    }
    Attach_nodes(nullptr, roots);
    Record_view_activation(this);
    // Gives form_attributes a valid collection until a node is clicked.
    current_collection_idx = 1;
}

// Looks up in lower case, so "ABC" and "abc" find the same node. New_node stores the key as it is
// given, so keys have to be in lower case when nodes are made.
QTreeWidgetItem* f_tree::Node(const QString& key) const {
    return nodes_.value(key.toLower(), nullptr);
}

QString f_tree::Key_of(const QTreeWidgetItem* node) {
    return node ? node->data(0, kKey_role).toString() : QString();
}

// Returns null when the key is taken, and the caller then adds nothing. A new node is in nodes_ at
// once but hangs nowhere until Attach_nodes puts it into the outline. A negative icon means the
// picture of the tag: tag 5 with icon -1 shows picture 5, with icon 8 picture 8.
QTreeWidgetItem* f_tree::New_node(const QString& key, const QString& text, int image, int icon) {
    // One look-up for both the check and the insertion: a long category makes thousands of nodes at once.
    QTreeWidgetItem*& slot = nodes_[key];
    if (slot) return nullptr;
    slot = new Tree_node(key, text, image, icon < 0 ? image : icon);
    return slot;
}

// A null parent adds the nodes as roots. The list may be empty, as when each key was taken
// already.
void f_tree::Attach_nodes(QTreeWidgetItem* parent, const QList<QTreeWidgetItem*>& nodes) {
    if (nodes.isEmpty()) return;
    // One insertion for the whole list: the outline lays itself out once, not once a node.
    const bool updates = TreeView1->updatesEnabled();
    TreeView1->setUpdatesEnabled(false);
    if (parent) {
        parent->addChildren(nodes);
    } else {
        TreeView1->addTopLevelItems(nodes);
    }
    // Restores the former state instead of simply switching on, in case updates were already off
    // when this was called.
    TreeView1->setUpdatesEnabled(updates);
}

void f_tree::Mark_unread(QTreeWidgetItem* node) {
    // The expander shows with no child node behind it; opening it reads the branch.
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

// Tells a branch not read yet from one that was read and found empty: both have no children, but
// only the first is forced to show an expander.
bool f_tree::Is_unread(const QTreeWidgetItem* node) {
    return node && node->childCount() == 0 && node->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

// Has to come before a read, since Expand_branch turns away nodes that still count as unread.
void f_tree::Mark_read(QTreeWidgetItem* node) {
    if (node) node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Takes the node and everything below it out of nodes_ first, then deletes it. An entry left
// behind would point to a destroyed node that Node could hand out later.
void f_tree::Remove_node(QTreeWidgetItem* node) {
    if (!node) return;
    const bool was_quiet = quiet_selection_;
    // Deleting the current node moves the selection, which would otherwise run a click in the
    // middle of the removal. The earlier value is restored at the end, so quiet calls can be
    // nested.
    quiet_selection_ = true;
    std::vector<QTreeWidgetItem*> stack{node};
    while (!stack.empty()) {
        QTreeWidgetItem* n = stack.back();
        stack.pop_back();
        const QString k = Key_of(n);
        // The entry may belong to a different node with the same key; only this node's own entry
        // is removed.
        if (nodes_.value(k) == n) nodes_.remove(k);
        for (int i = 0; i < n->childCount(); ++i) stack.push_back(n->child(i));
    }
    // Deletes the children along with the node, so the stack was needed only for the index.
    delete node;
    quiet_selection_ = was_quiet;
}

// Moves the selection without a click: the current item and the box stay as they are until the
// caller runs TreeView1_NodeClick. Null clears the selection.
void f_tree::Select_quietly(QTreeWidgetItem* node, bool scroll) {
    const bool was_quiet = quiet_selection_;
    quiet_selection_ = true;
    TreeView1->setCurrentItem(node);
    if (node && scroll) TreeView1->scrollToItem(node);
    quiet_selection_ = was_quiet;
}

// Makes sure the children are read, and needs a node that is not null. A branch that has children
// is left alone, so the current item does not change for it. One without children goes through a
// click, which settles the edited text, makes the node current and queries the database, even if
// it was found empty before.
void f_tree::Open_branch(QTreeWidgetItem* node) {
    Mark_read(node);
    if (node->childCount() == 0) TreeView1_NodeClick(node);
}

// Reads the children of a collection or category that is marked as read but has none, and returns
// true once the node was expanded. Items have no children, and an empty result or a failure leaves
// the node closed. Expanding at the end does not come back here, because TreeView1_Expand ignores
// a node that is no longer unread.
bool f_tree::Expand_branch(QTreeWidgetItem* node) {
    // A branch not opened yet is read when it opens, not when its node is only selected.
    if (!node || node->childCount() > 0 || Is_unread(node)) return false;
    const int idx = Tag_of(node);
    const QString key = Key_of(node);
    try {
        Database& db = Open_database();
        switch (Tree_key_kind(key)) {
            case Tree_node_kind::collection: {
                const QString collection = Tree_key_collection(key);
                const QStringList cats = Read_tree_categories(db, collection);
                if (cats.isEmpty()) return false;
                // The keys come in the order of the categories, so keys[i] belongs to cats[i].
                const QStringList keys = Tree_colcat_keys(collection, cats);
                QList<QTreeWidgetItem*> added;
                added.reserve(cats.size());
                for (qsizetype i = 0; i < cats.size(); ++i) {
                    // A category met twice (letter case) is listed once.
                    if (QTreeWidgetItem* n = New_node(keys[i], cats[i], idx)) {
                        Mark_unread(n);
                        added << n;
                    }
                }
                Attach_nodes(node, added);
                break;
            }
            case Tree_node_kind::category: {
                QString collection, cat;
                Split_tree_colcat_key(key, collection, cat);
                const std::vector<Tree_item_node> items = Read_tree_items(db, collection, cat, idx);
                if (items.empty()) return false;
                QList<QTreeWidgetItem*> added;
                added.reserve(qsizetype(items.size()));
                // Makes room for the whole category at once, so that nodes_ does not grow step by
                // step while thousands of items are entered.
                nodes_.reserve(nodes_.size() + qsizetype(items.size()));
                for (const Tree_item_node& item : items) {
                    const QString k = Tree_item_key(item.item_nr);
                    // The node's tag is the collection, its icon the item's own image.
                    if (QTreeWidgetItem* n = New_node(k, item.caption, idx, item.image)) {
                        added << n;
                    } else {
                        // A key may stand only once in the whole tree, not once in each category,
                        // so an item already listed under another category is reported here and
                        // not added.
                        Msg_box("Duplicated item found: " + k);
                    }
                }
                Attach_nodes(node, added);
                break;
            }
            case Tree_node_kind::item:
            case Tree_node_kind::other:
                return false;
        }
    } catch (const std::exception& e) {
        // The nodes added so far stay; the branch is not opened.
        Show_error(e);
        return false;
    }
    node->setExpanded(true);
    return true;
}

// Removes the children from the last to the first. Expand_branch works only on a node that is
// childless and marked as read, so both steps before it are needed.
void f_tree::Reload_branch(QTreeWidgetItem* node) {
    while (node->childCount() > 0) Remove_node(node->child(node->childCount() - 1));
    Mark_read(node);
    Expand_branch(node);
}

// Comes from the expander or from a click on an unread node. Marking the node as read first lets
// the click below read its children, and the quiet selection keeps that click from running twice.
void f_tree::TreeView1_Expand(QTreeWidgetItem* node) {
    if (loading || !Is_unread(node)) return;
    Mark_read(node);
    // The node opened becomes the current one, so that the commands act on what the user sees selected; it is in
    // sight already.
    Select_quietly(node, false);
    TreeView1_NodeClick(node);
}

void f_tree::Fill_box(const QString& content) {
    read_content = content;
    // Covers the text change below, so that it is not recorded as an edit. An item with empty
    // content passes without a box here; TreeView1_NodeClick makes one for it when it sets the
    // read-only state.
    filling_ = true;
    // An empty content needs no box yet.
    if (Edit_box || !content.isEmpty()) {
        QPlainTextEdit* box = Box();
        if (Content_box_text(box) != content) Set_content_box_text(box, content);
    }
    filling_ = false;
    // The box now shows what is stored. Text edited before must have been settled by the caller,
    // since this drops the sign that it was changed.
    content_changed = false;
}

// Brings the window in line with a node. The edited text is settled first, while the current item
// is still the one it belongs to. The current state is then cleared and set again only as far as
// the node supports it, so after a failed read no item is current and the box is empty and
// read-only.
void f_tree::TreeView1_NodeClick(QTreeWidgetItem* node) {
    const QPointer<f_tree> self(this);
    // May put up a question, during which the window can be closed and destroyed; members may be
    // touched only after the check that follows.
    const bool settled = Save_current_item(true);
    if (!self) return;
    if (!settled) {
        // The user wants to go on editing, so the selection returns to the item whose text is
        // still in the box.
        Keep_edited_node();
        return;
    }
    if (!node) {
        // Nothing selected: nothing is current.
        current_item_nr = 0;
        current_cat.clear();
        Fill_box(QString());
        if (Edit_box) Edit_box->setReadOnly(true);
        return;
    }
    const QString key = Key_of(node);
    Record_user_activity();
    // Does nothing for an unread branch: moving over it with the arrow keys reads no children.
    Expand_branch(node);
    current_item_nr = 0;
    current_cat.clear();
    Record_view_activation(this);
    // The tag is a collection number for all nodes, items included. A number outside 1 to
    // kCollection_count gives an empty name instead of an access beyond the table.
    current_collection_idx = Tag_of(node);
    current_collection = current_collection_idx >= 1 && current_collection_idx <= kCollection_count
                             ? GLB_collection_name[current_collection_idx]
                             : QString();
    m_sticky_note->setVisible(false);
    std::optional<Tree_item_row> row;
    switch (Tree_key_kind(key)) {
        case Tree_node_kind::category: {
            QString collection;
            // Writes the category straight into current_cat; the collection's name was already set
            // from the tag.
            Split_tree_colcat_key(key, collection, current_cat);
            break;
        }
        case Tree_node_kind::item: {
            m_sticky_note->setVisible(true);
            const std::optional<qint64> nr = Tree_key_item_nr(key);
            if (!nr) {
                Fill_box(QString());
                Msg_box("Invalid branch key");
                return;
            }
            try {
                row = Read_tree_item(Open_database(), *nr);
            } catch (const std::exception& e) {
                Show_error(e);
            }
            // Without a row, because the item is gone or the read failed, the number stays 0 and
            // no item can be edited, saved or opened.
            if (row) {
                current_item_nr = row->item_nr;
                current_cat = row->cat;
                shown_row_ = *row;
            }
            if (TreeView1->isVisible()) TreeView1->setFocus();
            break;
        }
        default:
            break;
    }
    // Filling the box is no edit; a box that already shows the stored text keeps its caret.
    Fill_box(row ? row->content : QString());
    // A collection node has no category, so renaming, deleting and adding a sibling are disabled
    // for it.
    const bool has_cat = !current_cat.isEmpty();
    m_rename_selected_branch->setEnabled(has_cat);
    m_delete_selected_branch->setEnabled(has_cat);
    m_create_sibling_of_selected_branch->setEnabled(has_cat);
    // Hidden first and shown again below only when the item proves to be runnable.
    m_run_current_item->setVisible(false);
    // Only an item's content can be edited and saved.
    if (Edit_box || current_item_nr != 0) Box()->setReadOnly(current_item_nr == 0);
    if (row) {
        try {
            // The caption is made anew from the row just read, so a title changed elsewhere
            // appears in the outline on selection.
            node->setText(0, Tree_item_caption(*row, current_collection_idx));
            m_run_current_item->setVisible(Item_is_runnable(row->title, Box_text()));
        } catch (const std::exception&) {
            // The caption and the run entry are a courtesy: the node stays as it was.
        }
    }
}

// Settles the edited text, then tries three things in turn: a reference in the title, a reference
// at the start of the box, and at last running the stored content as a link. Nodes other than
// items do nothing.
void f_tree::TreeView1_DblClick() {
    const QPointer<f_tree> self(this);
    const bool settled = Save_current_item(true);
    if (!self || !settled) return;
    const QString key = Key_of(TreeView1->currentItem());
    if (Tree_key_kind(key) != Tree_node_kind::item) return;
    const std::optional<qint64> nr = Tree_key_item_nr(key);
    if (!nr) {
        Msg_box("Invalid branch key");
        return;
    }
    try {
        const QString title = Get_item_title(*nr);
        if (title.startsWith(kReference_prefix)) {
            // The first two characters are the mark; the rest names the map. A reference in the
            // title ends the method even when its map does not exist.
            const QString reference = title.mid(2);
            if (Map_exists(reference, true)) Follow_reference(reference);
            return;
        }
        const QString box = Box_text();
        if (box.startsWith(kReference_prefix)) {
            // Line ends behind the reference are cut off, since they would become part of the
            // name: "Notes: Ideas" followed by two CR LF is looked up as "Notes: Ideas". If the
            // map does not exist, the text goes on to be run as a link.
            QString reference = box.mid(2);
            while (reference.endsWith(QLatin1String("\r\n"))) reference.chop(2);
            if (Map_exists(reference, true)) {
                Follow_reference(reference);
                return;
            }
        }
        if (*nr != 0) Execute_link(Get_item_content(*nr), false);
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

// Leads to a category, or to an item when the reference names a title. Each level is opened before
// its children are looked up, because their nodes do not exist earlier. If any step finds no node,
// the selection is not moved to a target.
void f_tree::Follow_reference(const QString& reference) {
    QTreeWidgetItem* root = Node(Tree_collection_key(Collection_of_map(reference)));
    // A reference to a map the tree does not show leads nowhere.
    if (!root) return;
    Open_branch(root);
    QTreeWidgetItem* target = nullptr;
    if (Ref_item_title(reference).isEmpty()) {
        target = Node(Tree_colcat_key(Collection_of_map(reference), Cat_of_map(reference)));
    } else {
        // The map part gives the category to open, and the whole reference then gives the item's
        // number for its key.
        QString item_part;
        const QString map = Split_map_reference(reference, item_part);
        QTreeWidgetItem* category = Node(Tree_colcat_key(Collection_of_map(map), Cat_of_map(map)));
        if (!category) return;
        Open_branch(category);
        target = Node(Tree_item_key(Item_nr_from_ref(reference)));
    }
    if (!target) return;
    Select_quietly(target);
    TreeView1_NodeClick(target);
}

// Finds the item's place from its row and opens the way to it from the root down. A missing row, a
// failed read or a collection not shown ends the search without selecting the item.
void f_tree::Select_item(qint64 item_nr) {
    // The text being edited is settled once, before any branch opens: Cancel keeps it and the selection; No lets it
    // go, so that the nodes passed on the way do not ask again.
    if (content_changed) {
        const QPointer<f_tree> self(this);
        const bool settled = Save_current_item(true);
        if (!self || !settled) return;
        content_changed = false;
    }
    std::optional<Tree_item_row> row;
    try {
        row = Read_tree_item(Open_database(), item_nr);
    } catch (const std::exception& e) {
        Show_error(e);
    }
    if (!row) return;
    current_map_key = row->collection + ": " + row->cat;
    QTreeWidgetItem* root = Node(Tree_collection_key(row->collection));
    if (!root) return;
    Open_branch(root);
    QTreeWidgetItem* category = Node(Tree_colcat_key(row->collection, row->cat));
    if (!category) {
        // The category came after the branch was read: read it again.
        Reload_branch(root);
        category = Node(Tree_colcat_key(row->collection, row->cat));
        if (!category) return;
    }
    Open_branch(category);
    QTreeWidgetItem* item = Node(Tree_item_key(item_nr));
    // The category may have been read before the item came into it, or the item's node may hang
    // elsewhere; in both cases the category's children are read again.
    if (!item || item->parent() != category) {
        Reload_branch(category);
        item = Node(Tree_item_key(item_nr));
        if (!item) return;
    }
    // The node click makes it the current item, once the text of the one before is settled.
    Select_quietly(item);
    TreeView1_NodeClick(item);
}

void f_tree::Open_item_in_edit_window(bool sticky) {
    if (current_item_nr == 0) return;
    // The editor reads the stored row: the text edited here is settled first. Cancel, or No to keeping the text of an
    // item deleted elsewhere, leaves it here and opens nothing; No to saving lets it go, so that both windows show
    // the stored text.
    const QPointer<f_tree> self(this);
    const bool settled = Save_current_item(true);
    if (!self || !settled) return;
    // Still set after a settled save, this means the user let the text go. It is cleared before
    // the click, which would otherwise ask about the same text again, and the click reloads the
    // stored content.
    if (content_changed) {
        content_changed = false;
        TreeView1_NodeClick(TreeView1->currentItem());
        // The click may have found the row gone, which sets the number to 0; there is then nothing
        // to open.
        if (!self || current_item_nr == 0) return;
    }
    Open_item_editor(current_item_nr, sticky);
}

// Describes the current node to the caller. The number is 0 on a collection or category, the
// category is empty on a collection, and no SQL is ever given.
void f_tree::form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) {
    item_nr = current_item_nr;
    sql.clear();
    collection_idx = current_collection_idx;
    cat = current_cat;
}

// Takes everything after the seven characters of "PICDIR=" as the folder: "PICDIR=C:/Photos" gives
// "C:/Photos". The case of the prefix does not matter, and a path that does not exist gives an
// empty string.
QString f_tree::picture_folder() const {
    const QString box = Box_text();
    if (!box.startsWith(QLatin1String("PICDIR="), Qt::CaseInsensitive)) return QString();
    const QString folder = box.mid(7);
    return Path_exist(folder + "/") ? folder : QString();
}

// Repeats the click on the current node, which settles the edited text and reads the item's row
// again. Before the load is complete there is nothing to refresh.
void f_tree::Rinfresca() {
    if (loading || !loaded_) return;
    TreeView1_NodeClick(TreeView1->currentItem());
}

// Visibility and state of the entries come from the last TreeView1_NodeClick. Nothing touches the
// window after exec, since the chosen command may have closed it.
void f_tree::Show_popup(const QPoint& global) {
    if (!m_popup) {
        m_popup = new QMenu("popup", this);
        m_popup->addActions({m_run_current_item, m_sticky_note, m_delete_selected_branch, m_rename_selected_branch,
                             m_create_sibling_of_selected_branch, m_zoom, m_search, m_table_view, m_tagmap_view,
                             m_random_map, m_random_item});
    }
    m_popup->exec(global);
}

// Puts the selection back on the item whose text is still being edited, without a click, which
// would ask again.
void f_tree::Keep_edited_node() {
    QTreeWidgetItem* node = current_item_nr != 0 ? Node(Tree_item_key(current_item_nr)) : nullptr;
    if (!node) return;
    Select_quietly(node);
    // A mouse press goes on selecting the row it fell on once the question has gone: select again afterwards.
    QTimer::singleShot(0, this, [self = QPointer<f_tree>(this), key = Key_of(node)] {
        // Looks the node up again by its key, because both the window and the node may be gone
        // when the timer fires.
        if (QTreeWidgetItem* n = self ? self->Node(key) : nullptr) self->Select_quietly(n, false);
    });
}

void f_tree::Focus_tree() {
    setFocus();
    TreeView1->setFocus();
}

// A failed read is shown and the default place is used. Sizing the window here does not lay out
// the controls, because resizeEvent waits while loading is set; Form_Load calls set_layout itself
// afterwards.
void f_tree::Load_form_position() {
    Stored_place stored;
    try {
        stored = Read_stored_place([](const char* name) { return Get_gen_param(Geometry_key(name)); });
    } catch (const std::exception& e) {
        Show_error(e);
    }
    const QRectF place = Edit_opening_place(false, stored, Screen_width_twips(this), Screen_height_twips(this), 0);
    Resize_form(this, place.width(), place.height());
    Move_form(this, place.left(), place.top());
    Fit_tree_window(this);
}

void f_tree::Salva_posizione_non_tagmap_window() {
    Store_form_place(this, Single_window_name(Single_kind::tree) + "_");
}

void f_tree::set_layout() {
    const Tree_layout l = Tree_layout_of(Form_width(this), Form_height(this), Px_to_twips(width()),
                                         Px_to_twips(height()), GLB_extra_width, GLB_extra_height,
                                         Px_to_twips(pic_adjust->width()), Px_to_twips(pic_adjust->height()));
    TreeView1->setGeometry(Twips_rect_to_px({l.outline_left, l.outline_top, l.outline_width, l.outline_height}));
    const QRect box = Twips_rect_to_px({l.box_left, l.outline_top, l.box_width, l.outline_height});
    if (box_stand_in_) box_stand_in_->setGeometry(box);
    if (Edit_box) {
        Edit_box->setGeometry(box);
        QFont font = Edit_box->font();
        // Set only when it differs, as a new font makes the box lay out its text again; a size of
        // 0 or less leaves the font alone.
        if (GLB_font_size > 0 && font.pointSizeF() != GLB_font_size) {
            font.setPointSizeF(GLB_font_size);
            Edit_box->setFont(font);
        }
    }
    pic_adjust->move(Twips_to_px(l.grip_left), Twips_to_px(l.grip_top));
    pic_adjust->raise();
    pic_adjust->show();
}

void f_tree::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // While loading, the layout is done once by Form_Load; a minimized window has no useful size
    // to lay out.
    if (!loading && !isMinimized()) set_layout();
}

// True ends the key here, false lets the control handle it. The plain keys below need to come
// without modifiers, the keypad flag aside; other combinations go on to the global keys.
bool f_tree::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
    // Space and Insert act in the outline only: typed into the content box they are text, and a key the box leaves
    // reaches the window afterwards.
    const bool in_box = watched != TreeView1;
    if (plain) {
        switch (key->key()) {
            case Qt::Key_Menu:
                Show_popup(QCursor::pos());
                return true;
            case Qt::Key_Escape:
                close();
                return true;
            case Qt::Key_Space:
                // Typed into the content box, a blank is a blank.
                if (in_box) return false;
                Open_table_view();
                return true;
            case Qt::Key_F2:
                Rename_selected_branch();
                return true;
            case Qt::Key_F3:
                Find_tree_item();
                return true;
            case Qt::Key_F10:
                Open_item_in_edit_window(false);
                return true;
            case Qt::Key_Insert:
                if (in_box) return false;
                Create_sibling_of_selected_branch();
                return true;
            case Qt::Key_F12:
                // Passes false, unlike the calls made when leaving an item.
                Save_current_item(false);
                return true;
            case Qt::Key_Delete:
                // In the box the key has to delete text, so a branch is deleted only when the
                // outline itself has the key.
                if (watched != TreeView1) return false;
                Delete_selected_branch();
                return true;
            default:
                break;
        }
    }
    return Global_hot_keys(key);
}

// The text is offered for saving first, with the same call that selecting another node makes.
void f_tree::closeEvent(QCloseEvent* event) {
    Close_after_saving(this, event, loaded_, closing_done_, [this] { return Save_current_item(true); });
}

// Each request makes a window of its own, which keeps a copy of the request: Form_Load clears the
// start item in that copy, not in the caller's.
void Register_tree_window() {
    Register_view_factory<Tree_request>([](const Tree_request& request) { return new f_tree(request); });
}

#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <optional>
#include <vector>

#include "platform/db_fwd.h"

class Link_target_lookup;

// The tree window's node keys, reads and writes apart from its window. Keys are lower case as a whole: a collection
// "collection=<name>", a category "colcat=<collection>: <cat>", an item "item=<number>"; a first child whose key
// begins with "dummy" stands for a branch not read yet.

QString Tree_collection_key(const QString& collection);
QString Tree_colcat_key(const QString& collection, const QString& cat);
// Tree_colcat_key of each category of the collection, in order.
QStringList Tree_colcat_keys(const QString& collection, const QStringList& cats);
QString Tree_item_key(qint64 item_nr);

enum class Tree_node_kind { collection, category, item, other };
Tree_node_kind Tree_key_kind(const QString& key);
// The collection of a collection key (lower case).
QString Tree_key_collection(const QString& key);
// The collection and the category of a category key, split at the first ":" and trimmed (lower case).
void Split_tree_colcat_key(const QString& key, QString& collection, QString& cat);
// The number of an item key; nothing when the text after "item=" is no whole number.
std::optional<qint64> Tree_key_item_nr(const QString& key);

// Whether each of the collections has any row (its root then gets an expand button), in one statement: the
// statement, for that many collections, binds each one's place in the list and its name.
QString Tree_roots_sql(qsizetype count);
std::vector<bool> Tree_collections_with_items(Database& db, const QStringList& collections);
// The categories of a collection once each, in their stored order (those without one first), then by name.
QStringList Read_tree_categories(Database& db, const QString& collection);

// The statements of the two branch reads: the categories of a collection (bound to the collection twice), and the
// items of a category (the collection, then the category unless it is empty).
QString Tree_categories_sql();
QString Tree_items_sql(const QString& cat);

struct Tree_item_node {
    qint64 item_nr = 0;
    QString caption;
    int image = 0;  // the collection whose icon the node shows
};
// The items of a category by seq, then title, with the captions every view shows; an item titled as a reference
// takes the icon of the referenced collection. An empty category stands for rows without one as well.
std::vector<Tree_item_node> Read_tree_items(Database& db, const QString& collection, const QString& cat,
                                            int collection_idx);
// The icon of an item of the collection: a reference ("> " and a map key) shows its map's collection.
int Tree_item_image(const QString& title, int collection_idx);

struct Tree_item_row {
    qint64 item_nr = 0;
    QString collection;
    QString cat;
    QString title;
    QString content;
    QVariant date_expiry;
    QString mark;  // read by Read_tree_item only
};
std::optional<Tree_item_row> Read_tree_item(Database& db, qint64 item_nr);
QString Tree_item_caption(const Tree_item_row& row, int collection_idx, Link_target_lookup* references = nullptr);

// Each write below is one transaction; nothing is written when it fails.
struct Tree_content_save {
    enum class Kind { written, gone, changed_elsewhere };
    Kind kind = Kind::gone;
    QString theirs;  // changed_elsewhere: the content the row holds now
};
// Writes the content while the row still holds read, the content the box was filled with; without read, whatever
// it holds.
Tree_content_save Save_tree_content(Database& db, qint64 item_nr, const QString& content,
                                    const std::optional<QString>& read = std::nullopt);
bool Delete_tree_item(Database& db, qint64 item_nr);
// False when the row has gone. Raises App_error 3022 when the category holds that title already.
bool Rename_tree_item(Database& db, qint64 item_nr, const QString& title);

enum class Tree_write { done, duplicate, gone, last_category };
// Every row of the collection with the category, whatever letter case it is stored in. Refused when the collection
// has no other category, as the database holds it now.
Tree_write Delete_tree_category(Database& db, const QString& collection, const QString& cat);
// Refused as a duplicate when another category of the collection bears the new name (in any letter case).
Tree_write Rename_tree_category(Database& db, const QString& collection, const QString& old_cat,
                                const QString& new_cat);
// A category comes to be through its first item, the filler "-".
Tree_write Create_tree_category(Database& db, const QString& collection, const QString& cat);
// A new item beside another one: its collection and category and the title, nothing else. The new number, or
// nothing when the other row has gone. Raises App_error 3022 when the category holds that title already.
std::optional<qint64> Create_tree_sibling_item(Database& db, qint64 sibling_nr, const QString& title);

// The lowest item above after whose title contains text (any letter case; wildcards in text match themselves),
// among the rows of the collections named; from the lowest number again when there is none above. Nothing when no
// title contains it.
std::optional<qint64> Find_tree_item_nr(Database& db, const QString& text, qint64 after,
                                        const QStringList& collections);

// The tree's geometry inside its window, in twips; w and h are the outer size, client_w and client_h the inside.
struct Tree_layout {
    double outline_left = 60, outline_top = 60, outline_width = 0, outline_height = 0;
    double box_left = 0, box_width = 0;
    double grip_left = 0, grip_top = 0;
};
Tree_layout Tree_layout_of(double w, double h, double client_w, double client_h, double extra_w, double extra_h,
                           double grip_w, double grip_h);

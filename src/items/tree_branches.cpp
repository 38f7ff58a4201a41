/*
 * Builds the SQL, node keys, captions and geometry that a tree of collections, categories and
 * items needs, and carries out its writes. Keys are made from names or numbers by one group of
 * functions and taken apart again by another, both relying on the three prefixes below. Reads run
 * one statement per branch and return plain values, while each write opens its own transaction,
 * checks its precondition inside it and commits last. A refused write returns before anything has
 * been changed. Cat_condition and Cat_params must be used together, so that the placeholders and
 * the bound values agree in number.
 */
#include "items/tree_branches.h"

#include <algorithm>

#include "core/collections.h"
#include "core/items.h"
#include "core/maps.h"
#include "core/utils.h"
#include "platform/app_error.h"
#include "platform/db_engine.h"
#include "platform/db_transaction.h"

namespace {
const QString kCollection_prefix = QStringLiteral("collection=");
const QString kColcat_prefix = QStringLiteral("colcat=");
const QString kItem_prefix = QStringLiteral("item=");

// A category of the collection; an empty one stands for rows without a category as well.
QString Cat_condition(const QString& cat) {
    return cat.isEmpty() ? QStringLiteral("(cat = '' or cat is null)") : QStringLiteral("cat = ?");
}
// Binds the category under the same test by which Cat_condition writes its placeholder: for an
// empty category the collection is the sole value, and a second one would have no "?" to go to.
QVariantList Cat_params(const QString& collection, const QString& cat) {
    QVariantList params{collection};
    if (!cat.isEmpty()) params << cat;
    return params;
}
}  // namespace

QString Tree_categories_sql() {
    // The categories are told apart first, from the index alone; only then is each one's place looked up, once.
    return QStringLiteral(
        "select cat_seq.seq, r.cat from (select distinct cat from repos where collection = ?) r left join cat_seq on "
        "cat_seq.collection = ? and cat_seq.cat = r.cat order by cat_seq.seq, r.cat");
}

QString Tree_items_sql(const QString& cat) {
    // The title breaks ties between rows of equal seq, so the order does not depend on how the
    // rows are stored.
    return "select item_nr, item_title, item_content, date_expiry from repos where collection = ? and " +
           Cat_condition(cat) + " order by seq, item_title";
}

QString Tree_collection_key(const QString& collection) {
    return (kCollection_prefix + collection).toLower();
}

QString Tree_colcat_key(const QString& collection, const QString& cat) {
    // Collection "Books" with category "Novels" gives "colcat=books: novels";
    // Split_tree_colcat_key relies on the colon and trims the blank after it.
    return (kColcat_prefix + collection + ": " + cat).toLower();
}

QStringList Tree_colcat_keys(const QString& collection, const QStringList& cats) {
    // Letter case maps each character apart, so the common part is lower-cased once.
    const QString prefix = Tree_colcat_key(collection, QString());
    QStringList keys;
    keys.reserve(cats.size());
    for (const QString& cat : cats) keys << prefix + cat.toLower();
    return keys;
}

QString Tree_item_key(qint64 item_nr) {
    return kItem_prefix + QString::number(item_nr);
}

// Neither "collection=" nor "colcat=" begins the other, so the order of these tests does not
// matter. A placeholder key beginning with "dummy" comes out as other.
Tree_node_kind Tree_key_kind(const QString& key) {
    if (key.startsWith(kCollection_prefix, Qt::CaseInsensitive)) return Tree_node_kind::collection;
    if (key.startsWith(kColcat_prefix, Qt::CaseInsensitive)) return Tree_node_kind::category;
    if (key.startsWith(kItem_prefix, Qt::CaseInsensitive)) return Tree_node_kind::item;
    return Tree_node_kind::other;
}

// Cuts off the prefix by length without testing for it, so the key must already be known as a
// collection key, for instance from Tree_key_kind.
QString Tree_key_collection(const QString& key) {
    return key.mid(kCollection_prefix.size());
}

void Split_tree_colcat_key(const QString& key, QString& collection, QString& cat) {
    const QString rest = key.mid(kColcat_prefix.size());
    // "colcat=books: novels: old" gives "books" and "novels: old", since later colons stay in the
    // category. Without a colon the whole rest is the collection and the category is empty.
    const qsizetype colon = rest.indexOf(':');
    collection = (colon < 0 ? rest : rest.left(colon)).trimmed();
    cat = colon < 0 ? QString() : rest.mid(colon + 1).trimmed();
}

std::optional<qint64> Tree_key_item_nr(const QString& key) {
    bool ok = false;
    // "item=12" gives 12, while "item=" and "item=x" fail the conversion and give nothing. A
    // caller can thus tell a bad key from the number 0.
    const qint64 nr = key.mid(kItem_prefix.size()).trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return nr;
}

QString Tree_roots_sql(qsizetype count) {
    // The first select names the columns for the whole union, so the later ones need no aliases. A
    // count of 3 makes three selects with six placeholders, bound as place, name, place, name and
    // so on.
    QStringList rows{QStringLiteral("select ? as place, ? as name")};
    for (qsizetype i = 1; i < count; ++i) rows << QStringLiteral("select ?, ?");
    return "select v.place from (" + rows.join(" union all ") +
           ") v where exists (select 1 from repos where repos.collection = v.name)";
}

std::vector<bool> Tree_collections_with_items(Database& db, const QStringList& collections) {
    std::vector<bool> any(size_t(collections.size()), false);
    // Needed before the statement is built: Tree_roots_sql writes at least one select, whose two
    // placeholders would have no values for an empty list.
    if (collections.isEmpty()) return any;
    QVariantList params;
    for (qsizetype i = 0; i < collections.size(); ++i) params << i << collections[i];
    db.ReadRows(Tree_roots_sql(collections.size()), params, [&any](const Row_view& r) {
        // Collections without rows do not come back at all and keep their false; the place that
        // was bound leads each returned row to its entry, whatever order the rows arrive in.
        const qint64 i = r.Int(0);
        if (i >= 0 && i < qint64(any.size())) any[size_t(i)] = true;
    });
    return any;
}

QStringList Read_tree_categories(Database& db, const QString& collection) {
    QStringList cats;
    // The statement names the collection in two places, once for the rows and once for the stored
    // order, hence the same value twice. Column 1 is the category; column 0 serves the sorting.
    db.ReadRows(Tree_categories_sql(), {collection, collection}, [&cats](const Row_view& r) { cats << r.Text(1); });
    return cats;
}

int Tree_item_image(const QString& title, int collection_idx) {
    if (!title.startsWith(kReference_prefix)) return collection_idx;
    const int referenced = Collection_index(Collection_of_map(title.mid(2)));
    // A reference whose map leads to no collection of its own (0), or to the one standing for all,
    // keeps the icon of the collection it is listed in.
    return referenced == 0 || referenced == kAll_collections ? collection_idx : referenced;
}

std::vector<Tree_item_node> Read_tree_items(Database& db, const QString& collection, const QString& cat,
                                            int collection_idx) {
    // A caption that looks something up cannot be made on this connection while it reads: those rows wait, with
    // their contents, until the reading ends. Every other row keeps only its caption, so a long category never holds
    // all of its contents at once.
    std::vector<Tree_item_node> nodes;
    std::vector<std::pair<size_t, Tree_item_row>> waiting;
    db.ReadRows(Tree_items_sql(cat), Cat_params(collection, cat), [&](const Row_view& r) {
        Tree_item_row row;
        row.item_nr = r.Int(0);
        row.title = r.Text(1);
        row.content = r.Text(2);
        row.date_expiry = r.Date(3);
        Tree_item_node node{row.item_nr, QString(), Tree_item_image(row.title, collection_idx)};
        if (Item_caption_reads_database(row.title, row.content)) {
            // nodes.size() is the index this node gets from the push_back below, so the row must
            // be queued before that call. The node goes in with an empty caption and keeps its
            // place in the sort order.
            waiting.emplace_back(nodes.size(), std::move(row));
        } else {
            node.caption = Tree_item_caption(row, collection_idx);
        }
        nodes.push_back(std::move(node));
    });
    // Made after the reading has ended and shared by all the waiting rows; their captions are
    // filled in by index, which leaves the order of the nodes untouched.
    Link_target_lookup references(db);
    for (auto& [at, row] : waiting) nodes[at].caption = Tree_item_caption(row, collection_idx, &references);
    return nodes;
}

// Stays empty when no row has the number, which is how Save_tree_content and
// Create_tree_sibling_item notice that an item has gone.
std::optional<Tree_item_row> Read_tree_item(Database& db, qint64 item_nr) {
    std::optional<Tree_item_row> row;
    db.ReadRows(
        "select item_nr, collection, cat, item_title, item_content, date_expiry, mark from repos where item_nr = ?",
        {item_nr}, [&row](const Row_view& r) {
            row = Tree_item_row{r.Int(0), r.Text(1), r.Text(2), r.Text(3), r.Text(4), r.Date(5), r.Text(6)};
        });
    return row;
}

QString Tree_item_caption(const Tree_item_row& row, int collection_idx, Link_target_lookup* references) {
    return Item_caption(row.title, row.content, row.date_expiry, collection_idx, false, references);
}

Tree_content_save Save_tree_content(Database& db, qint64 item_nr, const QString& content,
                                    const std::optional<QString>& read) {
    using Kind = Tree_content_save::Kind;
    // Opened before the read so that the comparison and the update belong to one transaction. Both
    // early returns come before the update.
    Transaction t(db);
    const std::optional<Tree_item_row> row = Read_tree_item(db, item_nr);
    if (!row) return {Kind::gone, {}};
    if (read && row->content != *read) return {Kind::changed_elsewhere, row->content};
    db.Execute("update repos set item_content = ? where item_nr = ?", {content, item_nr});
    t.Commit();
    return {Kind::written, {}};
}

bool Delete_tree_item(Database& db, qint64 item_nr) {
    Transaction t(db);
    // The count of affected rows tells a real deletion from a row that had already gone, so no
    // read is needed beforehand.
    const bool deleted = db.Execute("delete from repos where item_nr = ?", {item_nr}) > 0;
    t.Commit();
    return deleted;
}

bool Rename_tree_item(Database& db, qint64 item_nr, const QString& title) {
    Transaction t(db);
    const bool renamed = db.Execute("update repos set item_title = ? where item_nr = ?", {title, item_nr}) > 0;
    t.Commit();
    return renamed;
}

namespace {
bool Category_exists(Database& db, const QString& collection, const QString& cat) {
    bool any = false;
    db.ReadRows("select 1 from repos where collection = ? and " + Cat_condition(cat) + " limit 1",
                Cat_params(collection, cat), [&any](const Row_view&) { any = true; });
    return any;
}
}  // namespace

Tree_write Delete_tree_category(Database& db, const QString& collection, const QString& cat) {
    Transaction t(db);
    bool other = false;
    // ifnull makes rows without a category count as the empty one, and nocase keeps "Work" and
    // "WORK" from counting as two. A collection with no rows left also ends here as last_category,
    // so gone is returned only when some other category exists.
    db.ReadRows("select 1 from repos where collection = ? and ifnull(cat, '') <> ? collate nocase limit 1",
                {collection, cat}, [&other](const Row_view&) { other = true; });
    if (!other) return Tree_write::last_category;
    const qint64 n =
        db.Execute("delete from repos where collection = ? and " + Cat_condition(cat), Cat_params(collection, cat));
    t.Commit();
    return n > 0 ? Tree_write::done : Tree_write::gone;
}

Tree_write Rename_tree_category(Database& db, const QString& collection, const QString& old_cat,
                                const QString& new_cat) {
    Transaction t(db);
    // Changing just the letter case, as from "work" to "Work", skips the check, because the
    // category would otherwise be found as its own duplicate.
    if (old_cat.compare(new_cat, Qt::CaseInsensitive) != 0 && Category_exists(db, collection, new_cat))
        return Tree_write::duplicate;
    QVariantList params{new_cat};
    // The new name is bound first because set stands before where in the statement; the collection
    // and, unless it is empty, the old category follow.
    params << Cat_params(collection, old_cat);
    const qint64 n = db.Execute("update repos set cat = ? where collection = ? and " + Cat_condition(old_cat), params);
    t.Commit();
    return n > 0 ? Tree_write::done : Tree_write::gone;
}

Tree_write Create_tree_category(Database& db, const QString& collection, const QString& cat) {
    Transaction t(db);
    if (Category_exists(db, collection, cat)) return Tree_write::duplicate;
    // A category exists only as a value in rows of repos, so one row has to be inserted for it to
    // appear in the tree.
    db.Execute("insert into repos (collection, cat, item_title) values (?, ?, ?)", {collection, cat, kFiller_title});
    t.Commit();
    return Tree_write::done;
}

std::optional<qint64> Create_tree_sibling_item(Database& db, qint64 sibling_nr, const QString& title) {
    Transaction t(db);
    const std::optional<Tree_item_row> sibling = Read_tree_item(db, sibling_nr);
    if (!sibling) return std::nullopt;
    db.Execute("insert into repos (collection, cat, item_title) values (?, ?, ?)",
               {sibling->collection, sibling->cat, title});
    // Taken right after the insert, before any other statement on this connection could change it.
    const qint64 nr = db.LastInsertId();
    t.Commit();
    return nr;
}

std::optional<qint64> Find_tree_item_nr(Database& db, const QString& text, qint64 after,
                                        const QStringList& collections) {
    if (text.isEmpty() || collections.isEmpty()) return std::nullopt;
    QStringList marks;
    // The stars let the text match anywhere in the title; Like_escape is applied to the text
    // alone, so that they keep their meaning as wildcards.
    QVariantList params{"*" + Like_escape(text) + "*"};
    for (const QString& c : collections) {
        marks << QStringLiteral("?");
        params << c;
    }
    const QString sql = "select item_nr from repos where item_title like ? and collection in (" + marks.join(',') +
                        ") and item_nr > ? order by item_nr limit 1";
    // With after = 40 the first pass looks above 40 and the second from the lowest number up,
    // which can find item 40 itself again when it is the only match.
    for (const qint64 from : {after, qint64(0)}) {
        std::optional<qint64> found;
        QVariantList p = params;
        p << from;
        db.ReadRows(sql, p, [&found](const Row_view& r) { found = r.Int(0); });
        if (found) return found;
        // When after is 0 the first pass has covered everything the second one would, so it is not
        // repeated.
        if (from == 0) break;
    }
    return std::nullopt;
}

Tree_layout Tree_layout_of(double w, double h, double client_w, double client_h, double extra_w, double extra_h,
                           double grip_w, double grip_h) {
    Tree_layout l;
    // With w = 12000 and extra_w = 0 half the room is 5820, so the cap of 5500 applies; box_left
    // is then 60 + 5500 + 90 = 5650.
    l.outline_width = std::max(0.0, std::min((w - extra_w - 360) / 2, 5500.0));
    // The smaller of the outer and inner measures wins, and the floor of 0 keeps a tiny window
    // from giving a negative height.
    l.outline_height = std::max(0.0, std::min(h - extra_h - 600, client_h - l.outline_top - 60));
    l.box_left = l.outline_left + l.outline_width + 90;
    // The box ends inside the window whatever the border measures say.
    l.box_width = std::max(0.0, std::min(w - l.outline_width - 360, client_w - l.box_left - 60));
    l.grip_left = client_w - grip_w;
    l.grip_top = client_h - grip_h;
    return l;
}

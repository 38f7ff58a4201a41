/*
 * Loads the rows of a map into its tags and decides whether the window must rebuild its buttons.
 * Identify_map turns a key into a top, collection or category map, and Load_items picks the loader
 * for that kind. Each loader compares a new row with the old tag in the same place before
 * overwriting it; End_rules then settles what a different count means. The loaders number tags
 * from 1, VL_nr_items holds the count, and -1 in it marks a map refused as too large.
 */
#include "tagmap/map_model.h"

#include <QCoreApplication>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/items.h"
#include "core/maps.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

namespace {
constexpr int kOpening_row_limit = 200;
const QString kNew_category = QStringLiteral("category xyz");
const QString kNew_item = QStringLiteral("item xyz");

// A category matched anywhere in cat, the way the map's like pattern reads it.
QString Contains_pattern(const QString& cat) {
    // The text is escaped before the stars are added; the other way round the stars would go
    // through the escaping too. Unlike Category_member_sql, this pattern for Art also finds Smart.
    return Sql_literal("*" + Like_escape(cat) + "*");
}

// An item belongs to a category when the category is one of the comma-separated names of its category field, taken
// whole: "Art" holds neither "Smart" nor "Artwork". The map and the random views of it read the same set.
QString Category_member_sql(const QString& cat) {
    return "list_holds(cat, " + Sql_literal(cat) + ")";
}

QDateTime Date(const QVariant& v) {
    return v.isNull() ? QDateTime() : v.toDateTime();
}

bool Is_filler_title(const QString& title) {
    return title == kFiller_title;
}

Tag Row_tag(const Recordset& rs) {
    Tag t;
    t.item_nr = rs.Field("item_nr").toLongLong();
    t.title = Text_or_empty(rs.Field("item_title"));
    t.content = Text_or_empty(rs.Field("item_content"));
    t.item_id = Text_or_empty(rs.Field("item_id"));
    t.mark = Text_or_empty(rs.Field("mark"));
    t.date_expiry = Date(rs.Field("date_expiry"));
    t.date_remind = Date(rs.Field("date_remind"));
    t.date_notified = Date(rs.Field("date_notified"));
    return t;
}

// A reminder or notification date set or cleared alone is no change; an expiry date is shown, so any change counts.
bool Row_differs(const Tag& old, const Tag& row) {
    // Texts are compared without regard to case, so milk turned into Milk passes here; the exact
    // comparison in Button_differs catches it where the title shows in the caption.
    if (old.item_nr != row.item_nr || !Same_text(old.title, row.title) || !Same_text(old.content, row.content) ||
        !Same_text(old.item_id, row.item_id) || !Same_text(old.mark, row.mark)) {
        return true;
    }
    if (old.date_expiry.isValid() != row.date_expiry.isValid()) return true;
    if (old.date_expiry.isValid() && old.date_expiry != row.date_expiry) return true;
    if (old.date_remind.isValid() && row.date_remind.isValid() && old.date_remind != row.date_remind) return true;
    if (old.date_notified.isValid() && row.date_notified.isValid() && old.date_notified != row.date_notified) {
        return true;
    }
    return false;
}

// Real items get the full caption. Fillers and tags with item_nr 0, such as the titles on the top
// map and on collection maps, show their title as it stands.
QString Shown_caption_of(const Tag& t, int collection_idx, bool reference_form) {
    if (t.item_nr != 0 && !Same_text(t.title, kFiller_title)) return Caption_of(t, collection_idx, reference_form);
    return t.title;
}
}  // namespace

bool Same_text(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

Map_identity Identify_map(const QString& key) {
    Map_identity m;
    m.VL_colcat = key;
    // The top map returns early with an empty collection and category; the loaders must therefore
    // test VL_is_top_map before they use either.
    if (Same_text(key, kTop_map_key)) {
        m.VL_is_top_map = true;
        m.VL_collection_idx = kAll_collections;
        return m;
    }
    m.VL_is_collection_map = Is_collection_map(key);
    m.VL_collection = Collection_of_map(key);
    m.VL_collection_idx = Collection_index(m.VL_collection);
    m.VL_cat = Cat_of_map(key);
    return m;
}

QString Map_caption(const Map_identity& map, int referring_items) {
    if (map.VL_is_top_map) return QStringLiteral("TOP MAP");
    if (map.VL_is_collection_map) return map.VL_collection;
    if (referring_items == 1) return map.VL_cat + "<";
    if (referring_items > 1) return map.VL_cat + "<<";
    return map.VL_cat;
}

// Counts line ends: a list of two items from Get_item_list gives 2, because each line is closed by
// its own pair, and [void] gives 0.
int Count_lines(const QString& lines) {
    return static_cast<int>(lines.count(QStringLiteral("\r\n")));
}

bool Journal_date_order_available() {
    // The clock is read once, so both texts describe the same instant; two readings could fall in
    // different seconds.
    const QDateTime now = Now();
    return Same_text(General_date_time(now), Format_date_time(now));
}

QString Caption_of(const Tag& tag, int collection_idx, bool reference_form) {
    const QVariant date = tag.date_expiry.isValid() ? QVariant(tag.date_expiry) : QVariant();
    // Qt reads a single ampersand in a button text as a shortcut mark, so Oil & Ink has to be
    // passed on as Oil && Ink.
    return Double_ampersands(Item_caption(tag.title, tag.content, date, collection_idx, reference_form));
}

// Grows the vector on demand: asking for tag 5 of a vector of 3 resizes it to 6. Growing can move
// the tags, so a reference from an earlier call must not be used afterwards.
Tag& Map_model::tag(int i) {
    if (i < 0) i = 0;
    if (static_cast<size_t>(i) >= VL_tags.size()) VL_tags.resize(static_cast<size_t>(i) + 1);
    return VL_tags[static_cast<size_t>(i)];
}

// Never grows the vector: an index out of range reads a shared empty tag.
const Tag& Map_model::tag(int i) const {
    static const Tag empty;
    if (i < 0 || static_cast<size_t>(i) >= VL_tags.size()) return empty;
    return VL_tags[static_cast<size_t>(i)];
}

void Map_model::clear_item_vector(int i) {
    tag(i) = Tag();
}

QString Map_model::Tag_caption(int i) const {
    return Caption_of(tag(i), map.VL_collection_idx, !map.is_category_map());
}

QString Map_model::Shown_caption(int i) const {
    return Shown_caption_of(tag(i), map.VL_collection_idx, !map.is_category_map());
}

bool Map_model::May_add_rows() const {
    if (map.VL_is_top_map) return false;
    const int idx = map.VL_collection_idx;
    // The range test comes first because it guards the array access; index 0, an unknown
    // collection, is refused by it.
    return idx >= 1 && idx < kAll_collections && GLB_collection_enabled[idx];
}

QString Map_model::Collection_sql(const QString& collection) {
    return "select distinct cat_seq.seq,repos.cat from repos left join cat_seq on repos.collection=cat_seq.collection "
           "and repos.cat=cat_seq.cat where repos.collection=" +
           Sql_literal(collection) + " order by cat_seq.seq,repos.cat";
}

QString Map_model::Category_sql(const Map_identity& m, bool journal_date_order) {
    const QString base = Collection_items_sql(m.VL_collection);
    if (m.VL_cat.isEmpty()) return base + " and cat ='' order by cat, seq,item_title";
    const QString where = base + " and " + Category_member_sql(m.VL_cat);
    if (m.VL_collection_idx == kJournal_collection) {
        return where + (journal_date_order ? " order by cvdate(item_title) desc" : " order by item_title desc");
    }
    // Sorts by numeric value, so 2 comes before 10, which text order would reverse.
    if (m.VL_collection_idx == 11 || m.VL_collection_idx == 13) return where + " order by  val(item_title)";
    return where + " order by seq,item_title";
}

// Tags of the top map and of collection maps are titles only: a tag differs when it was an item, has another
// title or content, or its button shows another caption.
bool Map_model::Title_tag_differs(int i, const Tag& t) const {
    const Tag& old = tag(i);
    return old.item_nr != 0 || !Same_text(old.title, t.title) || !old.content.isEmpty() ||
           Button_differs(i, Shown_caption_of(t, map.VL_collection_idx, true));
}

bool Map_model::Button_differs(int i, const QString& caption) const {
    if (i > VL_nr_panels()) return true;
    return VL_button_captions[static_cast<size_t>(i)] != caption;
}

bool Map_model::End_rules(bool changed, int old_count) const {
    if (changed) return true;
    if (VL_nr_items < 0) return true;
    if (VL_nr_items == old_count) return false;
    if (VL_nr_items > old_count) return true;
    // Suppose 9 cells were counted, with 8 and 9 as fillers. Seven rows find only fillers after
    // them and need no rebuild; six rows find the old tag 7, a real one, and do. This works
    // because the loaders write only the tags they have rows for, so the old tail is still there.
    for (int i = VL_nr_items + 1; i <= old_count; ++i) {
        if (!Is_filler_title(tag(i).title)) return true;
    }
    return false;
}

bool Map_model::Load_items(const QString& rename_new) {
    const int old_count = VL_nr_items;
    // When the map's own key is the new name, the window is rebuilt even if no row differs.
    const bool renamed = !rename_new.isEmpty() && Same_text(map.VL_colcat, rename_new);
    bool changed = false;
    try {
        if (map.VL_is_top_map) {
            changed = Load_top_map(old_count);
        } else if (map.VL_is_collection_map) {
            changed = Load_collection_map(old_count);
        } else {
            changed = Load_category_map(old_count);
        }
    } catch (const std::exception& e) {
        Show_error(e);
        VL_nr_items = old_count;
        return false;
    }
    const bool rebuild = End_rules(changed || renamed, old_count);
    // The tags after the rows are the layout's filler cells, unchanged: they stay counted, so that a filler cell
    // answers every command after a refresh as it did before.
    if (!rebuild && VL_nr_items > 0 && VL_nr_items < old_count) VL_nr_items = old_count;
    return rebuild;
}

bool Map_model::Load_top_map(int old_count) {
    // Titles are compared as on collection maps, so a renamed or swapped collection is shown anew.
    bool changed = false;
    int i = 0;
    for (int c = 1; c < kAll_collections; ++c) {
        if (!GLB_collection_enabled[c] || !GLB_collection_visible[c]) continue;
        if (GLB_collection_mind_mgt[c] && !GLB_mind_management) continue;
        // Skipped collections leave no gap: with collection 2 hidden, collection 3 becomes tag 2.
        // A tag's number is therefore not a collection index.
        ++i;
        Tag t;
        t.title = GLB_collection_name[c];
        if (i <= old_count && Title_tag_differs(i, t)) changed = true;
        tag(i) = t;
    }
    VL_nr_items = i;
    return changed;
}

bool Map_model::Load_collection_map(int old_count) {
    VL_sql = Collection_sql(map.VL_collection);
    Recordset_ptr rs = GLB_database ? GLB_database->OpenRecordset(VL_sql) : nullptr;
    if (!rs) throw App_error(Db_err::object_not_set, "No database is open.");
    int cat_field = 1;
    if (rs->Eof()) {
        // An empty collection that may not take rows stays an empty map. Otherwise a first item is
        // inserted, so that the map has a category to show.
        if (!May_add_rows()) {
            VL_nr_items = 0;
            return false;
        }
        GLB_database->Execute("insert into repos (collection, cat, item_title) values (?, ?, ?)",
                              {map.VL_collection, kNew_category, kNew_item});
        QCoreApplication::processEvents();
        rs = GLB_database->OpenRecordset(
            "select distinct cat from repos where collection=" + Sql_literal(map.VL_collection) + " order by cat");
        // The second query returns the category alone, so its column moves from 1 to 0.
        cat_field = 0;
    }
    bool changed = false;
    int i = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        ++i;
        Tag t;
        t.title = Text_or_empty(rs->Field(cat_field)).trimmed();
        if (i <= old_count && Title_tag_differs(i, t)) changed = true;
        tag(i) = t;
    }
    VL_nr_items = i;
    return changed;
}

bool Map_model::Load_category_map(int old_count) {
    if (!GLB_database) throw App_error(Db_err::object_not_set, "No database is open.");
    VL_sql = Category_sql(map, Journal_date_order_available());
    Recordset_ptr rs;
    try {
        rs = GLB_database->OpenRecordset(VL_sql);
    } catch (const App_error& e) {
        // A title that is no date makes cvdate fail with a type mismatch. Only that error on the
        // journal is retried, sorted by title text; any other goes on to Load_items, which shows
        // it.
        if (e.number() != Db_err::type_mismatch || map.VL_collection_idx != kJournal_collection) throw;
        VL_sql = Collection_items_sql(map.VL_collection) + " and " + Category_member_sql(map.VL_cat) +
                 " order by item_title";
        rs = GLB_database->OpenRecordset(VL_sql);
        Msg_box("The items order may be wrong because an item is not a valid date.", Mb::ok_only);
    }
    if (rs->Eof()) {
        VL_nr_items = 0;
        return false;
    }
    const qint64 count = rs->RecordCount();
    // The limit holds only while VL_loading is set: 200 rows load, 201 are refused, and a later
    // refresh takes any number.
    if (count > kOpening_row_limit && VL_loading) {
        Msg_box("This map has too many tags (" + QString::number(count) +
                    ") and will not be open. You can still open it in table view.",
                Mb::ok_only);
        VL_nr_items = -1;
        return false;
    }
    const QString separator = Separator_title(map.VL_cat);
    bool changed = false;
    int i = 0;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        Tag row = Row_tag(*rs);
        // The separator row gets no number, so the tags stay without a gap, although the count
        // checked above includes it.
        if (Same_text(row.title, separator)) continue;
        ++i;
        if (i <= old_count) {
            if (Row_differs(tag(i), row) || Button_differs(i, Shown_caption_of(row, map.VL_collection_idx, false))) {
                changed = true;
            }
        }
        tag(i) = std::move(row);
    }
    VL_nr_items = i;
    return changed;
}

QString Map_model::Get_item_list(const QString& title) const {
    QString sql;
    // On the top map, title is a collection and its categories are listed; elsewhere it is a
    // category of this map's collection and the items are listed. Both queries must keep the
    // wanted text in column 0, which the loop reads.
    if (map.VL_is_top_map) {
        sql =
            "select distinct repos.cat,cat_seq.seq from repos left join cat_seq on "
            "repos.collection=cat_seq.collection and repos.cat=cat_seq.cat where repos.collection = " +
            Sql_literal(title) + " order by cat_seq.seq,repos.cat";
    } else {
        sql = "select item_title from repos where collection=" + Sql_literal(map.VL_collection) + " and cat like " +
              Contains_pattern(title) + " order by seq,item_title";
    }
    Recordset_ptr rs;
    QString list;
    if (Query_count(sql, rs) > 0) {
        const QString separator = Separator_title(title);
        int n = 0;
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString value = Text_or_empty(rs->Field(0));
            if (Same_text(value, separator)) continue;
            // The number rises only for lines that are written, so a skipped separator leaves no
            // hole in the numbering.
            list += QString::number(++n) + ") " + value + "\r\n";
        }
    }
    return list.isEmpty() ? QStringLiteral("[void]") : list;
}

#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

// Texts compared as the database compares them: without regard to case.
bool Same_text(const QString& a, const QString& b);

// Which map a key names, and the values every part of a map window derives from it.
struct Map_identity {
    QString VL_colcat;          // the map key
    QString VL_collection;      // "" on the top map
    int VL_collection_idx = 0;  // 45 on the top map; 0 when the key names no collection
    QString VL_cat;             // "" on the top map and on collection maps
    bool VL_is_top_map = false;
    bool VL_is_collection_map = false;
    bool is_category_map() const { return !VL_is_top_map && !VL_is_collection_map; }
};

// The kind and names of the map of a key (the map part only, without an item part).
Map_identity Identify_map(const QString& key);

// "TOP MAP", the collection name, or the category followed by "<" (one referring item) or "<<" (more).
QString Map_caption(const Map_identity& map, int referring_items);
// The number of lines of a Referring_items text.
int Count_lines(const QString& lines);

// One tag: an item of a category map, a category of a collection map, a collection of the top map, or a filler.
struct Tag {
    qint64 item_nr = 0;
    QString title;
    QString content;
    QString item_id;
    QString mark;
    QDateTime date_expiry;  // invalid: Null
    QDateTime date_remind;
    QDateTime date_notified;
};

// What a tag map shows: its identity, its tags and the captions of its buttons. Loading compares the new rows with
// what is shown so that the buttons are rebuilt only when something changed.
class Map_model {
public:
    Map_identity map;
    // Tag i lives in VL_tags[i] (slot 0 is never used); slots beyond VL_nr_items keep what they held.
    std::vector<Tag> VL_tags;
    // Loaded tags plus the fillers the layout added; -1 marks a map refused at opening.
    int VL_nr_items = 0;
    QString VL_sql;
    // The 200-row limit applies only while the window is opening.
    bool VL_loading = false;
    // Caption of button i at [i]; buttons 1..VL_nr_panels exist.
    std::vector<QString> VL_button_captions{QString()};
    int VL_nr_panels() const { return static_cast<int>(VL_button_captions.size()) - 1; }

    Tag& tag(int i);
    const Tag& tag(int i) const;
    void clear_item_vector(int i);

    // The caption of tag i as Item_caption gives it, ampersands doubled.
    QString Tag_caption(int i) const;
    // What button i shows: the caption of a real item, the bare title of a filler, collection or category.
    QString Shown_caption(int i) const;

    // Fills the tags from the database and tells whether anything differs from what the buttons show. rename_new
    // is the new key of a map rename in progress, which always counts as a change for this map.
    bool Load_items(const QString& rename_new = QString());

    // The numbered list of what lies behind a tag of the top map (categories) or of a collection map (item
    // titles); "[void]" when it is empty.
    QString Get_item_list(const QString& title) const;

    // True when the map may add rows of its own (fillers, the first category of an empty collection): only maps of
    // an enabled collection, never the top map or "All collections".
    bool May_add_rows() const;

    // The SQL text of a category map, by the rules of its collection (journal_date_order: cvdate ordering).
    static QString Category_sql(const Map_identity& map, bool journal_date_order);
    static QString Collection_sql(const QString& collection);

private:
    bool Load_top_map(int old_count);
    bool Load_collection_map(int old_count);
    bool Load_category_map(int old_count);
    bool Button_differs(int i, const QString& caption) const;
    bool Title_tag_differs(int i, const Tag& t) const;
    bool End_rules(bool changed, int old_count) const;
};

// Whether the system's default date-and-time text is the form Format_date_time writes (journal maps then order by
// date).
bool Journal_date_order_available();
// A tag's caption computed from its values (Item_caption with ampersands doubled).
QString Caption_of(const Tag& tag, int collection_idx, bool reference_form);

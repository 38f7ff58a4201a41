#pragma once

#include <ostream>

#include "tagmap/map_dialog_host.h"
#include "tagmap/map_operations.h"
#include "tagmap/map_references.h"
#include "tagmap/tag_links.h"
#include "tagmap_fixture.h"

// Readable failures: texts as texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << "[" << l.join(" | ").toStdString() << "]";
}

// The host of the map windows, also recording the openings of maps and of the map list.
class Map_opening_host : public Recording_host {
public:
    void open_map(const QString& reference) override { calls << "open map " + reference; }
    void open_map_list(const Map_list_request& request) override {
        calls << "map list";
        preset = request.preset_list;
    }
    QStringList preset;
};

// What the map dialogs ask of the window manager.
class Recording_dialog_host : public Map_dialog_host {
public:
    Recording_dialog_host() { Set_map_dialog_host(this); }
    ~Recording_dialog_host() override { Set_map_dialog_host(nullptr); }
    void open_map(const QString& reference) override { calls << "map " + reference; }
    void open_top_map() override { calls << "top map"; }
    void open_table_of_collection(const QString& collection, const QString& cat) override {
        calls << "table " + collection + " / " + cat;
    }
    void open_table(int idx) override { calls << "table " + QString::number(idx); }
    void open_random_map(const QString& key) override { calls << "random " + key; }
    bool global_hot_keys(Qt::KeyboardModifiers, int key) override {
        hot_keys << key;
        return false;
    }
    QStringList calls;
    QList<int> hot_keys;
};

// A map window that counts the refreshes it is asked for.
class Counted_map : public f_tagmap {
public:
    using f_tagmap::f_tagmap;
    void Rinfresca() override {
        ++refreshes;
        f_tagmap::Rinfresca();
    }
    int refreshes = 0;
};

// Map windows that open other map windows through a recording host, as links, drops and references need.
class Map_operations_test : public Tagmap_window_test {
protected:
    void SetUp() override {
        Tagmap_window_test::SetUp();
        Set_tagmap_host(&opening_host);
        Reset_map_link_state();
    }
    void TearDown() override {
        Reset_map_link_state();
        Tagmap_window_test::TearDown();
        Set_tagmap_host(nullptr);
    }

    // As the window manager does: every open map but those of the key given refreshes after an announcement.
    void Refresh_maps_on_broadcast() {
        QObject::connect(&View_events::instance(), &View_events::items_changed, area.get(),
                         [this](const QString& except) {
                             for (f_tagmap* m : area->findChildren<f_tagmap*>()) {
                                 if (m->VL_slot != 0 && !m->VL_unloading && !Same_text(m->model.map.VL_colcat, except))
                                     m->Rinfresca();
                             }
                         });
    }
    Counted_map* Open_counted_map_window(const QString& key) {
        ++next_slot;
        opening_host.count = next_slot;
        opening_host.open_slots.insert(next_slot);
        QPointer<Counted_map> map = new Counted_map(Map_request{next_slot, key, 0});
        Put_in_mdi_area(area.get(), map);
        if (!map->Form_Load() || !map) return nullptr;
        return map;
    }
    f_tagmap* Open_map_window(const QString& key) {
        ++next_slot;
        opening_host.count = next_slot;
        opening_host.open_slots.insert(next_slot);
        return Load_tagmap_window(Map_request{next_slot, key, 0}, area.get());
    }
    int Find(const f_tagmap* map, const QString& title) const {
        for (int i = 1; i <= map->model.VL_nr_items; ++i) {
            if (map->model.tag(i).title == title) return i;
        }
        return 0;
    }
    QStringList Titles(const QString& collection, const QString& cat) {
        Recordset_ptr rs = GLB_database->OpenRecordset(
            "select item_title from repos where collection=? and cat=? order by seq, item_title", {collection, cat});
        QStringList out;
        for (; !rs->Eof(); rs->MoveNext()) out << rs->Field(0).toString();
        return out;
    }
    QString Field(qint64 item_nr, const QString& field) {
        Recordset_ptr rs = GLB_database->OpenRecordset("select " + field + " from repos where item_nr=?", {item_nr});
        return rs->Eof() ? QStringLiteral("<gone>") : rs->Field(0).toString();
    }

    Map_opening_host opening_host;
};

#pragma once

#include <QString>
#include <QtGlobal>

// What the toolbar, the general menu and the refresh broadcast ask of every view window. A kind of view
// implements what applies to it; the rest keeps these neutral answers.
class View {
public:
    virtual ~View() = default;

    // The window name that GLB_last_view records ("f_tagmap", "f_gentabx", "f_edit", ...).
    virtual QString window_name() const = 0;

    // The current item (0 for none), the SQL text of the window's item set, its collection index and category.
    virtual void form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) {
        item_nr = Get_item_nr();
        sql.clear();
        collection_idx = 0;
        cat.clear();
    }
    virtual qint64 Get_item_nr() { return 0; }
    // Re-read the items from the database.
    virtual void Rinfresca() {}
    virtual void Refresh_table() { Rinfresca(); }
};

#pragma once

#include <QString>
#include <QtGlobal>

struct Map_rename;

// What the window manager, the toolbar, the general menu and the refresh broadcast ask of every view window. A kind
// of view implements what applies to it; the rest keeps these neutral answers.
//
// Every view has one life cycle: its factory constructs it from the kind's request (shell/view_requests.h), the
// window manager puts it into its frame, hidden, and calls Form_Load once; a view that refuses is closed and deleted
// there, one that loads is shown. Load_view (shell/window_slots.h) runs the cycle.
class View {
public:
    virtual ~View() = default;

    // The window name that GLB_last_view records ("f_tagmap", "f_gentabx", "f_edit", ...).
    virtual QString window_name() const = 0;

    // Reads what the window shows. False when it must not open; why then says why, or stays empty when the window
    // has told the user itself.
    virtual bool Form_Load(QString* why) { return true; }

    // The current item (0 for none), the SQL text of the window's item set, its collection index and category.
    virtual void form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) {
        item_nr = Get_item_nr();
        sql.clear();
        collection_idx = 0;
        cat.clear();
    }
    virtual qint64 Get_item_nr() { return 0; }
    // The picture folder that the current item names ("PICDIR=" and an existing folder), for a random view of its
    // pictures; "" for none.
    virtual QString picture_folder() const { return QString(); }
    // True when an item editor shows its item as a sticky note.
    virtual bool Get_sticky_format() const { return false; }
    // Re-read the items from the database.
    virtual void Rinfresca() {}
    // Re-read after a category or collection was renamed; a view that shows the old map key goes on under the new.
    virtual void Refresh_renamed(const Map_rename& rename) { Rinfresca(); }
    virtual void Refresh_table() { Rinfresca(); }
    // The session ends and nobody can be asked (logout, shutdown, a signal to end): the view keeps its unsaved text
    // without a question, through its own save as after "Yes" at its close; where its item was deleted or changed
    // elsewhere meanwhile, as a new item. Afterwards its close finds nothing unsaved.
    virtual void Save_at_session_end() {}
    // The toolbar's print command: what the view shows, as a text export. False when the view has none.
    virtual bool Export_to_text() { return false; }
};

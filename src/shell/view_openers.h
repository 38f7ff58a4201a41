#pragma once

#include <QString>
#include <QtGlobal>

#include "shell/single_windows.h"
#include "shell/view_requests.h"

class QWidget;

// One opener per kind of view: it finds the slot, fills the kind's request, creates the window through the kind's
// factory and runs its life cycle (Load_view). A kind whose factory is not registered says it is not available yet;
// a window that refuses to load and says why has its reason shown to the user.

// Tag maps. A map key open already is closed and opened anew.
void Open_map(const QString& reference, qint64 start_item = 0);
void Open_top_map();
void Open_map_or_collection(const QString& name, bool flag);
bool Find_collection(const QString& name, bool open);
void Open_map_by_hot_key(const QString& key);
void Carica_start_maps(bool show_message);

// Tables. A collection never has two tables: an open one is closed first.
void Open_table(const Table_request& request);
void Open_table(int n);
void Open_table_of_collection(const QString& collection_name, Table_request request = {});
void Open_table_at_item(qint64 item_nr);
void Open_table_of_map(const QString& map_key);
void Show_deadlines();

// Tag map or table, as the collection prefers; alt asks for the other view.
void Open_collection(int n, bool alt, bool add_new, bool force_table, bool new_item);
void Open_map_view(const QString& map_key, bool alt);

// The SQL text of a collection's items (of one category when cat is given). All collections (45), or no
// collection (0), sets no collection condition: every item.
QString Items_of_collection_sql(int n, const QString& cat = {});
QString Items_of_collection_sql(const QString& collection, const QString& cat = {});

// Random views. Each shows its request's item set, or the pictures of its request's folder when one is given.
void New_random_map_window(Random_map_request request);
void Random_map_of_collection(int n);
// Asks how many random items to show (1 to 10) and opens them over the item set, two seconds apart: the first at
// once, the others from the event loop (shell/staggered_opening.h).
constexpr int kRandom_item_spacing_ms = 2000;
void Random_items(Random_item_request request);
void Random_item_of_collection(int n);

// The lowest free slot; when every slot is in use the message is shown and 0 comes back (nothing may open).
int Free_edit_slot();
int Free_random_map_slot();
int Free_random_item_slot();

// A new item editor on the item, in the first free editor slot; nullptr when none opened.
QWidget* Open_item_editor(qint64 item_nr, bool sticky);
// The same with the whole request (its slot is chosen here).
QWidget* Open_item_editor(Edit_request request);

// The windows that exist once (shell/single_windows.h). An open one is brought forward, or with anew closed and
// opened again; nullptr when none is open afterwards. A window that takes a request opens here on an empty one.
QWidget* Open_single_window(Single_kind kind, bool anew = false);
// The single windows that take a request.
void Open_calendar_window(const Calendar_request& request);
void Open_tree_window(const Tree_request& request);
// The map list, opened anew on the find text.
void Open_map_list(const Map_list_request& request);
void Open_image_viewer_panel();

#pragma once

#include <QString>
#include <functional>
#include <memory>

class QMenu;
class QPoint;
class f_gentabx;

// The table window's popup menu m_popup: its entries in their order (objectName = the entry's name), captions
// rewritten for the current row, entries that do not apply hidden or disabled.

// Builds the menu and runs it at global_pos (screen coordinates). The grid's right click and the context-menu key
// call it.
void Show_table_popup(f_gentabx& w, const QPoint& global_pos);

// The menu as Show_table_popup would show it, not shown; its entries run their commands on w when triggered.
std::unique_ptr<QMenu> Make_table_popup(f_gentabx& w);

// How a built menu is run; the default runs it modally at the position. Tests install their own (nullptr restores
// the default).
using Table_popup_runner = std::function<void(QMenu& menu, const QPoint& global_pos)>;
void Set_table_popup_runner(Table_popup_runner runner);

// The commands of the menu that change items or the table. Each is one whole user action: it asks its questions,
// makes its change in one transaction (a failure shows a message and changes nothing), and refreshes every open
// view.
void m_bulk_replace_of_category_Click(f_gentabx& w);
void m_bulk_replace_of_collection_Click(f_gentabx& w);
void m_bulk_replace_collection_for_all_cats_Click(f_gentabx& w);
void m_delete_all_filtered_records_Click(f_gentabx& w);
void m_sort_current_cat_Click(f_gentabx& w);
void m_sort_all_cat_Click(f_gentabx& w);
void m_convert_current_content_into_items_Click(f_gentabx& w);
void m_insert_auto_dialing_number_Click(f_gentabx& w);
void m_filter_on_pictures_Click(f_gentabx& w);

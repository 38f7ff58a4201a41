#pragma once

#include <QString>
#include <QVariant>
#include <functional>

class f_tagmap;

// Commands of a map window that other parts of the tag maps provide (sorting, editing tags, references, views
// from a map...). The window's keys and menu entries run them by name; an entry without a registered command is
// disabled and its key does nothing. A command returns whether it acted.
using Map_operation = std::function<bool(f_tagmap& map, const QVariant& argument)>;

namespace Map_op {
inline const QString set_nr_columns = QStringLiteral("Set_nr_columns");  // argument: the number of columns
inline const QString random_item_view_of_selected_tag = QStringLiteral("Random_item_view_of_selected_tag");
inline const QString random_map_of_cat = QStringLiteral("m_random_map_of_cat_Click");
inline const QString table_view_of_this_map = QStringLiteral("m_table_view_of_this_map_Click");
inline const QString open_parent_map = QStringLiteral("Open_parent_map");
inline const QString insert_reference = QStringLiteral("m_insert_reference_to_another_map_Click");
inline const QString rename_map = QStringLiteral("m_change_topic_name_Click");
inline const QString rename_tag = QStringLiteral("Rename_tag");
inline const QString sort = QStringLiteral("m_sort_Click");
inline const QString search_in_collection = QStringLiteral("m_search_in_this_collection_Click");
inline const QString insert_tag = QStringLiteral("Insert_tag");
inline const QString remove_tag = QStringLiteral("Remove_tag");
inline const QString delete_map = QStringLiteral("m_delete_topic_Click");
// argument: the reference text offered; acts (returns true) only while a request waits in another map
inline const QString complete_insert_reference = QStringLiteral("Complete_insert_reference");
inline const QString complete_copy_items = QStringLiteral("Complete_copy_items");
inline const QString open_child_maps = QStringLiteral("Open_child_maps");
}  // namespace Map_op

void Register_map_operation(const QString& name, Map_operation operation);
bool Has_map_operation(const QString& name);
// False when no command is registered under the name.
bool Run_map_operation(const QString& name, f_tagmap& map, const QVariant& argument = QVariant());

#pragma once

#include <QString>

class f_tagmap;

// Turning the current tag's item into a link to a file or a folder: its content becomes "LINK=" and the path.
namespace Map_op {
inline const QString insert_link_to_file = QStringLiteral("m_insert_link_to_a_file_Click");
inline const QString insert_link_to_directory = QStringLiteral("m_insert_link_to_directory_Click");
}  // namespace Map_op

inline const QString kLink_not_available = QStringLiteral("Funtion not available for this type of item");

// Registers both commands with the map windows.
void Register_link_operations();

void m_insert_link_to_a_file_Click(f_tagmap& map);
void m_insert_link_to_directory_Click(f_tagmap& map);

#pragma once

#include <QString>

class f_tagmap;

// Turning the current tag's item into a link to a file or a folder: its content becomes "LINK=" and the path.
inline const QString kLink_not_available = QStringLiteral("Funtion not available for this type of item");

void m_insert_link_to_a_file_Click(f_tagmap& map);
void m_insert_link_to_directory_Click(f_tagmap& map);

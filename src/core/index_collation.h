#pragma once

#include <QString>

// Which collation a file's indexes were last built with, kept in gen_params. A file without this mark (written by an
// earlier version) has its indexes rebuilt once as it is opened.
inline const QString kIndex_collation_key = QStringLiteral("index_collation");
inline const QString kIndex_collation = QStringLiteral("engine nocase");

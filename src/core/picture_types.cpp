/*
 * Tells pictures by the end of their file name and derives extensions, mime types and a dialog
 * filter, with each function walking kPicture_types. The QString name test goes through
 * Picture_extension_of, while the byte version compares in place without building a string.
 */
#include "core/picture_types.h"

#include <cstring>

namespace {
// Folds ASCII letters only, so other bytes of a name pass through unchanged whatever the locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool Is_picture_file_name(const char* name, std::size_t length) {
    for (const Picture_type& t : kPicture_types) {
        const std::size_t n = std::strlen(t.extension);
        // The length test keeps the index of the dot in range: "a.jpg" has length 5 and n 3, so
        // name[1] is tested.
        if (length < n + 1 || name[length - n - 1] != '.') continue;
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i) same = Lower(name[length - n + i]) == t.extension[i];
        if (same) return true;
    }
    return false;
}

QString Picture_extension_of(const QString& name) {
    for (const Picture_type& t : kPicture_types) {
        const QString dot_ext = QLatin1Char('.') + QLatin1String(t.extension);
        // Matching the dot too keeps "ajpg" out; for "a.JPEG" the last 5 - 1 characters give
        // "JPEG".
        if (name.endsWith(dot_ext, Qt::CaseInsensitive)) return name.right(dot_ext.size() - 1);
    }
    return {};
}

bool Is_picture_file_name(const QString& name) {
    return !Picture_extension_of(name).isEmpty();
}

QString Picture_mime_type(const QString& extension) {
    QString ext = extension.toLower();
    if (ext.startsWith('.')) ext.remove(0, 1);
    for (const Picture_type& t : kPicture_types)
        if (ext == QLatin1String(t.extension)) return QLatin1String(t.mime);
    return {};
}

QStringList Picture_mime_types() {
    QStringList out;
    // "jpg" and "jpeg" share one mime type, which is listed once.
    for (const Picture_type& t : kPicture_types)
        if (!out.contains(QLatin1String(t.mime))) out.append(QLatin1String(t.mime));
    return out;
}

QString Picture_dialog_filter() {
    QStringList patterns;
    for (const Picture_type& t : kPicture_types) patterns.append(QStringLiteral("*.") + QLatin1String(t.extension));
    const QString list = patterns.join(';');
    return "Image (" + list + ")|" + list;
}

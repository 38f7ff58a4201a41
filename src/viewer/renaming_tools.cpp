#include "viewer/renaming_tools.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "core/file_copy.h"
#include "viewer/picture_search.h"

bool Name_qualifies(Rename_tool tool, const QString& name, const QString& text) {
    switch (tool) {
        case Rename_tool::add_string:
            return !name.contains(text, Qt::CaseInsensitive);
        case Rename_tool::remove_string:
            return name.startsWith(text, Qt::CaseInsensitive);
        case Rename_tool::sequence:
            return Is_picture_name(name) && !name.contains(text, Qt::CaseInsensitive);
    }
    return false;
}

QString New_file_name(Rename_tool tool, const QString& name, const QString& text, int count) {
    switch (tool) {
        case Rename_tool::add_string:
            return text + name;
        case Rename_tool::remove_string:
            return name.mid(text.size());
        case Rename_tool::sequence:
            return text + QString::number(count).rightJustified(4, '0') + name.right(4);
    }
    return name;
}

QStringList Renamable_files(const QString& folder) {
    QStringList names;
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.isEmpty() ? "." : path.constData());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        bool regular = e->d_type == DT_REG;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            regular = ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        }
        if (regular) names.append(QFile::decodeName(e->d_name));
    }
    ::closedir(dir);
    return names;
}

Rename_outcome Rename_files(Rename_tool tool, const QString& folder, const QString& text) {
    Rename_outcome out;
    if (text.isEmpty()) return out;
    const QString base = folder.endsWith('/') ? folder : folder + '/';
    for (QString name : Renamable_files(folder)) {
        while (Name_qualifies(tool, name, text)) {
            const QString new_name = New_file_name(tool, name, text, out.count + 1);
            if (new_name.isEmpty()) {
                out.error = "The file " + name + " would be left without a name; it keeps its name.";
                return out;
            }
            QString why;
            if (const int err = Rename_without_replacing(base + name, base + new_name, &why); err != 0) {
                out.error = "Error " + QString::number(err) + " - " + why;
                return out;
            }
            ++out.count;
            out.last_new_name = new_name;
            name = new_name;
            if (tool != Rename_tool::remove_string) break;
        }
    }
    return out;
}

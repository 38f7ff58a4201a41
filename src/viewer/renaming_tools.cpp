/*
 * Renames the files of one folder in a single pass and reports the result in a Rename_outcome.
 * Rename_files checks the string, takes the whole sorted list from Renamable_files before the
 * first rename, then asks Name_qualifies which names take part and New_file_name what they become.
 * A new name turned down by New_name_problem or by the rename itself costs only that file its
 * turn. No state outlives a call: the sequence finds its starting number in the folder's names.
 */
#include "viewer/renaming_tools.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "core/file_copy.h"
#include "core/picture_types.h"
#include "pictures/picture_folders.h"

QString Name_part_problem(const QString& text) {
    // A null character is refused as well, because a path handed to the system as a C string ends
    // there.
    if (text.contains(u'/') || text.contains(QChar(0)))
        return "The string \"" + text +
               "\" holds \"/\", which a file name cannot hold: the files would move to "
               "another folder.";
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        return "The string \"" + text + "\" names a folder, not part of a file name.";
    return {};
}

// Adding and numbering skip a name that already holds the string anywhere, whatever its letter
// case: with "sun", Sunset.jpg is left alone. This keeps a second run from treating the same files
// again.
bool Name_qualifies(Rename_tool tool, const QString& name, const QString& text) {
    switch (tool) {
        case Rename_tool::add_string:
            return !name.contains(text, Qt::CaseInsensitive);
        case Rename_tool::remove_string:
            return name.startsWith(text, Qt::CaseInsensitive);
        case Rename_tool::sequence:
            return Is_picture_file_name(name) && !name.contains(text, Qt::CaseInsensitive);
    }
    return false;
}

// For the sequence, "trip" and 7 give trip0007 and the extension; 12345 keeps its five digits. The
// removal cuts by length alone, so the caller must first have found the string at the front.
QString New_file_name(Rename_tool tool, const QString& name, const QString& text, int count) {
    switch (tool) {
        case Rename_tool::add_string:
            return text + name;
        case Rename_tool::remove_string:
            return name.mid(text.size());
        case Rename_tool::sequence:
            return text + QString::number(count).rightJustified(4, '0') + "." + Picture_extension_of(name);
    }
    return name;
}

int Last_sequence_number(const QStringList& names, const QString& text) {
    // Escaping makes dots or brackets in the string plain characters. At most nine digits keep the
    // value within an int, and one dot may follow: trip12.jpg counts as 12, trip12.tar.gz does not
    // count.
    const QRegularExpression pattern("^" + QRegularExpression::escape(text) + "([0-9]{1,9})\\.[^.]+$",
                                     QRegularExpression::CaseInsensitiveOption);
    int last = 0;
    for (const QString& name : names)
        if (const QRegularExpressionMatch m = pattern.match(name); m.hasMatch())
            last = std::max(last, m.captured(1).toInt());
    return last;
}

QStringList Renamable_files(const QString& folder, QStringList* unreadable) {
    QStringList names;
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.isEmpty() ? "." : path.constData());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        bool regular = e->d_type == DT_REG;
        // Some file systems do not report the type while listing. The file is then asked directly,
        // without following a link, so links stay out here too.
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            regular = ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        }
        if (!regular) continue;
        const QString name = QFile::decodeName(e->d_name);
        // A name whose text does not lead back to its bytes cannot be renamed by that text.
        if (QFile::encodeName(name) != QByteArray(e->d_name)) {
            if (unreadable) unreadable->append(name);
            continue;
        }
        names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), Natural_less);
    if (unreadable) std::sort(unreadable->begin(), unreadable->end(), Natural_less);
    return names;
}

namespace {
// Why the file may not take the new name, "" when it may: a name that would be empty, hidden (a leading dot, which
// file managers and the folder listings pass over) or only the file's extension.
QString New_name_problem(const QString& original, const QString& new_name) {
    if (new_name.isEmpty() || new_name == QLatin1String(".") || new_name == QLatin1String(".."))
        return "it would be left without a name";
    if (new_name.startsWith(u'.'))
        return "the new name \"" + new_name + "\" starts with a dot: the file would be hidden";
    // Taking "IMG." from IMG.jpg would leave just jpg. A file without an extension skips this
    // test.
    const QString extension = QFileInfo(original).suffix();
    if (!extension.isEmpty() && new_name.compare(extension, Qt::CaseInsensitive) == 0)
        return "the new name \"" + new_name + "\" would be only the extension";
    return {};
}
}  // namespace

Rename_outcome Rename_files(Rename_tool tool, const QString& folder, const QString& text) {
    Rename_outcome out;
    // Every name starts with the empty string, so the removal loop below would never end with one.
    if (text.isEmpty()) return out;
    if (const QString problem = Name_part_problem(text); !problem.isEmpty()) {
        out.refused = problem;
        return out;
    }
    const QString base = folder.endsWith('/') ? folder : folder + '/';
    QStringList unreadable;
    const QStringList names = Renamable_files(folder, &unreadable);
    for (const QString& name : unreadable)
        out.passed_over.append(name + ": the name is not valid in the system's encoding; rename it by hand first");
    int number = tool == Rename_tool::sequence ? Last_sequence_number(names, text) : 0;
    // Counts the numbers found taken over the whole run, not per file; from the thousandth on, the
    // file is passed over instead of trying the next number.
    int taken = 0;
    for (const QString& name : names) {
        if (!Name_qualifies(tool, name, text)) continue;
        // The removal takes every leading repetition of the string at once.
        QString removed = name;
        // Removing "IMG_" turns IMG_IMG_1.jpg into 1.jpg. Each round shortens the name, so the
        // loop ends, at the latest with an empty name that New_name_problem turns down.
        if (tool == Rename_tool::remove_string)
            while (!removed.isEmpty() && Name_qualifies(tool, removed, text))
                removed = New_file_name(tool, removed, text, 0);
        for (;;) {
            const QString new_name =
                tool == Rename_tool::remove_string ? removed : New_file_name(tool, name, text, number + 1);
            if (const QString problem = New_name_problem(name, new_name); !problem.isEmpty()) {
                out.passed_over.append(name + ": " + problem);
                break;
            }
            QString why;
            if (const int err = Rename_without_replacing(base + name, base + new_name, &why); err != 0) {
                // A number taken meanwhile: the next free one.
                if (tool == Rename_tool::sequence && err == kFile_already_exists && ++taken < 1000) {
                    ++number;
                    continue;
                }
                out.passed_over.append(name + ": Error " + QString::number(err) + " - " + why);
                break;
            }
            ++out.count;
            // The number moves on only after a rename or a collision, so a file passed over for
            // another reason leaves no gap.
            if (tool == Rename_tool::sequence) ++number;
            out.last_new_name = new_name;
            out.renamed.emplace_back(name, new_name);
            break;
        }
    }
    return out;
}

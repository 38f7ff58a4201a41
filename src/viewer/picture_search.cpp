/*
 * Walks a folder tree for picture files in small portions, so that the caller can do other work in
 * between. The constructor queues the start folder; step reads entries up to its limit, queues the
 * subfolders it meets and collects matching pictures, which take_found hands over. One open folder
 * and the queue carry the walk from call to call, so step is called until it returns false, and
 * take_found once more after that.
 */
#include "viewer/picture_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <cstring>

#include "core/picture_types.h"

QString Path_below(const QString& root, const QString& path) {
    QString folder = root;
    while (folder.endsWith('/')) folder.chop(1);
    // The slash keeps "/pics2/c.jpg" from counting as below "/pics"; "/pics/a/b.jpg" gives
    // "a/b.jpg".
    folder += '/';
    if (!path.startsWith(folder)) return path;
    return path.mid(folder.size());
}

bool Search_terms::matches(const QString& root, const QString& path) const {
    return matches_below(Path_below(root, path));
}

// Blank strings do not count. With "cat", "" and "dog", the path "cats/x.jpg" has one hit of two
// wanted: enough for "or", too few for "and".
bool Search_terms::matches_below(const QString& below) const {
    int wanted = 0, hits = 0;
    for (const QString& s : strings) {
        if (s.trimmed().isEmpty()) continue;
        ++wanted;
        if (below.contains(s, Qt::CaseInsensitive)) ++hits;
    }
    // Without this, an "or" search with no strings would match nothing, since it needs at least
    // one hit.
    if (wanted == 0) return true;
    return use_and ? hits == wanted : hits >= 1;
}

QString Search_question(const Search_terms& terms, const QString& root) {
    QStringList types;
    for (const Picture_type& t : kPicture_types) types.append(QLatin1String(t.extension));
    QString text = "All " + types.join('/') + " files ";
    if (!(terms.strings[0] + terms.strings[1] + terms.strings[2]).isEmpty()) {
        const QString joint = terms.use_and ? "and" : "or";
        text += " whose names contain string in 'find 1' " + joint + " string in 'find 2' " + joint +
                " string in 'find 3' ";
    }
    return text + " in directory \"" + root + "\" and all subdirectories will be searched. Proceed?";
}

QString Search_progress_text(qint64 folders, qint64 entries, qint64 found) {
    return "directories searched: " + QString::number(folders) + "  --  files searched: " + QString::number(entries) +
           "  --  files found: " + QString::number(found) + " ";
}

QString Search_thumbnail_prefix(const Search_terms& terms) {
    // The strings go in as typed: "cat", "dog" and "" give "search_and_cat$dog$_". A "/" is not
    // removed, so the caller must look for it.
    return QString(terms.use_and ? "search_and_" : "search_or_") + terms.strings[0] + "$" + terms.strings[1] + "$" +
           terms.strings[2] + "_";
}

struct Picture_search::Open_folder {
    DIR* dir = nullptr;
    QByteArray path;
    ~Open_folder() {
        if (dir) ::closedir(dir);
    }
};

Picture_search::Picture_search(const QString& root, Search_terms terms) : terms_(std::move(terms)) {
    for (const QString& s : terms_.strings)
        if (!s.trimmed().isEmpty()) blank_terms_ = false;
    // Paths stay in the file system's own bytes, so a name that cannot be decoded cleanly can
    // still be opened.
    QByteArray start = QFile::encodeName(root);
    while (start.size() > 1 && start.endsWith('/')) start.chop(1);
    if (start.isEmpty()) start = "/";
    // Empty for "/", so that root_.size() + 1 skips exactly the root and one slash in both cases:
    // 1 character for "/", 6 for "/pics".
    root_ = start == "/" ? QByteArray() : start;
    queue_.push_back(start);
}

// Defined here because the unique_ptr can only destroy Open_folder where that type is complete.
Picture_search::~Picture_search() = default;

bool Picture_search::open_next() {
    current_.reset();
    while (!queue_.empty()) {
        QByteArray folder = std::move(queue_.front());
        queue_.pop_front();
        ++folders_;
        DIR* dir = ::opendir(folder.constData());
        if (!dir) {
            // A folder that cannot be opened is counted here and in folders_, and the search goes
            // on with the next.
            ++unreadable_;
            continue;
        }
        current_ = std::make_unique<Open_folder>();
        current_->dir = dir;
        if (folder == "/") folder.clear();
        current_->path = std::move(folder);
        return true;
    }
    return false;
}

// True means the limit was reached, not that something was found. A limit of 0 returns true
// without any progress.
bool Picture_search::step(int max_entries) {
    if (finished_) return false;
    int handled = 0;
    while (handled < max_entries) {
        if (!current_ && !open_next()) {
            finished_ = true;
            return false;
        }
        const dirent* e = ::readdir(current_->dir);
        if (!e) {
            current_.reset();
            continue;
        }
        const char* name = e->d_name;
        // Following these two would walk the same folder and its parent again without end.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        ++handled;
        ++entries_;
        const size_t length = std::strlen(name);
        unsigned char type = e->d_type;
        const bool picture = Is_picture_file_name(name, length);
        // Some file systems report no type, so the entry itself has to be examined.
        if (type == DT_UNKNOWN || (picture && type == DT_LNK)) {
            // Links to pictures count as pictures; links to folders are not followed.
            struct stat st {};
            const int flags = type == DT_LNK ? 0 : AT_SYMLINK_NOFOLLOW;
            if (::fstatat(::dirfd(current_->dir), name, &st, flags) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            if (e->d_type == DT_LNK && type == DT_DIR) continue;
        }
        // Tested before the name, so a folder called "a.jpg" is searched and not listed.
        if (type == DT_DIR) {
            QByteArray sub = current_->path;
            sub += '/';
            sub.append(name, static_cast<qsizetype>(length));
            queue_.push_back(std::move(sub));
            continue;
        }
        if (type != DT_REG || !picture) continue;
        QByteArray full = current_->path;
        full += '/';
        full.append(name, static_cast<qsizetype>(length));
        if (!blank_terms_) {
            // The searched folder's own path takes no part.
            if (!terms_.matches_below(QFile::decodeName(full.mid(root_.size() + 1)))) continue;
        }
        QString text = QFile::decodeName(full);
        ++found_;
        found_since_.append(std::move(text));
    }
    return true;
}

QStringList Picture_search::take_found() {
    QStringList out;
    // The swap empties the member, so each path is handed out once.
    out.swap(found_since_);
    return out;
}

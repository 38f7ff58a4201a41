/*
 * Finds picture files through the POSIX directory calls, reads their modification times and sorts
 * them. The tree scan and the single folder listing both run on one walker object, which gathers
 * paths, counters and stop flags across the folders it is given. Paths stay raw bytes during the
 * walk and become text once an entry is known to be a picture, so that names which would not
 * survive the conversion can be counted and left out. Sorting is a separate step that keeps paths
 * and times paired by index.
 */
#include "pictures/picture_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <deque>
#include <numeric>

#include "core/picture_types.h"

namespace {
constexpr qint64 kPoll_interval_ms = 30;

// A name a list can hold: the text it decodes to leads back to the same bytes, and it has no line break.
bool Listable(const QByteArray& path, QString& text) {
    if (path.contains('\n') || path.contains('\r')) return false;
    text = QFile::decodeName(path);
    // Bytes that do not decode turn into replacement characters, which encode to different bytes,
    // so the comparison fails for such names.
    return QFile::encodeName(text) == path;
}

enum class Kind { file, folder, other };

// Relies on the type readdir supplies and calls fstatat just for links and for file systems that
// report no type, which spares a system call for ordinary entries.
Kind Entry_kind(int dir_fd, const dirent* e) {
    unsigned char type = e->d_type;
    if (type == DT_REG) return Kind::file;
    if (type == DT_DIR) return Kind::folder;
    struct stat st {};
    if (type == DT_UNKNOWN) {
        // Looks at the link itself, so that a link to a folder is not taken for a folder.
        if (::fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::other;
        if (S_ISREG(st.st_mode)) return Kind::file;
        if (S_ISDIR(st.st_mode)) return Kind::folder;
        if (!S_ISLNK(st.st_mode)) return Kind::other;
        type = DT_LNK;
    }
    // A link to a picture shows that picture; a link to a folder is not followed.
    if (type == DT_LNK && ::fstatat(dir_fd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) return Kind::file;
    return Kind::other;
}

// One object serves a whole scan: the entry count, poll time, limit and result carry over from
// folder to folder. It keeps a reference to the poll function, which must outlive it.
class Walk {
public:
    // A filter of blanks counts as none, but any other filter keeps its leading and trailing
    // spaces as part of the search.
    Walk(const QString& filter, const Walk_poll& poll, int limit)
        : filter_(filter.trimmed().isEmpty() ? QString() : filter), poll_(poll), limit_(limit) {
        clock_.start();
    }

    // Lists one folder; its subfolders go to `folders` when given. False when the walk is to stop.
    bool list(const QByteArray& folder, std::deque<QByteArray>* folders) {
        // The root is held as an empty array, so that adding '/' and a name gives "/name" and not
        // "//name"; it has to be put back for opendir.
        DIR* dir = ::opendir(folder.isEmpty() ? "/" : folder.constData());
        if (!dir) return true;  // an unreadable folder holds nothing to show
        const int fd = ::dirfd(dir);
        bool go_on = true;
        while (const dirent* e = ::readdir(dir)) {
            // The clock is looked at on every 64th entry, counted across folders, to keep the cost
            // per entry low.
            if ((++entries_ & 63) == 0 && !poll()) {
                go_on = false;
                break;
            }
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            const size_t length = std::strlen(name);
            const bool picture = Is_picture_file_name(name, length);
            // Without a folder queue, a name that is no picture is dropped before its type is
            // looked up.
            if (!picture && !folders) continue;
            const Kind kind = Entry_kind(fd, e);
            QByteArray path = folder;
            path += '/';
            path.append(name, static_cast<qsizetype>(length));
            // Kind goes before name: a folder called "trip.jpg" is queued as a folder and not
            // listed as a picture.
            if (kind == Kind::folder) {
                // Hidden folders (".thumbnails", ".git") hold no pictures of the user's; the question about
                // subfolders does not count them either.
                if (folders && name[0] != '.') folders->push_back(std::move(path));
                continue;
            }
            if (kind != Kind::file || !picture) continue;
            QString text;
            if (!Listable(path, text)) {
                ++out_.unlisted_names;
                continue;
            }
            if (!filter_.isEmpty() && !text.contains(filter_, Qt::CaseInsensitive)) continue;
            // Tested before adding, so the flag means that a further match was met: with a limit
            // of 2, exactly two pictures leave it false and a third sets it.
            if (limit_ >= 0 && out_.paths.size() >= limit_) {
                out_.limit_reached = true;
                go_on = false;
                break;
            }
            out_.paths.append(text);
        }
        ::closedir(dir);
        return go_on;
    }

    // Returns true without asking when there is no poll function or the last question is less than
    // the interval old.
    bool poll() {
        if (!poll_ || clock_.elapsed() - last_poll_ < kPoll_interval_ms) return true;
        // Taken before the call, so the interval runs from the start of one question to the start
        // of the next.
        last_poll_ = clock_.elapsed();
        if (poll_()) return true;
        out_.stopped = true;
        return false;
    }

    Picture_listing& result() { return out_; }

private:
    const QString filter_;
    const Walk_poll& poll_;
    const int limit_;
    QElapsedTimer clock_;
    qint64 last_poll_ = 0;
    quint64 entries_ = 0;
    Picture_listing out_;
};

// Plain ASCII is folded by adding 32 to capitals, which spares the Unicode lookup for the
// commonest characters.
QChar Folded(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80) return QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
    return c.toCaseFolded();
}

// Drops trailing slashes and turns the root into an empty array: "/a/b//" becomes "/a/b" and "/"
// becomes "".
QByteArray Folder_bytes(const QString& folder) {
    QByteArray f = QFile::encodeName(folder);
    while (f.size() > 1 && f.endsWith('/')) f.chop(1);
    if (f == "/") f.clear();
    return f;
}
}  // namespace

Picture_listing Scan_picture_tree(const QString& root, const QString& filter, const Walk_poll& poll, int limit) {
    Walk walk(filter, poll, limit);
    std::deque<QByteArray> queue{Folder_bytes(root)};
    while (!queue.empty()) {
        // Moved out first because pop_front destroys the element. Subfolders join at the back of
        // the same queue, which makes the walk breadth first.
        const QByteArray folder = std::move(queue.front());
        queue.pop_front();
        // Asking again between folders keeps a tree of small folders responsive too.
        if (!walk.list(folder, &queue) || !walk.poll()) break;
    }
    return std::move(walk.result());
}

Picture_listing List_folder_pictures(const QString& folder, const Walk_poll& poll, int limit) {
    Walk walk(QString(), poll, limit);
    // The null queue means that subfolders are neither collected nor entered.
    walk.list(Folder_bytes(folder), nullptr);
    return std::move(walk.result());
}

bool Folder_has_subfolders(const QString& folder) {
    const QByteArray f = Folder_bytes(folder);
    DIR* dir = ::opendir(f.isEmpty() ? "/" : f.constData());
    if (!dir) return false;
    bool found = false;
    while (const dirent* e = ::readdir(dir)) {
        // Skips "." and ".." along with the hidden names.
        if (e->d_name[0] == '.') continue;
        if (e->d_type == DT_DIR) {
            found = true;
        } else if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            found = ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (found) break;
    }
    ::closedir(dir);
    return found;
}

// Gives one entry per path in the same order, so the result can go to Sort_pictures beside the
// paths. For a link, stat gives the time of the file it points to.
QList<QDateTime> File_datetimes(const QStringList& paths) {
    QList<QDateTime> out;
    out.reserve(paths.size());
    for (const QString& p : paths) {
        struct stat st {};
        if (::stat(QFile::encodeName(p).constData(), &st) != 0) {
            out.append(QDateTime());
            continue;
        }
        out.append(QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000));
    }
    return out;
}

bool Natural_less(const QString& a, const QString& b) {
    // Names of one tree share long leading parts: what is the same in both is passed over at once, back to the start
    // of the number it ends in, which is compared by value.
    const qsizetype shorter = std::min(a.size(), b.size());
    // "a12" and "a15" first differ at index 2; stepping back to index 1 lets 12 and 15 be compared
    // whole.
    qsizetype same = 0;
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    while (same < shorter && pa[same] == pb[same]) ++same;
    while (same > 0 && pa[same - 1].isDigit()) --same;
    qsizetype i = same, j = same;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit()) ++ei;
            while (ej < b.size() && b[ej].isDigit()) ++ej;
            // By value: leading zeros aside, the longer run is the larger number.
            qsizetype si = i, sj = j;
            while (si + 1 < ei && a[si] == u'0') ++si;
            while (sj + 1 < ej && b[sj] == u'0') ++sj;
            // Digits are never converted to a number, so long runs cannot overflow. "007" shrinks
            // to "7" and comes before "12", and a run of zeros keeps its last one.
            if (ei - si != ej - sj) return ei - si < ej - sj;
            // With equal lengths, comparing the digits as text gives the same order as comparing
            // their values.
            const int c = QStringView(a).sliced(si, ei - si).compare(QStringView(b).sliced(sj, ej - sj));
            if (c != 0) return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = Folded(a[i]), cb = Folded(b[j]);
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    // When one name runs out first, it goes first: "a1" before "a1b".
    if ((i < a.size()) != (j < b.size())) return j < b.size();
    // Equal but for letter case or leading zeros: a fixed order all the same.
    return a < b;
}

// Sorts a list of indexes and then builds both lists from it, so each path keeps its own time.
void Sort_pictures(QStringList& paths, QList<QDateTime>& datetimes, bool by_datetime, bool descending) {
    const qsizetype n = paths.size();
    // Keeps every index valid when fewer times than paths are passed; the added ones are invalid
    // date-times.
    datetimes.resize(n);
    std::vector<qsizetype> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    auto less = [&](qsizetype a, qsizetype b) {
        if (by_datetime) return datetimes[a] < datetimes[b];
        return Natural_less(paths[a], paths[b]);
    };
    if (descending) {
        // Swapping the arguments keeps equal keys in their given order, which reversing an
        // ascending result would not.
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return less(b, a); });
    } else {
        std::stable_sort(order.begin(), order.end(), less);
    }
    QStringList sorted_paths;
    QList<QDateTime> sorted_times;
    sorted_paths.reserve(n);
    sorted_times.reserve(n);
    for (const qsizetype i : order) {
        sorted_paths.append(paths[i]);
        sorted_times.append(datetimes[i]);
    }
    paths = std::move(sorted_paths);
    datetimes = std::move(sorted_times);
}

/*
 * Walks a folder tree in time slices and collects the matching paths. start queues the root; step
 * opens the next queued folder, reads its entries and passes them to examine, which queues
 * subfolders and tests files. A folder is tested only when its own turn to be opened comes. The
 * queue, the open handle and the visited set carry the walk from one step to the next, while
 * take_hits empties the results. The free functions at the end turn paths and stored values into
 * what a window shows or stores.
 */
#include "items/file_search_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

namespace {
constexpr int kFile_links = 3;
constexpr int kInternet_urls = 4;
constexpr double kFar_away = 45000;
// Entries examined between two looks at the clock.
constexpr int kEntries_per_clock_check = 64;

QByteArray Child_path(const QByteArray& folder, const char* name) {
    QByteArray path = folder;
    // The root already ends in a slash: "/" and "etc" give "/etc", while "/home" and "a" give
    // "/home/a".
    if (!path.endsWith('/')) path += '/';
    path += name;
    return path;
}
}  // namespace

bool File_search_matches(const QString& text, const QString& search_text) {
    return search_text.isEmpty() || text.contains(search_text, Qt::CaseInsensitive);
}

void File_search_walk::Dir_closer::operator()(void* dir) const {
    if (dir) closedir(static_cast<DIR*>(dir));
}

File_search_walk::File_search_walk() = default;
File_search_walk::~File_search_walk() = default;

// Hits not yet taken from an earlier walk are dropped. An empty start folder queues nothing, so
// the first step returns false.
void File_search_walk::start(const QByteArray& start_folder, const File_search_filter& filter) {
    stop();
    filter_ = filter;
    hits_.clear();
    folders_listed_ = entries_examined_ = folders_unreadable_ = 0;
    // Trailing slashes are cut but one character always stays: "/home//" becomes "/home" and "//"
    // becomes "/".
    QByteArray root = start_folder;
    while (root.size() > 1 && root.endsWith('/')) root.chop(1);
    if (!root.isEmpty()) queue_.push_back(root);
}

// Hits and counters stay, so take_hits still delivers what was found before the stop.
void File_search_walk::stop() {
    dir_.reset();
    queue_.clear();
    visited_.clear();
    folder_.clear();
}

bool File_search_walk::running() const {
    return dir_ || !queue_.empty();
}

std::vector<File_search_hit> File_search_walk::take_hits() {
    std::vector<File_search_hit> out;
    out.swap(hits_);
    return out;
}

bool File_search_walk::matches(const QByteArray& text) const {
    // Testing for an empty text first saves decoding every path.
    return filter_.text.isEmpty() || File_search_matches(QString::fromUtf8(text), filter_.text);
}

bool File_search_walk::open_next_folder() {
    while (!queue_.empty()) {
        folder_ = std::move(queue_.front());
        queue_.pop_front();
        DIR* dir = opendir(folder_.constData());
        if (!dir) {
            // A folder that vanished since it was seen is passed over; one that cannot be read is counted.
            if (errno != ENOENT && errno != ENOTDIR) {
                ++folders_unreadable_;
                if (matches(folder_)) hits_.push_back({folder_, true});
            }
            continue;
        }
        struct stat st {};
        // fstat asks about the handle already open, so the identity is that of the folder really
        // entered. If it fails, the folder is listed without the check for a repeat.
        if (fstat(dirfd(dir), &st) == 0 && !visited_.emplace(quint64(st.st_dev), quint64(st.st_ino)).second) {
            // Reached again through a link: entering it once is enough, and a link to an ancestor is no loop.
            closedir(dir);
            continue;
        }
        dir_.reset(dir);
        // Folders are matched on their whole path whatever include_dir_names says: the text "doc"
        // also hits the folder "/doc/a".
        if (matches(folder_)) hits_.push_back({folder_, true});
        ++folders_listed_;
        return true;
    }
    return false;
}

void File_search_walk::examine(const char* name, unsigned char type) {
    // Hidden entries, "." and ".." among them, are neither counted, matched nor entered.
    if (name[0] == '.') return;
    ++entries_examined_;
    QByteArray path = Child_path(folder_, name);
    bool folder = type == DT_DIR;
    // Some file systems report no entry type, so stat has to decide for those too.
    if (type == DT_LNK || type == DT_UNKNOWN) {
        // A link is taken for what it points to; a broken one, or one whose target cannot be read, is a file.
        struct stat st {};
        folder = stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (folder) {
        // Adding at the back while open_next_folder takes from the front is what makes the walk
        // breadth first.
        queue_.push_back(std::move(path));
        return;
    }
    // fromRawData does not copy the name, which is valid only until the next readdir; the match is
    // over before then.
    if (filter_.include_dir_names ? matches(path) : matches(QByteArray::fromRawData(name, qsizetype(strlen(name))))) {
        hits_.push_back({std::move(path), false});
    }
}

// The clock is read once in 64 turns, so even a budget of 0 makes 64 turns unless the walk ends
// first, and a slow folder can overrun the budget.
bool File_search_walk::step(int budget_ms) {
    QElapsedTimer clock;
    clock.start();
    int until_check = kEntries_per_clock_check;
    for (;;) {
        if (!dir_ && !open_next_folder()) return false;
        errno = 0;
        const dirent* entry = readdir(static_cast<DIR*>(dir_.get()));
        if (!entry) {
            dir_.reset();
        } else {
            examine(entry->d_name, entry->d_type);
        }
        if (--until_check <= 0) {
            until_check = kEntries_per_clock_check;
            if (clock.elapsed() >= budget_ms) return running();
        }
    }
}

QString Shown_path(const QByteArray& path, bool folder) {
    QString shown = QString::fromUtf8(path);
    for (QChar& c : shown) {
        // Adding 0x2400 leads to the Unicode control pictures: a line feed, 0x0A, is shown as
        // U+240A.
        if (c.unicode() < 0x20) c = QChar(0x2400 + c.unicode());
        if (c.unicode() == 0x7f) c = QChar(0x2421);
    }
    if (folder && !shown.endsWith('/')) shown += '/';
    return shown;
}

std::optional<QString> Path_as_text(const QByteArray& path) {
    const QString text = QFile::decodeName(path);
    // Decoding can lose bytes that are not valid text, so only a path that encodes back to the
    // same bytes is accepted.
    if (QFile::encodeName(text) != path) return std::nullopt;
    if (text.contains('\n') || text.contains('\r') || text.contains('*')) return std::nullopt;
    return text;
}

std::optional<QString> File_search_question(const QString& start_folder, const QString& search_text) {
    // Only the whole tree from the root asks first.
    if (start_folder != "/") return std::nullopt;
    QString q = "All files ";
    if (!search_text.trimmed().isEmpty()) q += "whose names contain the string \"" + search_text + "\" which are ";
    q += " in directory \"" + start_folder + "\" and all subdirectories will be searched. Proceed?";
    return q;
}

int File_link_collection(const QString& path) {
    return path.endsWith(".url", Qt::CaseInsensitive) || path.endsWith(".htm", Qt::CaseInsensitive) ? kInternet_urls
                                                                                                    : kFile_links;
}

double Search_window_coordinate(const std::optional<double>& stored, double screen, double window) {
    // With a screen of 20000 and a window of 8000, a missing value gives 6000. A window of 22000
    // would give -1000, which the next line raises to 0.
    double v = stored ? (*stored > kFar_away ? 0 : *stored) : (screen - window) / 2;
    return v < 0 ? 0 : v;
}

std::optional<double> Stored_coordinate(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    // Only the start of the text has to be a number: "120.5abc" reads as 120.5.
    static const QRegularExpression number(R"(^\s*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?))");
    const auto match = number.match(text);
    if (!match.hasMatch()) return 0.0;
    return match.captured(1).toDouble();
}

#pragma once

#include <QByteArray>
#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// The file search's walk, apart from any window: breadth first from a start folder, a folder's own entries before
// those of its subfolders, in steps that end when their time is up so that the window answers in between.
//
// Paths are kept as the file system's own bytes: a name that is not valid UTF-8 or holds a line end is still found
// and opened exactly; only what is shown is decoded.

struct File_search_filter {
    QString text;                    // matched without regard to letter case; empty matches everything
    bool include_dir_names = false;  // files are matched on their full path instead of their name
};

// Whether the text holds the search text as the file search compares them.
bool File_search_matches(const QString& text, const QString& search_text);

struct File_search_hit {
    QByteArray path;  // without a trailing "/", except the root
    bool folder = false;
};

class File_search_walk {
public:
    File_search_walk();
    ~File_search_walk();
    File_search_walk(const File_search_walk&) = delete;
    File_search_walk& operator=(const File_search_walk&) = delete;

    // Forgets any walk under way and begins a new one at the start folder.
    void start(const QByteArray& start_folder, const File_search_filter& filter);
    // Examines entries until budget_ms have passed or the walk is over; true while entries remain.
    bool step(int budget_ms);
    // Ends the walk where it stands.
    void stop();
    bool running() const;

    // The hits found since the last call.
    std::vector<File_search_hit> take_hits();

    qint64 folders_listed() const { return folders_listed_; }
    qint64 entries_examined() const { return entries_examined_; }
    // Folders that exist but could not be listed (no access): skipped.
    qint64 folders_unreadable() const { return folders_unreadable_; }

private:
    bool open_next_folder();
    void examine(const char* name, unsigned char type);
    bool matches(const QByteArray& text) const;

    struct Dir_closer {
        void operator()(void* dir) const;
    };
    File_search_filter filter_;
    std::deque<QByteArray> queue_;
    std::unique_ptr<void, Dir_closer> dir_;
    QByteArray folder_;
    // Every folder entered, by device and inode: a link back to a folder already seen is not entered again.
    std::set<std::pair<quint64, quint64>> visited_;
    std::vector<File_search_hit> hits_;
    qint64 folders_listed_ = 0;
    qint64 entries_examined_ = 0;
    qint64 folders_unreadable_ = 0;
};

// A path as the list shows it: invalid UTF-8 bytes as the replacement character, control characters (a line end in
// a name) as their visible symbols. A folder gets its "/" at the end.
QString Shown_path(const QByteArray& path, bool folder);

// The path as the rest of the program can take it: the decoded text when it stands for exactly these bytes and holds
// nothing a link line cannot (a line end, a "*"); nullopt otherwise.
std::optional<QString> Path_as_text(const QByteArray& path);

// The question before a walk from a root folder; nullopt when no question is asked.
std::optional<QString> File_search_question(const QString& start_folder, const QString& search_text);

// The collection a link to the path goes to: "Internet URLs" for saved web pages and shortcuts, else "File links".
int File_link_collection(const QString& path);

// Where a search window opens on one axis (twips): a stored value above 45000 reads as 0, a missing one centres the
// window; never less than 0.
double Search_window_coordinate(const std::optional<double>& stored, double screen, double window);
// A stored coordinate: nullopt when missing or empty; a text that does not begin with a number reads as 0.
std::optional<double> Stored_coordinate(const QString& text);

#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

// Finding pictures by their names. The walk goes breadth first and runs in steps, so the window that shows
// it stays responsive and can stop it between two steps; folder links are never followed, so a link back to a
// parent cannot make the walk endless.

// Up to three strings, all of them ("and") or any of them ("or"). A string blank after trimming takes no part; it
// is looked for as typed (blanks included) without regard to letter case. With no string every picture matches.
// The strings are looked for in the part of a picture's path below the searched folder (its name, and the
// subfolders' names for pictures in subfolders), never in the searched folder's own path.
struct Search_terms {
    QString strings[3];
    bool use_and = true;

    bool matches(const QString& root, const QString& path) const;
    // below: the part of the path below the searched folder.
    bool matches_below(const QString& below) const;
};

// The part of path below the folder root, without the separating slash; path itself when it is not below root.
QString Path_below(const QString& root, const QString& path);

// The question asked before a search of root.
QString Search_question(const Search_terms& terms, const QString& root);
// The counters as the panel shows them during and after a search.
QString Search_progress_text(qint64 folders, qint64 entries, qint64 found);
// The prefix of the thumbnail files made of a search's results: "search_and_" or "search_or_" and the three
// strings as typed, joined by "$", then "_".
QString Search_thumbnail_prefix(const Search_terms& terms);

class Picture_search {
public:
    Picture_search(const QString& root, Search_terms terms);
    ~Picture_search();
    Picture_search(const Picture_search&) = delete;
    Picture_search& operator=(const Picture_search&) = delete;

    // Handles up to max_entries directory entries; false once the walk is over.
    bool step(int max_entries);
    bool finished() const { return finished_; }
    // The pictures found since the last call, in the order found.
    QStringList take_found();

    qint64 folders() const { return folders_; }
    qint64 entries() const { return entries_; }
    qint64 found() const { return found_; }
    // Folders that could not be listed (no access, gone meanwhile).
    qint64 unreadable() const { return unreadable_; }

private:
    struct Open_folder;
    bool open_next();

    Search_terms terms_;
    // The searched folder as walked ("" for the file system's root), whose path the terms never see.
    QByteArray root_;
    bool blank_terms_ = true;
    std::deque<QByteArray> queue_;
    std::unique_ptr<Open_folder> current_;
    QStringList found_since_;
    qint64 folders_ = 0, entries_ = 0, found_ = 0, unreadable_ = 0;
    bool finished_ = false;
};

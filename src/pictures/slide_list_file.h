#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Slide-show list files (".ssf"): one picture a line, optionally followed by the seen mark "|1" or "|0"; then,
// optionally, the marker line and lines whose last non-zero number is the slide to resume at. Lines end in CR LF;
// the text is written as UTF-8 and read as UTF-8, or as Windows-1252 when it is not valid UTF-8.

inline const QString kSlide_list_marker = QStringLiteral("*index_of_last_slide_viewed*");

struct Slide_list_entry {
    QString path;  // mark removed, "*\" or "*/" expanded
    bool seen = false;
};

struct Slide_list {
    std::vector<Slide_list_entry> pictures;  // the lines before the marker that are kept, in order
    int start_index = 0;                     // the last non-zero index after the marker; 0 = none
    QStringList beyond;                      // picture lines past the most a show holds, as they were
    int seen_count = 0;                      // lines marked seen among those read, kept or dropped
    bool dropped = false;                    // a missing picture was left out
    bool stopped = false;                    // the reading was stopped at a missing picture
};

// What to do with a picture of the list that does not exist.
enum class Missing_picture { drop, drop_all, stop };
// Asked for each missing picture until it answers drop_all (the later ones are then dropped unasked); stop ends
// the reading.
using Missing_picture_question = std::function<Missing_picture(const QString& path)>;

// The lines of a text: CR LF, LF and CR each end a line; a last line break adds no empty line.
QStringList Text_lines(const QString& text);
// The lines of a list file from its bytes, each read as UTF-8, or as Windows-1252 when it is not valid UTF-8 (so
// one foreign line does not change how the others read).
QStringList List_file_lines(const QByteArray& bytes);

bool Is_slide_list_marker(const QString& line);
// One picture line: the mark is removed first, then a path beginning "*\" or "*/", or any other relative path, is
// taken relative to the folder of the list file.
Slide_list_entry Parse_slide_list_line(const QString& line, const QString& list_path);
// The number at the start of an index line (blanks skipped); 0 when there is none or it is not a slide number.
int Slide_list_index(const QString& line);
// The one reader of a list's lines. At most kMax_slides pictures are read; the picture lines past them go to
// beyond. Without a question every picture line is kept as it is; with one, a picture that is no file under exactly
// its name (missing, or a folder) is asked about.
Slide_list Parse_slide_list(const QStringList& lines, const QString& list_path,
                            const Missing_picture_question& missing = {});

// Why the bytes of a list file are no list ("" when they are): a list holds no NUL byte, and one of its lines (before
// the marker, for a slide list) names a picture file by its full path, or is empty or blank throughout. A folder
// never names a picture.
enum class List_file_kind { slides, thumbnails };
QString List_file_problem(const QByteArray& bytes, const QString& list_path, List_file_kind kind);

// A list's text: each path (with "|1" or "|0" when seen flags are given), then, when index is not negative, the
// marker line and the index.
QByteArray Slide_list_bytes(const QStringList& paths, const QList<bool>* seen = nullptr, int index = -1);
// The pictures of the slide table that are still part of the show, with their marks, the marker and the slide
// shown: what the end of a show writes.
QByteArray Slide_table_list_bytes();

// Replaces the file by the bytes in one step (a file beside it, synced, renamed over it); the file keeps its
// owner, group and mode; a symbolic link at the name is refused. Raises App_error when the file cannot be written,
// or when the bytes would name no picture (a list is never written empty); the old file is then as it was.
void Write_list_file(const QString& path, const QByteArray& bytes);

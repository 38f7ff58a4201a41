#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <variant>
#include <vector>

// What a random item window shows and remembers, apart from the window: the history of the entries shown, the
// draw of pictures without repetition, the choice of a record, and the rules for its intervals.

// An entry of the history: nothing yet, an item number (a window over items) or a picture path (over a folder).
using Random_item_entry = std::variant<std::monostate, qint64, QString>;

inline bool Entry_empty(const Random_item_entry& e) {
    return std::holds_alternative<std::monostate>(e);
}

// The last entries shown, so that the user can step back and forth. Positions count from 1; 0 means nothing shown.
class Random_item_history {
public:
    static constexpr int kCapacity = 10;

    // The usable length goes back to the whole history (at every opening, also a new selection).
    void reset_size() { size_ = kCapacity; }
    // An item set smaller than the history shortens it to the number of its records.
    void limit_size(qint64 count);
    // Writes a new entry after the current one; a full history drops its oldest entry.
    void record(const Random_item_entry& entry);
    // Moves on to the next recorded entry; false when there is none.
    bool step_forward();
    // Moves back one entry; false (and nothing moves) at the first.
    bool step_back();
    // Forgets every entry (a new selection of another kind).
    void clear();

    int size() const { return size_; }
    int pos() const { return pos_; }
    // The entry at a position 1..kCapacity; empty outside.
    Random_item_entry at(int position) const;
    Random_item_entry current() const { return at(pos_); }

private:
    std::array<Random_item_entry, kCapacity + 1> entries_{};
    int size_ = kCapacity;
    int pos_ = 0;
};

// The pictures of a folder drawn so that each is shown once before any comes again.
class Picture_cycle {
public:
    explicit Picture_cycle(int count = 0) : used_(static_cast<size_t>(count), false) {}
    int count() const { return static_cast<int>(used_.size()); }
    // The index (from 0) of the picture drawn for r in [0, 1): the drawn one, or the next not yet shown after it
    // (wrapping). Once all have been shown, a new cycle starts with the drawn one.
    int draw(double r);
    bool used(int index) const { return used_.at(static_cast<size_t>(index)); }

private:
    std::vector<bool> used_;
};

// The record (from 0) that r in [0, 1) picks among count records.
qint64 Random_record_position(double r, qint64 count);
// A separator drawn is replaced by the record after it, or by the first when it is the last.
qint64 Position_after_separator(qint64 position, qint64 count);

// Up to limit pictures (".jpg", ".gif", ".bmp" in any case) among the plain files of a folder, as full paths in the
// order the folder lists them; hidden files and sub-folders are left out.
constexpr int kMax_pictures = 1000;
QStringList Pictures_in_folder(const QString& folder, int limit = kMax_pictures);

// The item set of a map key chosen for a window: all items for an empty key, else the items of its collection,
// category and item title as far as the key names them.
QString Selection_sql(const QString& map_key);

// The change interval in milliseconds for the timer. A value that is not positive gives the usual 3 seconds, a
// tiny one a tenth of a second, and a huge one the longest the timer takes, so that no value stalls the window.
constexpr int kDefault_change_ms = 3000;
constexpr int kMin_change_ms = 100;
int Change_interval_ms(double seconds);
// The effect timer never ticks faster than the window system can draw (a sixtieth of a second).
constexpr int kMin_effect_ms = 16;
int Effect_interval_ms(double milliseconds);

// The answer to the effect-interval question.
struct Modulation_answer {
    enum class Kind { cancel, invalid, value };
    Kind kind = Kind::cancel;
    double value = 0;  // within 1..300
};
// Empty is Cancel; a first comma reads as a point; a number outside 1..300 is taken to the nearer end.
Modulation_answer Read_modulation_interval(QString answer);

// A number as the menu captions and stored preferences write it: a leading blank when not negative (" 3", " 80.5").
QString Str_number(double value);

#pragma once

#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>

class Database;

// The directions of a synchronisation, as the window's option boxes set them.
struct Sync_options {
    bool import_new = true;         // foreign items missing locally are offered for import
    bool export_new = true;         // local items missing in the foreign database are offered for export
    bool overwrite_local = true;    // a differing pair is offered for copying from foreign to local
    bool overwrite_foreign = true;  // ... and from local to foreign
    bool any() const { return import_new || export_new || overwrite_local || overwrite_foreign; }
};

struct Sync_counts {
    qint64 imported = 0;
    qint64 exported = 0;
    qint64 overwritten_local = 0;
    qint64 overwritten_foreign = 0;
    // Rows left alone as the program does not store such items (a title too long, a date that is no date); not
    // copied, so not in total().
    qint64 refused = 0;
    qint64 total() const { return imported + exported + overwritten_local + overwritten_foreign; }
};

// The report shown after a collection in which something was copied.
QString Sync_report_text(const QString& collection, const Sync_counts& counts);

// The text form of a stored value in the run's messages and comparisons: a text as it is, Null as the empty text, a
// date in the general date form.
QString Sync_value_text(const QVariant& value);

// Brings one collection of the open (local) database and a foreign database into agreement, item by item, after the
// user's answers (message boxes of platform/dialogs.h). Rows match when their category and title are equal ignoring the
// case of ASCII letters, as the database compares text, Null counting as empty; a title of exactly 255 characters
// matches every title that begins with it. A title may recur on other days (the item key holds the expiry and reference
// dates): where either side holds a category and title more than once, rows match by those two dates too. Phase A walks
// the foreign rows and offers to import those missing locally and to overwrite differing pairs either way; phase B does
// the same from the local rows. A row the program would not store (Item_values_refusal) is neither offered nor copied;
// one message names such rows. Of a category and title that holds one row on each side, the two agreeing, nothing is
// held but a number and digests: only the rows of the others are read whole, and the phases walk those alone. The rows
// both phases walk are read before anything changes and every question is asked before anything is written: the answers
// are then written in one transaction on each database, so that each of them holds either all of the collection's
// changes or none, and each row with the values the user was shown, only while the rows involved still hold what was
// shown. A row that another instance of the program changed meanwhile is asked about again, after the transactions, as
// it stands now. A row matched by several rows of the other side is left alone with a message, as it cannot be told
// which of them to compare it with. Every question about a dated pair shows both sides' dates; a pair whose key dates
// differ may be two items, one title on two days: the copy is offered first as an item of its own beside the other
// (Yes, the default, loses neither row), and only then as one that overwrites it. Every question that would overwrite
// one side's row has No as its default, so that Enter through a whole run loses no text. A copy the other
// file's unique index would refuse (a file of an earlier build has a key without the dates) is not made, with a
// message.
class Sync_engine {
public:
    enum class Outcome { done, cancelled };
    // What the engine is doing, for a progress display: the collection, rows looked at so far and their number
    // (both phases, or the rows being written).
    using Progress = std::function<void(const QString& collection, qint64 done, qint64 total)>;

    Sync_engine(Database& local, Database& foreign, const Sync_options& options);
    ~Sync_engine();
    Sync_engine(const Sync_engine&) = delete;
    Sync_engine& operator=(const Sync_engine&) = delete;

    void set_progress(Progress progress);
    // Runs for every row read, before the walk reports its progress: a window lets its messages through there.
    void set_answering(std::function<void()> answering);

    // Both phases of the collection with this display name. Cancel at a question ends the walk at once: the answers
    // given before it are still written. Raises App_error when reading or writing fails; nothing of the collection
    // is written then.
    Outcome Synchronize_collection(const QString& name, Sync_counts& counts);

    // The most rows the last collection's run held whole at once: those of the groups of category and title in which
    // something was to be offered or told, and the rows it added. The others are kept only as a number and two
    // digests until they are found alike on both sides.
    qint64 Rows_held_at_most() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

#pragma once

#include <QString>
#include <QVariantList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/database.h"
#include "platform/db_engine.h"

// One reading of the item numbers of a table's rows. The reader fills it on its own thread; the window's thread waits
// for it, or hears of it through the listener and takes what has come.
class Key_job {
public:
    enum class State { waiting, first_rows, done, failed };

    // first_rows 0: not known yet (Set_first_rows tells).
    Key_job(Db_file_spec file, QString sql, QVariantList params, int first_rows);

    const Db_file_spec file;
    const QString sql;
    const QVariantList params;
    // The reader hands these over as soon as it has them (the first screen), then all. A job started before its
    // window knows its screen hands nothing over first until told how many; told after the reader has passed that
    // many, it hands them over at the next row.
    int first_rows() const { return first_rows_.load(std::memory_order_relaxed); }
    void Set_first_rows(int rows) { first_rows_.store(rows, std::memory_order_relaxed); }

    // Waits up to ms (-1: as long as it takes) until the state is at least first_rows (all: done); returns it.
    State Wait(int ms, bool all = false);
    State state() const;
    // The keys that have come: all of them when done (then they are handed over), else the first ones; state says
    // which.
    std::vector<qint64> Take_keys(State* state);
    int error_number() const;
    QString error_text() const;

    // The reader pauses after the first rows until the window has shown them (or asks for all of them: Wait with
    // all), so that reading the rest does not compete with the first screen; it goes on by itself after
    // kLongest_pause_ms, since its reading holds off the writes to the file meanwhile, and at once when a write waits
    // for the file (write_waiting).
    static constexpr int kLongest_pause_ms = 100;
    // Set before the job is submitted (tests).
    int longest_pause_ms = kLongest_pause_ms;
    void Go_on();
    // Stops the reading at its next look (a statement in progress stops within a millisecond) and silences the
    // listener; the job gives no more news.
    void Cancel();
    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    // Called on the reader's thread whenever the state changes, until Cancel.
    void Set_listener(std::function<void()> listener);

    // The reader's side.
    void Publish_first(const std::vector<qint64>& keys);
    void Publish_done(std::vector<qint64> keys);
    void Publish_failed(int number, const QString& text);
    void Pause_after_first_rows(const std::function<bool()>& write_waiting = {});

private:
    void Changed(std::unique_lock<std::mutex>& lock);

    mutable std::mutex m_;
    std::condition_variable cv_;
    State state_ = State::waiting;
    std::vector<qint64> keys_;
    int error_number_ = 0;
    QString error_text_;
    std::function<void()> listener_;
    bool go_on_ = false;
    std::atomic<bool> cancelled_{false};
    std::atomic<int> first_rows_;
};

// The reader of every table window: one thread with one connection to the open file, so that the pages of the index
// a table is read from stay decrypted in one cache for all tables, and the windows answer while it reads. Jobs run in
// the order they come; a cancelled one is dropped or stopped. The connection, and with it its cache, stays from one
// table to the next while the database is open: the database's closing and whatever needs the file alone let it go
// (Release_database_readers).
// The rest of a list whose reading goes on through the index after the first rows is read on a second connection
// with a small cache: read through the first one, the whole index (larger than its cache at a million items) pushed
// out the first screen's pages, which the next table then read again, and kept that cache full while a table was
// open. A list the engine sorts whole before its first row is read there from the start, for the same reason.
class Key_reader : public Database_readers {
public:
    static Key_reader& Instance();
    ~Key_reader() override;

    void Submit(std::shared_ptr<Key_job> job);
    // Closes the connection before returning, once the job being read and those queued (if any) have been read (a held
    // reader reads none); the next job submitted opens it again.
    // The table windows' connection is dropped too (a window still open keeps it until it closes).
    void Let_go() override;
    // The connection the table windows read their rows' fields through and write their edits with, on the window's
    // thread: one for all of them while the database stays open, so that the pages one window read serve the next
    // without opening, reading the schema and decrypting again. Opened on the key of the open database when needed.
    std::shared_ptr<Database> Rows_connection(const Database& open);
    // While held, the reader starts no job (tests see the windows answer while rows are read).
    void Hold(bool held);
    // Gives back the pages the reader's and the windows' connections keep, once no table is open: the connections
    // stay open, and read what the next table needs again. Does nothing while the reader reads.
    void Release_caches();

private:
    Key_reader();
    void Run();
    void Read(Key_job& job);
    // Closes the connection while no other thread uses it, and lets it go.
    void Close_connection();
    // Gives back the pages its connections keep.
    void Release_cache();
    // The C library gathers the small blocks a thread has freed at that thread's next request of a large block: after
    // a reading of a million rows that took 4 ms, paid by the next table before its first row. Made after each
    // reading instead, while the reader waits for the next.
    static void Gather_freed_blocks();
    // Opens the connections for file, or keeps them when they are open on it.
    void Connect(const Db_file_spec& file);
    // Whether reading the statement's rows after its first ones still reads pages of the file (it does not when the
    // engine sorts all of them before the first).
    bool Reads_on_after_first_rows(const Key_job& job);

public:
    // The page cache of the rest's connection (KiB): a few MB, enough for the engine's sorts of a group of rows.
    static constexpr int kRest_cache_kib = 4 * 1024;
    // Its cache while it sorts a whole list: as large as the other connections' (64 MB), so that the engine sorts in
    // memory as it does there and not in many pieces written out and merged (twice as long at a million items).
    static constexpr int kSort_cache_kib = 64 * 1024;
    // Large enough for the C library to gather freed blocks first, and served from its heap, not a mapping of its own.
    static constexpr size_t kGather_request_bytes = 64 * 1024;
    // Rows read through the first connection at most while the window has not yet told how many its screen shows.
    static constexpr int kFirst_connection_rows = 4096;

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::shared_ptr<Key_job>> queue_;
    bool quit_ = false;
    bool connected_ = false;
    // A job is being read: its connection may be opening, so the file is not yet let go.
    bool reading_ = false;
    // Let_go waits for the reader to close its connection.
    bool letting_go_ = false;
    // Release_caches waits for the reader to give back its pages.
    bool releasing_ = false;
    bool held_ = false;
    std::thread thread_;
    // The window's thread only.
    std::shared_ptr<Database> rows_db_;
    // The reader's thread only: the first rows, and the rest where the statement reads on.
    std::unique_ptr<Database> db_;
    std::unique_ptr<Database> rest_db_;
    Db_file_spec spec_;
};

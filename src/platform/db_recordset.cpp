#include <QFile>
#include <QScopeGuard>
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "platform/db_internal.h"
#include "platform/db_sql_scan.h"

using namespace dbi;

namespace {

// One value of a row as read; text and blobs live in the record set's arena.
struct Cell {
    union {
        qint64 i;
        double r;
        const char* p;
    };
    quint32 len;
    quint8 type;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL, perhaps with kDeferred
};

// A text or blob not copied when the rows were read: it is read from its row when asked for.
constexpr quint8 kDeferred = 0x40;
// Values from this size on are deferred, where the set knows each row's table row.
constexpr int kDefer_bytes = 256;
// Deferred values are read for this many rows of the set at once.
constexpr int kDeferred_batch = 64;
// A set over a whole table reads its rows when they are first asked for, this many at once, and keeps the values
// of this many such batches.
constexpr int kRow_batch = 1024;
constexpr int kSlots = 2;
// Where a row's values are.
constexpr quint8 kRow_ready = 0;   // in the set's own blocks
constexpr quint8 kRow_unread = 1;  // still in the table: only the row id is known
constexpr quint8 kRow_gone = 2;    // no longer in the table when the set went to read it
constexpr quint8 kRow_slot = 3;    // kRow_slot + s: in batch slot s

// What the set knows of each row without its values.
struct Head {
    qint64 rowid;
    quint32 place;  // in its slot
    quint8 state;
    quint8 deleted;
};
constexpr quint64 kHeads_per_block = 256 * 1024 / sizeof(Head);

// Memory blocks that record sets take and give back, so that a set of many rows reuses what the last ones left
// instead of asking the system for fresh pages (a fresh page costs far more than copying into it). The pool keeps
// as many free blocks as the sets held at most at once in the last kPeak_ms (a query run again, a table opened
// again, a shared set replaced only once its successor is read), and at least kKept; what passes that goes back to
// the system when blocks are next taken or given. Sets may be used on any thread, one at a time each.
class Block_pool {
public:
    static constexpr size_t kSize = 256 * 1024;
    static constexpr size_t kKept = 128;  // 32 MB
    static constexpr std::chrono::milliseconds kPeak_ms{30000};

    static Block_pool& Get() {
        // Never destroyed: record sets held in static variables give their blocks back at exit.
        static Block_pool* pool = new Block_pool;
        return *pool;
    }
    char* Take() {
        std::vector<char*> surplus;
        char* b = nullptr;
        {
            std::lock_guard lock(mutex_);
            ++in_use_;
            const auto now = std::chrono::steady_clock::now();
            if (in_use_ >= peak_) {
                peak_ = in_use_;
                peak_at_ = now;
            }
            if (!free_.empty()) {
                b = free_.back();
                free_.pop_back();
            }
            Trim(now, surplus);
        }
        Release(surplus);
        return b ? b : static_cast<char*>(::operator new(kSize));
    }
    void Give(char* b) {
        std::vector<char*> surplus;
        {
            std::lock_guard lock(mutex_);
            --in_use_;
            free_.push_back(b);
            Trim(std::chrono::steady_clock::now(), surplus);
        }
        Release(surplus);
    }

private:
    void Trim(std::chrono::steady_clock::time_point now, std::vector<char*>& surplus) {
        if (now - peak_at_ > kPeak_ms) {
            peak_ = in_use_;
            peak_at_ = now;
        }
        const size_t keep = std::max(kKept, peak_ - in_use_);
        while (free_.size() > keep) {
            surplus.push_back(free_.back());
            free_.pop_back();
        }
    }
    static void Release(const std::vector<char*>& blocks) {
        for (char* b : blocks) ::operator delete(b);
    }

    std::mutex mutex_;
    std::vector<char*> free_;
    size_t in_use_ = 0;
    size_t peak_ = 0;
    std::chrono::steady_clock::time_point peak_at_;
};

// Per file and query text, the columns (bit i for column i) whose long values the last set of that query read row
// after row: the next set copies them with the rows instead of reading them again from their rows. Kept for the
// process, so that a query learns it once, whichever connection runs it.
class Read_through {
public:
    static quint64 Columns(const QString& file, const QByteArray& sql) {
        std::lock_guard lock(Mutex());
        return Map().value(Key(file, sql));
    }
    static void Add(const QString& file, const QByteArray& sql, int column) {
        if (column >= 64) return;
        std::lock_guard lock(Mutex());
        auto& map = Map();
        if (map.size() > 256) map.clear();
        map[Key(file, sql)] |= quint64(1) << column;
    }

private:
    static QByteArray Key(const QString& file, const QByteArray& sql) { return file.toUtf8() + '\0' + sql; }
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    static QHash<QByteArray, quint64>& Map() {
        // Never destroyed, as sets may outlive static destruction.
        static auto* map = new QHash<QByteArray, quint64>;
        return *map;
    }
};

struct Give_back {
    void operator()(char* b) const { Block_pool::Get().Give(b); }
};
using Pool_block = std::unique_ptr<char, Give_back>;

Pool_block Take_block() {
    return Pool_block(Block_pool::Get().Take());
}

template <typename Word>
Q_ALWAYS_INLINE Word Load(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Most values of a row are short: copied inline, in words that may overlap, rather than by a library call each.
Q_ALWAYS_INLINE void Copy_bytes(char* to, const char* from, size_t len) {
    if (len > 32) {
        std::memcpy(to, from, len);
    } else if (len >= 16) {
        char head[16], tail[16];
        std::memcpy(head, from, 16);
        std::memcpy(tail, from + len - 16, 16);
        std::memcpy(to, head, 16);
        std::memcpy(to + len - 16, tail, 16);
    } else if (len >= 8) {
        const quint64 head = Load<quint64>(from), tail = Load<quint64>(from + len - 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + len - 8, &tail, 8);
    } else if (len >= 4) {
        const quint32 head = Load<quint32>(from), tail = Load<quint32>(from + len - 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + len - 4, &tail, 4);
    } else {
        for (size_t k = 0; k < len; ++k) to[k] = from[k];
    }
}

class Arena {
public:
    // Inline: every text of every row read comes here.
    Q_ALWAYS_INLINE const char* Add(const void* data, size_t len) {
        if (len > left_) [[unlikely]] {
            if (len > Block_pool::kSize) return Add_large(data, len);
            Next_block();
        }
        Copy_bytes(cur_, static_cast<const char*>(data), len);
        const char* at = cur_;
        cur_ += len;
        left_ -= len;
        return at;
    }
    void Clear() {
        blocks_.clear();
        large_.clear();
        cur_ = nullptr;
        left_ = 0;
    }

private:
    // A value larger than a block gets memory of its own.
    Q_NEVER_INLINE const char* Add_large(const void* data, size_t len) {
        large_.emplace_back(new char[len]);
        std::memcpy(large_.back().get(), data, len);
        return large_.back().get();
    }
    Q_NEVER_INLINE void Next_block() {
        blocks_.push_back(Take_block());
        cur_ = blocks_.back().get();
        left_ = Block_pool::kSize;
    }

    std::vector<Pool_block> blocks_;
    std::vector<std::unique_ptr<char[]>> large_;
    char* cur_ = nullptr;
    size_t left_ = 0;
};

struct Column {
    QString name;
    QByteArray lower_name;  // for lookups without building strings
    QString origin_table;
    QString origin_column;
    Declared declared;
    bool updatable = false;
};

// Equal bytes, compared inline in two words that may overlap (names are short): a set read through compares a name
// for every field it reads.
Q_ALWAYS_INLINE bool Same_short_bytes(const char* a, const char* b, qsizetype n) {
    if (n >= 8) {
        for (qsizetype k = 0; k + 8 < n; k += 8) {
            if (Load<quint64>(a + k) != Load<quint64>(b + k)) return false;
        }
        return Load<quint64>(a + n - 8) == Load<quint64>(b + n - 8);
    }
    if (n >= 4) {
        return ((Load<quint32>(a) ^ Load<quint32>(b)) | (Load<quint32>(a + n - 4) ^ Load<quint32>(b + n - 4))) == 0;
    }
    for (qsizetype k = 0; k < n; ++k) {
        if (a[k] != b[k]) return false;
    }
    return true;
}

// Callers mostly write a name as its column is named, in lower case: then its bytes are the same.
Q_ALWAYS_INLINE bool Same_bytes(const QByteArray& lower, QAnyStringView name) {
    const qsizetype n = lower.size();
    return name.size() == n && name.size_bytes() == n &&
           Same_short_bytes(static_cast<const char*>(name.data()), lower.constData(), n);
}

bool Same_name(const QByteArray& lower, QAnyStringView name) {
    if (name.size() != lower.size()) return false;
    if (Same_bytes(lower, name)) return true;
    return name.visit([&](auto view) {
        if (view.size() != lower.size()) return false;
        for (qsizetype i = 0; i < view.size(); ++i) {
            char16_t c;
            if constexpr (std::is_same_v<decltype(view), QStringView>) {
                c = view[i].unicode();
            } else {
                c = static_cast<unsigned char>(view.data()[i]);
            }
            if (c >= 'A' && c <= 'Z') c += 32;
            if (c != static_cast<unsigned char>(lower[i])) return false;
        }
        return true;
    });
}

// True when sql reads every row of table and nothing else: "SELECT ... FROM table".
bool Whole_table(const QString& sql, const QString& table) {
    const auto tokens = Scan_sql(sql);
    if (tokens.size() < 4 || tokens[0].text != QLatin1String("select")) return false;
    qsizetype from = -1;
    for (size_t k = 1; k < tokens.size() && from < 0; ++k) {
        if (tokens[k].depth == 0 && tokens[k].type == Sql_token::word && tokens[k].text == QLatin1String("from")) {
            from = static_cast<qsizetype>(k);
        }
    }
    if (from != static_cast<qsizetype>(tokens.size()) - 2) return false;
    const Sql_token& name = tokens.back();
    if (name.type != Sql_token::word && name.type != Sql_token::quoted_name) return false;
    if (!sql.mid(name.end).trimmed().isEmpty()) return false;
    QString text = sql.mid(name.begin, name.end - name.begin);
    if (name.type == Sql_token::quoted_name) text = text.mid(1, text.size() - 2);
    return text.compare(table, Qt::CaseInsensitive) == 0;
}

// True when the engine reads the row ids of table from an index rather than from the table itself.
bool Rowids_from_index(Connection& c, const QString& table) {
    const QByteArray plan = "EXPLAIN QUERY PLAN SELECT _rowid_ FROM " + Quote_identifier(table).toUtf8();
    sqlite3_stmt* st = nullptr;
    bool index = false;
    if (sqlite3_prepare_v2(c.db, plan.constData(), static_cast<int>(plan.size()), &st, nullptr) == SQLITE_OK && st) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const char* detail = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
            index = index || (detail && std::strstr(detail, "COVERING INDEX"));
        }
    }
    sqlite3_finalize(st);
    return index;
}

constexpr char kCollect_rowids[] = "orv_collect_rowids";

// Appends its argument to the list its connection collects into, and fails when none is being collected.
void Collect_rowid(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* c = static_cast<Connection*>(sqlite3_user_data(ctx));
    if (!c || !c->rowid_add) {
        sqlite3_result_error(ctx, "orv_collect_rowids: no row ids are being collected", -1);
        return;
    }
    try {
        c->rowid_add(c->rowid_to, sqlite3_value_int64(argv[0]));
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    }
}

void Rowids_collected(sqlite3_context* ctx) {
    sqlite3_result_null(ctx);
}

}  // namespace

void dbi::Register_rowid_collector(sqlite3* db, Connection* conn) {
    sqlite3_create_function_v2(db, kCollect_rowids, 1, SQLITE_UTF8, conn, nullptr, Collect_rowid, Rowids_collected,
                               nullptr);
}

struct Recordset::Impl {
    std::shared_ptr<Connection> conn;
    QByteArray sql;  // what is run: the caller's query, perhaps with the row id put in front
    QVariantList params;
    std::vector<Column> columns;
    int hidden = 0;         // 1 when the first column of the statement is the row id put in front
    int rowid_column = -1;  // a visible column that is the row id
    bool updatable = false;
    QString table;  // the table that updates go to
    std::shared_ptr<Table_info> table_info;
    std::vector<int> table_index;  // per column: its index in the table, -1 for none

    bool any_twins = false;  // two columns of the set show the same table column
    // Per column: large values may be left in their row (a column of the updated table, with the row id known).
    std::vector<char> deferrable;
    // All the rows of one table: only their row ids are read at first (from an index, which is far smaller than
    // the table), the rest when a row is first asked for, with the next rows in the same range of row ids.
    bool by_rowid = false;
    // Columns the caller has asked for: when every column of the set is a column of the table, batches read only
    // those (the others are read from their rows if they are asked for later).
    quint64 asked = 0;
    bool prunable = false;
    quint64 rows_wanted = 0;
    QByteArray rows_sql;  // the query for a range of row ids, reading rows_wanted
    // The set's column that is the row id, when that query reads it; -1 when the row id is the query's first column.
    int rows_id_cell = -1;
    // The columns that query reads: the set's column, its column in the query, and whether a long value of it is
    // left in its row (set for each batch).
    struct Batch_column {
        int column;
        int from;
        bool defer;
    };
    std::vector<Batch_column> batch_columns;
    // The columns a batch does not read: read from their rows when they are asked for. A row of cells with those
    // marked so, copied whole to each row read (cheaper than one cell at a time).
    std::vector<int> unread_columns;
    std::vector<Cell> unread_row;
    // Columns whose long values the caller reads: in a set read by row id, they are copied with the rows (into the
    // batch's slot) from the next batch on.
    quint64 through = 0;

    bool fetched = false;
    bool closed = false;
    // Rows are kept in blocks so that a growing set never copies what it holds: the heads of the rows, and the
    // cells of their values (in a set read by row id, the cells of the rows read last are in slots instead).
    std::vector<Pool_block> heads;
    std::vector<Pool_block> chunks;
    qint64 chunk_rows = 1;
    struct Slot {
        Pool_block cells;
        Arena arena;  // their texts, and the long values read with them
        std::vector<qint64> rows;
        quint64 used = 0;
    };
    std::vector<Slot> slots;
    quint64 slot_clock = 0;
    qint64 rows = 0;
    qint64 live = 0;
    Arena arena;
    // The long values of a column last read from their rows; they go back to their rows when the next ones come, so
    // that a set read through keeps no more of them than one batch per column.
    struct Window {
        Arena arena;
        std::vector<qint64> rows;
        qint64 loads = 0;  // batches read
    };
    std::unordered_map<int, Window> windows;
    qint64 pos = 0;

    Edit_mode mode = Edit_mode::none;
    std::vector<QVariant> pending;
    std::vector<char> pending_set;
    std::vector<int> pending_list;
    qint64 last_modified = -1;
    qint64 last_rowid = 0;

    // The statement text of the last insert and update, by the table columns they set.
    std::vector<int> insert_columns, update_columns;
    QByteArray insert_sql, update_sql;
    std::vector<int> scratch;
    std::vector<char> seen;
    // A caller reads the fields of each row by name in the same order: per column (and one more place for the
    // start), the column asked for after it last time, which the next look-up tries first.
    mutable std::vector<int> name_follows;
    mutable int name_last = -1;
    // The cells of the current row as its first field read found them, for the next fields of that row. Anything
    // that moves rows between their places, adds a row or deletes one makes them stale (a new layout).
    quint64 layout = 0;
    qint64 ready_pos = -1;
    quint64 ready_layout = 0;
    Cell* ready_cells = nullptr;

    int n() const { return static_cast<int>(columns.size()); }
    Head& H(qint64 r) const {
        // Rows are never negative: unsigned, the division is a shift (this is on every row's path).
        const auto u = static_cast<quint64>(r);
        return reinterpret_cast<Head*>(heads[u / kHeads_per_block].get())[u % kHeads_per_block];
    }
    Cell* Row(qint64 r) const {
        const Head& h = H(r);
        if (h.state >= kRow_slot) {
            return reinterpret_cast<Cell*>(slots[h.state - kRow_slot].cells.get()) + static_cast<size_t>(h.place) * n();
        }
        return reinterpret_cast<Cell*>(chunks[static_cast<size_t>(r / chunk_rows)].get()) + (r % chunk_rows) * n();
    }
    qint64& Rowid(qint64 r) const { return H(r).rowid; }
    quint8 State(qint64 r) const { return H(r).state; }
    bool Deleted(qint64 r) const { return H(r).deleted != 0; }
    void Set_deleted(qint64 r) {
        H(r).deleted = 1;
        ++layout;
    }
    // The head of a new row at the end, its row id 0, not deleted and with the given state; rows counts it once
    // it is complete.
    Head& New_head(quint8 state) {
        ++layout;
        if (static_cast<quint64>(rows) % kHeads_per_block == 0) heads.push_back(Take_block());
        Head& h = H(rows);
        h = Head{0, 0, state, 0};
        return h;
    }
    // The cells of a new row at the end, kept with the set.
    Cell* New_row() {
        New_head(kRow_ready);
        if (rows % chunk_rows == 0) chunks.push_back(Take_block());
        return Row(rows);
    }
    // The row's cells, read first when only its row id is known; "Record is deleted" when its table row is gone.
    Cell* Ready(qint64 r) {
        // Heads stay where they are while rows are read.
        const Head& h = H(r);
        if (h.state == kRow_unread) Read_rows(r);
        const quint8 state = h.state;
        if (state == kRow_gone) Throw(Db_err::record_deleted, QStringLiteral("Record is deleted."));
        if (state >= kRow_slot) {
            Slot& slot = slots[state - kRow_slot];
            slot.used = ++slot_clock;
            return reinterpret_cast<Cell*>(slot.cells.get()) + static_cast<size_t>(h.place) * n();
        }
        return Row(r);
    }

    void Require_usable() const {
        if (closed || !conn->db) [[unlikely]]
            Unusable();
    }
    [[noreturn]] Q_NEVER_INLINE void Unusable() const {
        if (closed)
            Throw(Db_err::object_invalid,
                  QStringLiteral("Object invalid or no longer set (the record set is closed)."));
        conn->Require_open();
        Q_UNREACHABLE();
    }
    void Ensure_fetched() {
        Require_usable();
        if (!fetched) Fetch();
    }
    void Fetch();
    void Fetch_rowids();
    void Collect_rowids();
    void Read_rows(qint64 from);
    void Read_row(sqlite3_stmt* st);
    void Read_cells(qint64 r, sqlite3_stmt* st, Arena& into);
    inline void Read_batch_cells(Cell* row, sqlite3_stmt* st, Arena& into);
    inline void Read_cell(Cell& c, sqlite3_stmt* st, int from, bool defer, Arena& into);
    void Prepare_rows_sql();
    void Release_window(int column);
    Arena& Arena_of(qint64 r) {
        const quint8 state = State(r);
        return state >= kRow_slot ? slots[state - kRow_slot].arena : arena;
    }
    void Copy_value(Cell& c, sqlite3_value* v, Arena& into);
    inline void Copy_value(Cell& c, sqlite3_value* v, Arena& into, int bytes);
    void Load_deferred(qint64 row, int column);
    void Store(Cell& cell, const QVariant& canonical, Arena& texts);
    // The common values inline (every field read makes one), the rest out of line.
    Q_ALWAYS_INLINE QVariant Value(const Cell& c, Kind kind) const {
        if (kind == Kind::text && c.type == SQLITE_TEXT) return QString::fromUtf8(c.p, c.len);
        if (kind == Kind::integer && c.type == SQLITE_INTEGER) return c.i;
        return Other_value(c, kind);
    }
    QVariant Other_value(const Cell& c, Kind kind) const;
    // The value of a field of the current row; known_index when the index comes from a look-up of its name.
    template <bool known_index>
    Q_ALWAYS_INLINE QVariant Field(int index) {
        Cell* cells = nullptr;
        if (ready_pos == pos && ready_layout == layout && mode == Edit_mode::none && !closed) [[likely]] {
            // The next field of the row read last: it is still current, in the same place.
            if (!conn->db) [[unlikely]]
                conn->Require_open();
            if (!known_index) Require_index(index);
            cells = ready_cells;
        } else {
            Ensure_fetched();
            if (!known_index) Require_index(index);
            if (mode != Edit_mode::none) {
                if (pending_set[index]) return pending[index];
                if (mode == Edit_mode::add) return QVariant();
            }
            Require_current();
            cells = Ready(pos);
            ready_pos = pos;
            ready_layout = layout;
            ready_cells = cells;
        }
        if (index < 64) asked |= quint64(1) << index;
        // Reading a deferred value fills the same cell.
        const Cell& cell = cells[index];
        if (cell.type & kDeferred) [[unlikely]]
            Load_deferred(pos, index);
        return Value(cell, columns[index].declared.kind);
    }
    // Inline, with what throws out of line: the first field of every row read checks it.
    Q_ALWAYS_INLINE void Require_current() const {
        if (live == 0 || pos < 0 || pos >= rows || Deleted(pos)) [[unlikely]]
            Not_current();
    }
    [[noreturn]] Q_NEVER_INLINE void Not_current() const {
        if (live == 0 || pos < 0 || pos >= rows) {
            Throw(Db_err::no_current_record, QStringLiteral("No current record."));
        }
        Throw(Db_err::record_deleted, QStringLiteral("Record is deleted."));
    }
    // Every move cancels: inline, with the pending values cleared out of line.
    Q_ALWAYS_INLINE void Cancel() {
        mode = Edit_mode::none;
        if (pending_list.empty()) [[likely]]
            return;
        Clear_pending();
    }
    Q_NEVER_INLINE void Clear_pending() {
        for (int i : pending_list) {
            pending[i] = QVariant();
            pending_set[i] = 0;
        }
        pending_list.clear();
    }
    void Set_pending(int i, const QVariant& v) {
        pending[i] = v;
        if (!pending_set[i]) {
            pending_set[i] = 1;
            pending_list.push_back(i);
        }
    }
    int Index_of(QAnyStringView name) const {
        int& follows = name_follows[static_cast<size_t>(name_last < 0 ? n() : name_last)];
        // What it holds is the first column of its name, as the full look-up gives it.
        if (follows >= 0 && Same_bytes(columns[follows].lower_name, name)) return name_last = follows;
        return Look_up(name, follows);
    }
    int Look_up(QAnyStringView name, int& follows) const {
        if (follows >= 0 && Same_name(columns[follows].lower_name, name)) return name_last = follows;
        for (int i = 0; i < n(); ++i) {
            if (Same_name(columns[i].lower_name, name)) return name_last = follows = i;
        }
        for (int i = 0; i < n(); ++i) {
            if (QAnyStringView::compare(columns[i].name, name, Qt::CaseInsensitive) == 0) return i;
        }
        // "table.column" names the column of that table.
        const QString full = name.toString();
        const qsizetype dot = full.lastIndexOf('.');
        if (dot > 0) {
            const QString t = full.left(dot), c = full.mid(dot + 1);
            for (int i = 0; i < n(); ++i) {
                if (columns[i].origin_table.compare(t, Qt::CaseInsensitive) == 0 &&
                    columns[i].origin_column.compare(c, Qt::CaseInsensitive) == 0)
                    return i;
            }
        }
        return -1;
    }
    int Require_index(QAnyStringView name) const {
        const int i = Index_of(name);
        if (i < 0) [[unlikely]]
            No_field(name);
        return i;
    }
    void Require_index(int i) const {
        if (i < 0 || i >= n()) [[unlikely]]
            No_field(i);
    }
    // Out of line, so that the look-ups every field read makes stay small.
    [[noreturn]] Q_NEVER_INLINE static void No_field(QAnyStringView name) {
        Throw(Db_err::item_not_found,
              QStringLiteral("Item not found in this collection (field '%1').").arg(name.toString()));
    }
    [[noreturn]] Q_NEVER_INLINE static void No_field(int i) {
        Throw(Db_err::item_not_found, QStringLiteral("Item not found in this collection (field %1).").arg(i));
    }
    void Skip_deleted_forward() {
        while (pos < rows && Deleted(pos)) ++pos;
    }
    void Skip_deleted_backward() {
        while (pos >= 0 && Deleted(pos)) --pos;
    }
};

void Recordset::Impl::Fetch() {
    ++layout;
    heads.clear();
    chunks.clear();
    slots.clear();
    arena.Clear();
    windows.clear();
    rows = 0;
    if (by_rowid) {
        Fetch_rowids();
    } else {
        Statement_guard guard(*conn, sql);
        sqlite3_stmt* st = guard.get();
        Bind_all(*conn, st, params);
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                Read_row(st);
                continue;
            }
            if (rc == SQLITE_DONE) break;
            conn->Fail(rc, QString::fromUtf8(sql));
        }
    }
    live = rows;
    pos = 0;
    fetched = true;
}

namespace {
// What the file and the connection are now, for the row ids the connection keeps; none inside a transaction, whose
// writes may yet be rolled back.
bool Rowid_stamp_now(Connection& c, Connection::Rowid_stamp& stamp) {
    if (c.transaction_depth > 0 || !sqlite3_get_autocommit(c.db)) return false;
    stamp.data_version = Pragma_value(c, "data_version");
    stamp.schema_version = Pragma_value(c, "schema_version");
    stamp.changes = sqlite3_total_changes(c.db);
    return true;
}
}  // namespace

void Recordset::Impl::Fetch_rowids() {
    slots.resize(kSlots);
    // A table whose row ids the connection read last, with no commit of another connection, no change of the schema
    // and no row changed by this one since, has the same rows: reading its index again would only repeat them.
    Connection::Rowid_stamp stamp;
    const bool stamped = Rowid_stamp_now(*conn, stamp);
    Connection::Rowid_memo& memo = conn->rowid_memo;
    if (stamped && memo.stamp == stamp && memo.table == table) {
        for (const qint64 id : memo.ids) {
            New_head(kRow_unread).rowid = id;
            ++rows;
        }
        return;
    }
    Collect_rowids();
    if (!stamped) return;
    memo.stamp = {};
    memo.ids.resize(static_cast<size_t>(rows));
    for (qint64 r = 0; r < rows; ++r) memo.ids[static_cast<size_t>(r)] = Rowid(r);
    memo.table = table;
    memo.stamp = stamp;
}

void Recordset::Impl::Collect_rowids() {
    // All of them in one statement's single step: stepping once per row cost more than reading the ids.
    // Straight into the heads of the rows: a list apart would be fresh memory of the set's size on every run.
    const QByteArray ids =
        QByteArray("SELECT ") + kCollect_rowids + "(_rowid_) FROM " + Quote_identifier(table).toUtf8();
    struct Collected {
        Impl* set;
        bool ascending = true;
        qint64 low = 0, high = 0;
    } got{this};
    {
        conn->rowid_to = &got;
        conn->rowid_add = [](void* to, qint64 id) {
            auto& g = *static_cast<Collected*>(to);
            Impl& s = *g.set;
            if (s.rows == 0) {
                g.low = g.high = id;
            } else {
                g.ascending = g.ascending && id > g.high;
                g.low = std::min(g.low, id);
                g.high = std::max(g.high, id);
            }
            s.New_head(kRow_unread).rowid = id;
            ++s.rows;
        };
        const auto done = qScopeGuard([this] {
            conn->rowid_add = nullptr;
            conn->rowid_to = nullptr;
        });
        Statement_guard guard(*conn, ids);
        const int rc = sqlite3_step(guard.get());
        if (rc != SQLITE_ROW) conn->Fail(rc, QString::fromUtf8(ids));
    }
    const bool ascending = got.ascending;
    const qint64 low = got.low, high = got.high;
    if (ascending) return;
    // The index gives them in its own order; the table gives its rows in the order of their row ids. Row ids
    // close together (the usual case) are put in order through a bitmap.
    const quint64 span = static_cast<quint64>(high) - static_cast<quint64>(low);
    if (span / 16 <= static_cast<quint64>(rows)) {
        std::vector<quint64> bits(span / 64 + 1);
        for (qint64 r = 0; r < rows; ++r) {
            const quint64 k = static_cast<quint64>(Rowid(r)) - static_cast<quint64>(low);
            bits[k / 64] |= quint64(1) << (k % 64);
        }
        qint64 r = 0;
        for (size_t w = 0; w < bits.size(); ++w) {
            for (quint64 word = bits[w]; word; word &= word - 1) {
                Rowid(r++) = low + static_cast<qint64>(w * 64 + static_cast<size_t>(std::countr_zero(word)));
            }
        }
    } else {
        std::vector<qint64> sorted(static_cast<size_t>(rows));
        for (qint64 r = 0; r < rows; ++r) sorted[static_cast<size_t>(r)] = Rowid(r);
        std::sort(sorted.begin(), sorted.end());
        for (qint64 r = 0; r < rows; ++r) Rowid(r) = sorted[static_cast<size_t>(r)];
    }
}

// The long values of a column last read from their rows go back to them.
void Recordset::Impl::Release_window(int column) {
    Window& window = windows[column];
    for (qint64 r : window.rows) {
        Cell& c = Row(r)[column];
        // A value written through the set since is in its row as well.
        c.type = SQLITE_TEXT | kDeferred;
        c.p = nullptr;
    }
    window.rows.clear();
    window.arena.Clear();
}

// Reads the values of unread rows from row from on, a batch of them in one range of row ids, into the slot used
// longest ago. A row that is no longer in its table is gone.
void Recordset::Impl::Read_rows(qint64 from) {
    ++layout;
    const qint64 most = std::min<qint64>(kRow_batch, chunk_rows);
    // The rows after it while their row ids rise; and before it as well when the set is read backwards (the row
    // after it has been read, or it is the last).
    std::vector<qint64> batch{from};
    const bool backwards =
        from + 1 < rows ? State(from + 1) != kRow_unread : from > 0 && State(from - 1) == kRow_unread;
    for (qint64 r = from + 1; r < std::min(rows, from + most) && static_cast<qint64>(batch.size()) < most; ++r) {
        if (State(r) != kRow_unread) continue;
        if (Rowid(r) <= Rowid(batch.back())) break;
        batch.push_back(r);
    }
    std::vector<qint64> earlier;
    for (qint64 r = from - 1; backwards && r >= std::max<qint64>(0, from - most) &&
                              static_cast<qint64>(batch.size() + earlier.size()) < most;
         --r) {
        if (State(r) != kRow_unread) continue;
        if (Rowid(r) >= (earlier.empty() ? Rowid(from) : Rowid(earlier.back()))) break;
        earlier.push_back(r);
    }
    batch.insert(batch.begin(), earlier.rbegin(), earlier.rend());

    size_t s = 0;
    for (size_t k = 1; k < slots.size(); ++k) {
        if (slots[k].used < slots[s].used) s = k;
    }
    Slot& slot = slots[s];
    const quint8 in_slot = static_cast<quint8>(kRow_slot + s);
    for (qint64 r : slot.rows) {
        if (State(r) == in_slot) H(r).state = kRow_unread;
    }
    slot.rows.clear();
    slot.rows.reserve(batch.size());
    slot.arena.Clear();
    if (!slot.cells) slot.cells = Take_block();
    slot.used = ++slot_clock;
    Cell* const cells = reinterpret_cast<Cell*>(slot.cells.get());
    const size_t width = static_cast<size_t>(n());

    Prepare_rows_sql();
    // Long values are left in their rows, but those of the columns read through are copied with the rows.
    for (Batch_column& b : batch_columns) {
        const int i = b.column;
        b.defer = deferrable[i] && !(i < 64 && (through & (quint64(1) << i)));
    }
    Statement_guard guard(*conn, rows_sql);
    sqlite3_stmt* st = guard.get();
    // From the first row id on, with no upper bound for the engine to test on every row: stepping stops at the
    // batch's last row id.
    sqlite3_bind_int64(st, 1, Rowid(batch.front()));
    const qint64 last = Rowid(batch.back());
    const int id_cell = rows_id_cell;
    size_t next = 0;
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) conn->Fail(rc, QString::fromUtf8(rows_sql));
        // The values go to the next place at once when they give the row id (a row passed over leaves them there).
        const size_t place = slot.rows.size();
        Cell* const row = cells + place * width;
        qint64 rowid;
        if (id_cell >= 0) {
            Read_batch_cells(row, st, slot.arena);
            rowid = row[id_cell].i;
        } else {
            rowid = sqlite3_value_int64(sqlite3_column_value(st, 0));
        }
        if (rowid > last) break;
        // Rows come in the order of their row ids; those in the range that are not in the batch are passed over.
        while (next < batch.size() && Rowid(batch[next]) < rowid) H(batch[next++]).state = kRow_gone;
        if (next < batch.size() && Rowid(batch[next]) == rowid) {
            const qint64 r = batch[next++];
            Head& h = H(r);
            h.state = in_slot;
            h.place = static_cast<quint32>(place);
            slot.rows.push_back(r);
            if (id_cell < 0) Read_batch_cells(row, st, slot.arena);
        }
        if (rowid == last) break;
    }
    while (next < batch.size()) H(batch[next++]).state = kRow_gone;
}

void Recordset::Impl::Copy_value(Cell& c, sqlite3_value* v, Arena& into) {
    c.type = static_cast<quint8>(sqlite3_value_type(v));
    Copy_value(c, v, into, c.type >= SQLITE_TEXT && c.type <= SQLITE_BLOB ? -1 : 0);
}

// With type in c.type already; bytes is the value's length when it is a text or blob that is to be read whole.
Q_ALWAYS_INLINE void Recordset::Impl::Copy_value(Cell& c, sqlite3_value* v, Arena& into, int bytes) {
    c.len = 0;
    switch (c.type) {
        case SQLITE_INTEGER:
            c.i = sqlite3_value_int64(v);
            break;
        case SQLITE_FLOAT:
            c.r = sqlite3_value_double(v);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void* p =
                c.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
            c.len = static_cast<quint32>(bytes >= 0 ? bytes : sqlite3_value_bytes(v));
            c.p = into.Add(p, c.len);
            break;
        }
        default:
            c.i = 0;
    }
}

// The query for a batch of rows, reading the columns asked for so far (all of them until one is asked for).
void Recordset::Impl::Prepare_rows_sql() {
    quint64 wanted = asked ? asked : ~quint64(0);
    if (!prunable) wanted = ~quint64(0);
    if (!rows_sql.isEmpty() && wanted == rows_wanted) return;
    rows_wanted = wanted;
    batch_columns.clear();
    unread_columns.clear();
    if (!prunable) {
        rows_sql = sql + " WHERE _rowid_ >= ?";
        for (int i = 0; i < n(); ++i) batch_columns.push_back({i, i + hidden, false});
        rows_id_cell = hidden ? -1 : rowid_column;
        return;
    }
    // A column that is the row id, when it is read, gives the row ids: no column for them apart.
    const auto read = [&](int i) { return i >= 64 || (wanted & (quint64(1) << i)); };
    rows_id_cell = rowid_column >= 0 && read(rowid_column) ? rowid_column : -1;
    rows_sql = rows_id_cell >= 0 ? "SELECT " : "SELECT _rowid_";
    int place = rows_id_cell >= 0 ? 0 : 1;
    for (int i = 0; i < n(); ++i) {
        if (!read(i)) {
            unread_columns.push_back(i);
            continue;
        }
        if (place) rows_sql += ", ";
        rows_sql += Quote_identifier(table_info->columns[table_index[i]].name).toUtf8();
        batch_columns.push_back({i, place++, false});
    }
    rows_sql += " FROM " + Quote_identifier(table).toUtf8() + " WHERE _rowid_ >= ?";
    Cell unread{};
    unread.type = SQLITE_NULL | kDeferred;
    unread_row.assign(static_cast<size_t>(n()), Cell{});
    for (const int i : unread_columns) unread_row[static_cast<size_t>(i)] = unread;
}

void Recordset::Impl::Read_row(sqlite3_stmt* st) {
    Cell* row = New_row();
    Read_cells(rows, st, arena);
    qint64 rowid = 0;
    if (hidden) {
        rowid = sqlite3_column_int64(st, 0);
    } else if (rowid_column >= 0) {
        rowid = row[rowid_column].i;
    }
    Rowid(rows) = rowid;
    ++rows;
}

// One value of the statement's current row into c; a long one is left in its row when defer is set.
Q_ALWAYS_INLINE void Recordset::Impl::Read_cell(Cell& c, sqlite3_stmt* st, int from, bool defer, Arena& into) {
    // Connections run without a mutex, where a column's value may be read directly.
    sqlite3_value* v = sqlite3_column_value(st, from);
    const int type = sqlite3_value_type(v);
    c.type = static_cast<quint8>(type);
    int bytes = 0;
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        // The length of a text in the database's own encoding needs no conversion and no copy.
        bytes = sqlite3_value_bytes(v);
        if (defer && bytes >= kDefer_bytes) [[unlikely]] {
            c.type = static_cast<quint8>(type | kDeferred);
            c.len = static_cast<quint32>(bytes);
            c.p = nullptr;
            return;
        }
    }
    Copy_value(c, v, into, bytes);
}

// The values of one row of the statement (after the row id put in front) into r's cells, their texts into into.
// Long values of the table are left in their rows.
void Recordset::Impl::Read_cells(qint64 r, sqlite3_stmt* st, Arena& into) {
    Cell* row = Row(r);
    for (int i = 0; i < n(); ++i) Read_cell(row[i], st, i + hidden, deferrable[i], into);
}

// The values of the current row of a batch's statement into row, as Read_cells does, for the columns the batch
// reads.
Q_ALWAYS_INLINE void Recordset::Impl::Read_batch_cells(Cell* row, sqlite3_stmt* st, Arena& into) {
    // Not asked for: read from its row when it is.
    if (!unread_columns.empty()) {
        std::memcpy(static_cast<void*>(row), unread_row.data(), unread_row.size() * sizeof(Cell));
    }
    for (const Batch_column& b : batch_columns) Read_cell(row[b.column], st, b.from, b.defer, into);
}

// Reads the deferred values of a column for the row asked for and the next rows of the set, in one statement. A row
// that is no longer in the table is "deleted".
void Recordset::Impl::Load_deferred(qint64 row, int column) {
    Window& window = windows[column];
    if (++window.loads == 2) {
        // A caller that reads on beyond the first batch reads the column through; remember it for the next run.
        Read_through::Add(conn->path, sql, column);
    }
    std::vector<qint64> batch;
    Arena* into = &window.arena;
    if (by_rowid) {
        // The next rows of its slot, whose values go when the slot is reused; and the next batches copy the column
        // with their rows.
        if (column < 64) through |= quint64(1) << column;
        const quint8 state = State(row);
        Slot& slot = slots[state - kRow_slot];
        into = &slot.arena;
        for (size_t k = H(row).place; k < slot.rows.size() && static_cast<int>(batch.size()) < kDeferred_batch; ++k) {
            const qint64 r = slot.rows[k];
            if (State(r) == state && !Deleted(r) && (Row(r)[column].type & kDeferred)) batch.push_back(r);
        }
    } else {
        Release_window(column);
        for (qint64 r = row; r < rows && static_cast<int>(batch.size()) < kDeferred_batch; ++r) {
            if (!Deleted(r) && (Row(r)[column].type & kDeferred)) batch.push_back(r);
        }
    }
    // Rows in the order of their row ids, close together (a set read in table order), are read as one range.
    bool ascending = true;
    for (size_t k = 1; k < batch.size(); ++k) ascending = ascending && Rowid(batch[k]) > Rowid(batch[k - 1]);
    const qint64 first = Rowid(batch.front()), last = Rowid(batch.back());
    const bool range = ascending && last - first < 2 * kDeferred_batch;
    QByteArray read = "SELECT _rowid_, " + Quote_identifier(table_info->columns[table_index[column]].name).toUtf8() +
                      " FROM " + Quote_identifier(table).toUtf8();
    if (range) {
        read += " WHERE _rowid_ BETWEEN ? AND ?";
    } else {
        read += " WHERE _rowid_ IN (?";
        for (int k = 1; k < kDeferred_batch; ++k) read += ",?";
        read += ")";
    }
    Statement_guard guard(*conn, read);
    sqlite3_stmt* st = guard.get();
    if (range) {
        sqlite3_bind_int64(st, 1, first);
        sqlite3_bind_int64(st, 2, last);
    } else {
        // Unused places repeat the first row id.
        for (int k = 0; k < kDeferred_batch; ++k) {
            sqlite3_bind_int64(st, k + 1, Rowid(batch[static_cast<size_t>(k) < batch.size() ? k : 0]));
        }
    }
    size_t next = 0;  // in a range, rows come in the order of the batch
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) conn->Fail(rc, QString::fromUtf8(read));
        const qint64 rowid = sqlite3_column_int64(st, 0);
        for (size_t k = range ? next : 0; k < batch.size(); ++k) {
            const qint64 r = batch[k];
            if (Rowid(r) != rowid) {
                if (range && Rowid(r) > rowid) break;
                continue;
            }
            Copy_value(Row(r)[column], sqlite3_column_value(st, 1), *into);
            if (!by_rowid) window.rows.push_back(r);
            if (range) next = k + 1;
        }
    }
    if (Row(row)[column].type & kDeferred) Throw(Db_err::record_deleted, QStringLiteral("Record is deleted."));
}

void Recordset::Impl::Store(Cell& c, const QVariant& v, Arena& texts) {
    c.len = 0;
    c.i = 0;
    if (!v.isValid() || v.isNull()) {
        c.type = SQLITE_NULL;
        return;
    }
    switch (v.typeId()) {
        case QMetaType::QDateTime:
            c.type = SQLITE_FLOAT;
            c.r = Db_date_value(v.toDateTime());
            return;
        case QMetaType::Double:
            c.type = SQLITE_FLOAT;
            c.r = v.toDouble();
            return;
        case QMetaType::Bool:
            c.type = SQLITE_INTEGER;
            c.i = v.toBool() ? -1 : 0;
            return;
        case QMetaType::LongLong:
            c.type = SQLITE_INTEGER;
            c.i = v.toLongLong();
            return;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            c.type = SQLITE_BLOB;
            c.len = static_cast<quint32>(b.size());
            c.p = texts.Add(b.constData(), b.size());
            return;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            c.type = SQLITE_TEXT;
            c.len = static_cast<quint32>(t.size());
            c.p = texts.Add(t.constData(), t.size());
        }
    }
}

QVariant Recordset::Impl::Other_value(const Cell& c, Kind kind) const {
    switch (c.type) {
        case SQLITE_INTEGER:
            if (kind == Kind::date_time) return Db_date_time(static_cast<double>(c.i));
            if (kind == Kind::boolean) return c.i != 0;
            return c.i;
        case SQLITE_FLOAT:
            if (kind == Kind::date_time) return Db_date_time(c.r);
            return c.r;
        case SQLITE_TEXT: {
            QString s = QString::fromUtf8(c.p, c.len);
            if (kind == Kind::date_time) [[unlikely]] {
                // A date stored as text by another program still reads as a date when it is one.
                if (const auto d = Db_parse_date(s, Date_locale())) return *d;
            }
            return s;
        }
        case SQLITE_BLOB:
            return QByteArray(c.p, c.len);
        default:
            return QVariant();
    }
}

Recordset::Recordset(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Recordset::~Recordset() = default;

Recordset_ptr Database::OpenRecordset(const QString& sql, const QVariantList& params) {
    const auto& conn = conn_;
    conn->Require_open();
    const Select_shape shape = Examine_select(sql);
    QString query = sql;
    QString single_table;
    if (shape.single_name) {
        single_table = sql.trimmed();
        if (single_table.size() >= 2 && (single_table[0] == '"' || single_table[0] == '[' || single_table[0] == '`')) {
            single_table = single_table.mid(1, single_table.size() - 2);
        }
        if (!conn->Table(single_table)) {
            Throw(Db_err::table_not_found,
                  QStringLiteral("The database engine cannot find the input table or query '%1' in '%2'. Make sure it "
                                 "exists and that its name is spelled correctly.")
                      .arg(single_table, conn->path));
        }
        query = "SELECT * FROM " + Quote_identifier(single_table);
    }
    auto impl = std::make_unique<Recordset::Impl>();
    impl->conn = conn;
    impl->params = params;
    impl->sql = query.toUtf8();
    {
        Statement_guard guard(*conn, impl->sql);
        sqlite3_stmt* st = guard.get();
        if (sqlite3_column_count(st) == 0 || !sqlite3_stmt_readonly(st)) {
            Throw(Db_err::invalid_operation, QStringLiteral("Invalid operation: the query returns no rows."));
        }
        const int count = sqlite3_column_count(st);
        for (int i = 0; i < count; ++i) {
            Column col;
            col.name = QString::fromUtf8(sqlite3_column_name(st, i));
            col.lower_name = col.name.toLower().toUtf8();
            const char* table = sqlite3_column_table_name(st, i);
            const char* origin = sqlite3_column_origin_name(st, i);
            const char* dbname = sqlite3_column_database_name(st, i);
            if (table && origin && dbname && qstrcmp(dbname, "main") == 0) {
                col.origin_table = QString::fromUtf8(table);
                col.origin_column = QString::fromUtf8(origin);
            }
            col.declared = Parse_declared_type(sqlite3_column_decltype(st, i));
            impl->columns.push_back(col);
        }
    }
    // Updates go to the one table all the columns come from.
    if (shape.can_update) {
        QString table;
        bool one_table = true;
        for (const Column& c : impl->columns) {
            if (c.origin_table.isEmpty()) continue;
            if (table.isEmpty()) {
                table = c.origin_table;
            } else if (table.compare(c.origin_table, Qt::CaseInsensitive) != 0) {
                one_table = false;
            }
        }
        if (one_table && !table.isEmpty()) {
            if (auto info = conn->Table(table)) {
                impl->table = table;
                impl->table_info = info;
                impl->updatable = true;
            }
        }
    }
    impl->table_index.assign(impl->columns.size(), -1);
    if (impl->updatable) {
        const auto& info = *impl->table_info;
        for (size_t i = 0; i < impl->columns.size(); ++i) {
            Column& c = impl->columns[i];
            if (c.origin_table.isEmpty()) continue;
            for (size_t k = 0; k < info.columns.size(); ++k) {
                if (info.columns[k].name.compare(c.origin_column, Qt::CaseInsensitive) == 0) {
                    impl->table_index[i] = static_cast<int>(k);
                    c.updatable = true;
                    if (static_cast<int>(k) == info.rowid_alias && impl->rowid_column < 0) {
                        impl->rowid_column = static_cast<int>(i);
                    }
                }
            }
        }
        if (impl->rowid_column < 0) {
            // The row id is put in front of the select list; a query where that does not work is read-only.
            const QString rowid = Quote_identifier(impl->table) + "._rowid_";
            const QString with_rowid =
                shape.single_name ? "SELECT _rowid_, * FROM " + Quote_identifier(single_table)
                                  : sql.left(shape.after_select) + " " + rowid + "," + sql.mid(shape.after_select);
            const QByteArray utf8 = with_rowid.toUtf8();
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(conn->db, utf8.constData(), static_cast<int>(utf8.size()), &st, nullptr) ==
                    SQLITE_OK &&
                st && sqlite3_column_count(st) == static_cast<int>(impl->columns.size()) + 1) {
                conn->statements->Put(utf8, st);
                impl->sql = utf8;
                impl->hidden = 1;
            } else {
                sqlite3_finalize(st);
                impl->updatable = false;
                for (Column& c : impl->columns) c.updatable = false;
            }
        }
    }
    impl->name_follows.assign(impl->columns.size() + 1, -1);
    impl->pending.assign(impl->columns.size(), QVariant());
    impl->pending_set.assign(impl->columns.size(), 0);
    for (size_t i = 0; i < impl->columns.size(); ++i) {
        for (size_t k = i + 1; k < impl->columns.size(); ++k) {
            if (impl->table_index[i] >= 0 && impl->table_index[i] == impl->table_index[k]) impl->any_twins = true;
        }
    }
    impl->chunk_rows =
        std::max<qint64>(1, static_cast<qint64>(Block_pool::kSize / (sizeof(Cell) * impl->columns.size())));
    impl->deferrable.assign(impl->columns.size(), 0);
    if (impl->updatable && (impl->hidden || impl->rowid_column >= 0)) {
        const quint64 read_through = Read_through::Columns(conn->path, impl->sql);
        for (size_t i = 0; i < impl->columns.size(); ++i) {
            const bool copied = i < 64 && (read_through & (quint64(1) << i));
            impl->deferrable[i] = impl->table_index[i] >= 0 && !copied;
        }
    }
    if (impl->updatable && (impl->hidden || impl->rowid_column >= 0) && params.isEmpty() &&
        Whole_table(QString::fromUtf8(impl->sql), impl->table) && Rowids_from_index(*conn, impl->table)) {
        impl->by_rowid = true;
        impl->prunable = std::find(impl->table_index.begin(), impl->table_index.end(), -1) == impl->table_index.end();
        impl->through = Read_through::Columns(conn->path, impl->sql);
        for (size_t i = 0; i < impl->columns.size(); ++i) impl->deferrable[i] = impl->table_index[i] >= 0;
    }
    if (!shape.single_name) impl->Fetch();
    return Recordset_ptr(new Recordset(std::move(impl)));
}

bool Recordset::Eof() const {
    const_cast<Impl&>(*d).Ensure_fetched();
    return d->live == 0 || d->pos >= d->rows;
}

bool Recordset::Bof() const {
    const_cast<Impl&>(*d).Ensure_fetched();
    return d->live == 0 || d->pos < 0;
}

void Recordset::MoveFirst() {
    d->Ensure_fetched();
    if (d->live == 0) Throw(Db_err::no_current_record, QStringLiteral("No current record."));
    d->Cancel();
    d->pos = 0;
    d->Skip_deleted_forward();
}

void Recordset::MoveLast() {
    d->Ensure_fetched();
    if (d->live == 0) Throw(Db_err::no_current_record, QStringLiteral("No current record."));
    d->Cancel();
    d->pos = d->rows - 1;
    d->Skip_deleted_backward();
}

void Recordset::MoveNext() {
    d->Ensure_fetched();
    if (d->live == 0 || d->pos >= d->rows) Throw(Db_err::no_current_record, QStringLiteral("No current record."));
    d->Cancel();
    ++d->pos;
    d->Skip_deleted_forward();
}

void Recordset::MovePrevious() {
    d->Ensure_fetched();
    if (Bof()) Throw(Db_err::no_current_record, QStringLiteral("No current record."));
    d->Cancel();
    --d->pos;
    d->Skip_deleted_backward();
}

qint64 Recordset::RecordCount() const {
    const_cast<Impl&>(*d).Ensure_fetched();
    return d->live;
}

std::vector<qint64> Recordset::RowIds() const {
    const_cast<Impl&>(*d).Ensure_fetched();
    std::vector<qint64> ids;
    if (!d->updatable || (!d->hidden && d->rowid_column < 0)) return ids;
    ids.reserve(static_cast<size_t>(d->live));
    for (qint64 r = 0; r < d->rows; ++r) {
        if (!d->Deleted(r)) ids.push_back(d->Rowid(r));
    }
    return ids;
}

qint64 Recordset::AbsolutePosition() const {
    const_cast<Impl&>(*d).Ensure_fetched();
    if (d->live == 0 || d->pos < 0 || d->pos >= d->rows || d->Deleted(d->pos)) return -1;
    if (d->live == d->rows) return d->pos;
    qint64 before = 0;
    for (qint64 i = 0; i < d->pos; ++i) before += d->Deleted(i) ? 0 : 1;
    return before;
}

void Recordset::SetAbsolutePosition(qint64 position) {
    d->Ensure_fetched();
    if (position < 0 || position >= d->live) Throw(Db_err::invalid_argument, QStringLiteral("Invalid argument."));
    d->Cancel();
    if (d->live == d->rows) {
        d->pos = position;
        return;
    }
    for (qint64 i = 0; i < d->rows; ++i) {
        if (d->Deleted(i)) continue;
        if (position-- == 0) {
            d->pos = i;
            return;
        }
    }
}

int Recordset::FieldCount() const {
    d->Require_usable();
    return d->n();
}

QString Recordset::FieldName(int index) const {
    d->Require_usable();
    d->Require_index(index);
    return d->columns[index].name;
}

Db_field Recordset::FieldInfo(int index) const {
    d->Require_usable();
    d->Require_index(index);
    const Column& c = d->columns[index];
    return {c.name, c.declared.type, c.declared.size};
}

int Recordset::FieldIndex(QAnyStringView name) const {
    d->Require_usable();
    return d->Index_of(name);
}

QVariant Recordset::Field(QAnyStringView name) const {
    Impl& r = const_cast<Impl&>(*d);
    return r.Field<true>(r.Require_index(name));
}

QVariant Recordset::Field(int index) const {
    return const_cast<Impl&>(*d).Field<false>(index);
}

void Recordset::SetField(QAnyStringView name, const QVariant& value) {
    SetField(d->Require_index(name), value);
}

void Recordset::SetField(int index, const QVariant& value) {
    d->Require_usable();
    d->Require_index(index);
    if (d->mode == Edit_mode::none) {
        Throw(Db_err::update_without_edit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    }
    const Column& c = d->columns[index];
    if (!c.updatable || index == d->rowid_column) {
        // The item number may be given to a new row (an import keeps its numbers), never changed afterwards.
        if (!(index == d->rowid_column && d->mode == Edit_mode::add)) {
            Throw(Db_err::field_not_updatable, QStringLiteral("Field '%1' cannot be updated.").arg(c.name));
        }
    }
    const QVariant v = Canonical_value(value, c.declared.kind, c.name);
    d->Set_pending(index, v);
    if (d->any_twins) {
        // Every column of the set that shows the same table column takes the value.
        const int target = d->table_index[index];
        for (int i = 0; i < d->n(); ++i) {
            if (i != index && target >= 0 && d->table_index[i] == target) d->Set_pending(i, v);
        }
    }
}

bool Recordset::Updatable() const {
    d->Require_usable();
    return d->updatable;
}

Recordset::Edit_mode Recordset::EditMode() const {
    return d->mode;
}

void Recordset::AddNew() {
    d->Require_usable();
    if (!d->updatable) Throw(Db_err::read_only, QStringLiteral("Cannot update. Database or object is read-only."));
    if (d->conn->read_only) {
        Throw(Db_err::read_only,
              QStringLiteral("Cannot update '%1'. Database or object is read-only.").arg(d->conn->path));
    }
    d->Cancel();
    d->mode = Edit_mode::add;
}

void Recordset::Edit() {
    d->Ensure_fetched();
    if (!d->updatable) Throw(Db_err::read_only, QStringLiteral("Cannot update. Database or object is read-only."));
    if (d->conn->read_only) {
        Throw(Db_err::read_only,
              QStringLiteral("Cannot update '%1'. Database or object is read-only.").arg(d->conn->path));
    }
    d->Require_current();
    d->Cancel();
    d->mode = Edit_mode::edit;
}

namespace {

// The text of an insert or update for these table columns, built once for a run of rows that set the same ones.
const QByteArray& Statement_text(bool insert, const QString& table, const Table_info& info,
                                 const std::vector<int>& cols, std::vector<int>& cached_cols, QByteArray& cached_sql) {
    if (!cached_sql.isEmpty() && cols == cached_cols) return cached_sql;
    const QByteArray t = Quote_identifier(table).toUtf8();
    QByteArray sql;
    if (insert && cols.empty()) {
        sql = "INSERT INTO " + t + " DEFAULT VALUES";
    } else if (insert) {
        sql = "INSERT INTO " + t + " (";
        QByteArray marks;
        for (size_t k = 0; k < cols.size(); ++k) {
            if (k) {
                sql += ',';
                marks += ',';
            }
            sql += Quote_identifier(info.columns[cols[k]].name).toUtf8();
            marks += '?';
        }
        sql += ") VALUES (" + marks + ")";
    } else {
        sql = "UPDATE " + t + " SET ";
        for (size_t k = 0; k < cols.size(); ++k) {
            if (k) sql += ',';
            sql += Quote_identifier(info.columns[cols[k]].name).toUtf8() + "=?";
        }
        sql += " WHERE _rowid_=?";
    }
    cached_cols = cols;
    cached_sql = sql;
    return cached_sql;
}

}  // namespace

void Recordset::Update() {
    Impl& r = *d;
    r.Require_usable();
    if (r.mode == Edit_mode::none) {
        Throw(Db_err::update_without_edit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    }
    Connection& c = *r.conn;
    const auto& info = *r.table_info;
    // Each table column once, in the order of the set: table column indexes, and the set's columns beside them.
    std::vector<int>& set_columns = r.scratch;
    set_columns.clear();
    r.seen.assign(info.columns.size(), 0);
    std::vector<int> set_fields;
    set_fields.reserve(r.pending_list.size());
    for (int i = 0; i < r.n(); ++i) {
        const int t = r.table_index[i];
        if (r.pending_set[i] && t >= 0 && !r.seen[t]) {
            r.seen[t] = 1;
            set_columns.push_back(t);
            set_fields.push_back(i);
        }
    }
    if (r.mode == Edit_mode::edit) {
        if (set_columns.empty()) {
            r.Cancel();
            return;
        }
        if (r.pos < 0 || r.pos >= r.rows || r.Deleted(r.pos)) {
            Throw(Db_err::no_current_record, QStringLiteral("No current record."));
        }
        const QByteArray& sql = Statement_text(false, r.table, info, set_columns, r.update_columns, r.update_sql);
        {
            Statement_guard guard(c, sql);
            sqlite3_stmt* st = guard.get();
            int b = 1;
            for (int i : set_fields) Bind_value(st, b++, r.pending[i]);
            sqlite3_bind_int64(st, b, r.Rowid(r.pos));
            c.function_error = 0;
            const int rc = sqlite3_step(st);
            if (rc != SQLITE_DONE) c.Fail(rc, QString::fromUtf8(sql));
            if (sqlite3_changes(c.db) == 0) Throw(Db_err::record_deleted, QStringLiteral("Record is deleted."));
        }
        // A row not read yet is read now, as it is written.
        Cell* row = r.Ready(r.pos);
        Arena& texts = r.Arena_of(r.pos);
        for (int i : r.pending_list) r.Store(row[i], r.pending[i], texts);
        r.last_modified = r.pos;
        r.last_rowid = r.Rowid(r.pos);
        r.Cancel();
        return;
    }

    const QByteArray& sql = Statement_text(true, r.table, info, set_columns, r.insert_columns, r.insert_sql);
    qint64 rowid = 0;
    {
        Statement_guard guard(c, sql);
        sqlite3_stmt* st = guard.get();
        int b = 1;
        for (int i : set_fields) Bind_value(st, b++, r.pending[i]);
        c.function_error = 0;
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) c.Fail(rc, QString::fromUtf8(sql));
        rowid = sqlite3_last_insert_rowid(c.db);
    }
    r.last_rowid = rowid;
    if (r.fetched) {
        const bool was_eof = r.pos >= r.rows;
        bool defaults = false;
        bool reread = false;
        if (r.by_rowid) {
            // Read from its row when it is asked for, as the other rows are.
            r.New_head(kRow_unread).rowid = rowid;
            ++r.rows;
            reread = true;
        }
        for (const auto& col : info.columns) defaults = defaults || col.has_default;
        if (defaults && !reread) {
            // Columns the row did not set hold their defaults: read the row back.
            QByteArray sel = "SELECT ";
            for (int i = 0; i < r.n(); ++i) {
                if (i) sel += ',';
                sel += r.table_index[i] >= 0 ? Quote_identifier(info.columns[r.table_index[i]].name).toUtf8()
                                             : QByteArray("NULL");
            }
            sel += " FROM " + Quote_identifier(r.table).toUtf8() + " WHERE _rowid_=?";
            Statement_guard guard(c, sel);
            sqlite3_stmt* rs = guard.get();
            sqlite3_bind_int64(rs, 1, rowid);
            const int step = sqlite3_step(rs);
            if (step != SQLITE_ROW && step != SQLITE_DONE) c.Fail(step, QString::fromUtf8(sel));
            if (step == SQLITE_ROW) {
                const int saved_hidden = r.hidden;
                r.hidden = 0;
                r.Read_row(rs);
                r.hidden = saved_hidden;
                r.Rowid(r.rows - 1) = rowid;
                reread = true;
            }
        }
        if (!reread) {
            Cell* row = r.New_row();
            for (int i = 0; i < r.n(); ++i) {
                if (r.pending_set[i]) {
                    r.Store(row[i], r.pending[i], r.arena);
                } else if (r.table_index[i] >= 0 && r.table_index[i] == info.rowid_alias) {
                    r.Store(row[i], rowid, r.arena);
                } else {
                    r.Store(row[i], QVariant(), r.arena);
                }
            }
            r.Rowid(r.rows) = rowid;
            ++r.rows;
        }
        ++r.live;
        r.last_modified = r.rows - 1;
        if (was_eof) r.pos = r.rows;
    }
    r.Cancel();
}

void Recordset::CancelUpdate() {
    d->Require_usable();
    if (d->mode == Edit_mode::none) {
        Throw(Db_err::update_without_edit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    }
    d->Cancel();
}

void Recordset::Delete() {
    Impl& r = *d;
    r.Ensure_fetched();
    if (!r.updatable) Throw(Db_err::read_only, QStringLiteral("Cannot update. Database or object is read-only."));
    r.Require_current();
    r.Cancel();
    Connection& c = *r.conn;
    const QByteArray sql = "DELETE FROM " + Quote_identifier(r.table).toUtf8() + " WHERE _rowid_=?";
    qint64 changed = 0;
    {
        Statement_guard guard(c, sql);
        sqlite3_stmt* st = guard.get();
        sqlite3_bind_int64(st, 1, r.Rowid(r.pos));
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) c.Fail(rc, QString::fromUtf8(sql));
        changed = sqlite3_changes(c.db);
    }
    r.Set_deleted(r.pos);
    --r.live;
    if (changed == 0) Throw(Db_err::record_deleted, QStringLiteral("Record is deleted."));
}

void Recordset::MoveLastModified() {
    d->Ensure_fetched();
    if (d->last_modified < 0 || d->last_modified >= d->rows || d->Deleted(d->last_modified)) {
        Throw(Db_err::no_current_record, QStringLiteral("No current record."));
    }
    d->Cancel();
    d->pos = d->last_modified;
}

qint64 Recordset::LastInsertId() const {
    return d->last_rowid;
}

void Recordset::Close() {
    d->closed = true;
    ++d->layout;
    d->heads.clear();
    d->chunks.clear();
    d->slots.clear();
    d->arena.Clear();
    d->windows.clear();
    d->rows = d->live = 0;
    d->mode = Edit_mode::none;
}

bool Recordset::IsOpen() const {
    return !d->closed && d->conn->Is_open();
}

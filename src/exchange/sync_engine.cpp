#include "exchange/sync_engine.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/common.h"
#include "core/item_rules.h"
#include "core/long_work.h"
#include "core/reentry_guard.h"
#include "core/row_guard.h"
#include "core/utils.h"
#include "exchange/give_way_sort.h"
#include "platform/app_error.h"
#include "platform/db_engine.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"
#include "platform/text_fold.h"

namespace {

constexpr qsizetype kPrefix_title_length = 255;
constexpr qsizetype kExcerpt_length = 511;
const QString kNl = QStringLiteral("\r\n");

// The columns a synchronisation copies, in the order it copies them; item_nr and date_notified stay each row's own.
const char* const kCopied[] = {"collection", "cat", "item_title",  "item_content", "mark",
                               "item_id",    "seq", "date_expiry", "date_remind",  "date_ref"};
constexpr int kCopied_count = 10;
enum Copied { kCollection, kCat, kTitle, kContent, kMark, kItem_id, kSeq, kExpiry, kRemind, kDate_ref };
constexpr bool Is_date_column(int c) {
    return c == kExpiry || c == kRemind || c == kDate_ref;
}
// The columns compared, in the order the difference text lists them.
constexpr Copied kCompared[] = {kContent, kMark, kItem_id, kDate_ref};

using Values = std::array<QVariant, kCopied_count>;

// A row as the run read it: its copied values, and the same as stored, to see later whether it still holds them.
struct Read_row {
    Values values;
    QVariantList stored;
};

// The entries of the rows that take so much memory are given back as soon as they are let go.
constexpr qint64 kGive_back_bytes = 1 << 20;

// The most refused rows a message names one by one.
constexpr int kRefusals_named = 10;

enum Side { kLocal = 0, kForeign = 1 };

QStringList Copied_names() {
    QStringList names;
    for (const char* c : kCopied) names << QLatin1String(c);
    return names;
}

QString Copied_list() {
    return Copied_names().join(", ");
}

QVariant Column_value(const Row_view& row, int index, bool date) {
    if (row.IsNull(index)) return {};
    return date ? row.Date(index) : QVariant(row.Text(index));
}

QString Trim_spaces(const QString& s) {
    qsizetype first = 0, last = s.size();
    while (first < last && s[first] == u' ') ++first;
    while (last > first && s[last - 1] == u' ') --last;
    return s.mid(first, last - first);
}

// Two compared values are equal when their text forms, without spaces at either end, are equal ignoring case, composed
// or not.
QString Compare_form(const QString& text) {
    return Fold_key(Trim_spaces(text));
}

using Digest = std::array<size_t, 2>;

constexpr quint64 kEvery_byte = 0x0101010101010101;

quint64 Word_at(const char* p) {
    quint64 w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Copies text with its ASCII capitals in lower case, eight bytes at a time: a byte is a capital when adding
// 0x80 - 'A' sets its top bit and adding 0x7f - 'Z' does not, which holds for bytes below 0x80. False when the text
// is not ASCII; what was copied then is of no use.
bool Copy_folded(const char* from, qsizetype n, char* to) {
    constexpr quint64 kTop_bits = 0x80 * kEvery_byte;
    quint64 bits = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        const quint64 w = Word_at(from + i);
        bits |= w;
        const quint64 capital = (w + (0x80 - 'A') * kEvery_byte) & ~(w + (0x7f - 'Z') * kEvery_byte) & kTop_bits;
        const quint64 folded = w | (capital >> 2);
        std::memcpy(to + i, &folded, sizeof folded);
    }
    for (; i < n; ++i) {
        const char c = from[i];
        bits |= static_cast<unsigned char>(c);
        to[i] = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    }
    return (bits & kTop_bits) == 0;
}

// Appends the compare form of a stored text (Compare_form) as UTF-8, after its length, so that the forms of several
// values put one after the other cannot be taken for those of others.
void Append_form(QByteArray& out, QByteArrayView utf8) {
    const qsizetype at = out.size();
    // Room for a form of n bytes, after its length.
    const auto room = [&out, at](qsizetype n) {
        const qint64 length = n;
        out.resize(at + qsizetype(sizeof length) + n);
        char* to = out.data() + at;
        std::memcpy(to, &length, sizeof length);
        return to + sizeof length;
    };
    QByteArrayView trimmed = utf8;
    while (!trimmed.isEmpty() && trimmed.front() == ' ') trimmed = trimmed.sliced(1);
    while (!trimmed.isEmpty() && trimmed.back() == ' ') trimmed.chop(1);
    if (Copy_folded(trimmed.data(), trimmed.size(), room(trimmed.size()))) return;
    const QByteArray form = Compare_form(QString::fromUtf8(utf8)).toUtf8();
    std::memcpy(room(form.size()), form.constData(), size_t(form.size()));
}

// Appends a form of a stored date that two values share only when their compare forms are equal: a date by its day
// and its second (and whether it is midnight exactly, which shows no time), so that no date need be written out as
// text; a text that is no date by its compare form.
void Append_date_form(QByteArray& out, const QVariant& value) {
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid()) {
        const QDateTime d = value.toDateTime();
        const int ms = d.time().msecsSinceStartOfDay();
        const qint64 day_and_second[] = {d.date().toJulianDay(), ms == 0 ? -1 : ms / 1000};
        out.append('D');
        out.append(reinterpret_cast<const char*>(day_and_second), sizeof day_and_second);
        return;
    }
    out.append('T');
    Append_form(out, Sync_value_text(value).toUtf8());
}

Digest Digest_of(QByteArrayView bytes) {
    return {qHash(bytes, 0x5eed), qHash(bytes, 0xc0ffee)};
}

// A content is compared through a digest of its compare form, so that the contents need not be held. The form is
// built in the caller's buffer, which keeps its room from row to row.
Digest Content_digest(QByteArrayView utf8, QByteArray& form) {
    form.resize(0);
    Append_form(form, utf8);
    return Digest_of(form);
}

// The expiry and reference dates, which the item key holds besides the category and title, as one text.
QString Key_dates(const QVariant& expiry, const QVariant& date_ref) {
    return Sync_value_text(expiry) + QChar(0x1f) + Sync_value_text(date_ref);
}

QString Excerpt(const QString& text) {
    return text.size() > kExcerpt_length ? text.left(kExcerpt_length) + "..." : text;
}

// A row of one side as the run sees it. Its ten copied values are always those of a row as it was read before the
// run (its own, or those of the row it was overwritten with or imported from), named by source.
struct Row {
    qint64 rowid = 0;  // 0: a row the run adds
    Side source_side = kLocal;
    qint64 source_rowid = 0;
    QString collection;
    QString cat;
    QString title;
    QString key;    // category and title as rows are matched by
    QString dates;  // the expiry and reference dates, which the item key holds besides
    QString item_id;
    QVariant date_expiry;
    QVariant date_ref;
    QString refusal;  // why the program would not store the row's values; empty when it would
    QString mark_form;
    QString item_id_form;
    QString date_ref_form;
    Digest content_digest{};
    qint64 place = 0;  // among the rows of its side in the order of their numbers, for the progress display
    bool write = false;
};

// Rows match by their category and title as names: every letter folded, composed or not (Fold_key).
QString Key(const QString& cat, const QString& title) {
    return Fold_key(cat) + QChar(0x1f) + Fold_key(title);
}

// What the first reading of a side keeps of each row, whatever the collection's size: its number, the group of its
// category and title, and a digest of its compared values.
struct Entry {
    qint64 rowid = 0;
    // The group as two digests of 64 and 32 bits (the second in the room the first would leave unused), so that two
    // groups are not taken for one.
    quint64 group = 0;
    Digest agree{};
    quint32 group_check = 0;
    bool walked = false;  // its group holds something to offer or to tell, so the phases walk it

    bool Same_group(const Entry& o) const { return group == o.group && group_check == o.group_check; }
    bool Group_before(const Entry& o) const {
        return group < o.group || (group == o.group && group_check < o.group_check);
    }
};

// The group of a row: digests of its category and the first 255 characters of its title as rows are matched by
// (Key), so that rows that match always share it. The lowest bit of the first says that the title has 255
// characters or more: such a title may match others that begin alike.
void Group_of(QByteArrayView cat, QByteArrayView title, QByteArray& buffer, Entry& e) {
    constexpr size_t kSeed = 0x6a09e667, kCheck_seed = 0xbb67ae85;
    bool long_title = false;
    const QByteArrayView title_start = title.first(std::min(title.size(), kPrefix_title_length));
    buffer.resize(cat.size() + 1 + title_start.size());
    buffer[cat.size()] = '\x1f';
    QByteArrayView key;
    QString text_key;
    // Where the category and the title's first 255 bytes are ASCII, those bytes are its first 255 characters.
    if (Copy_folded(cat.data(), cat.size(), buffer.data()) &&
        Copy_folded(title_start.data(), title_start.size(), buffer.data() + cat.size() + 1)) {
        long_title = title.size() >= kPrefix_title_length;
        key = buffer;
    } else {
        const QString t = QString::fromUtf8(title);
        long_title = t.size() >= kPrefix_title_length;
        text_key = Key(QString::fromUtf8(cat), t.left(kPrefix_title_length));
        key = QByteArrayView(reinterpret_cast<const char*>(text_key.constData()), text_key.size() * 2);
    }
    e.group = (quint64(qHash(key, kSeed)) & ~quint64(1)) | quint64(long_title);
    e.group_check = quint32(qHash(key, kCheck_seed));
}

// The rows of a side that the phases walk, with their indexes.
struct Side_rows {
    // A deque: growing, it never moves the rows already read all at once.
    std::deque<Row> rows;
    qint64 count = 0;  // the side's rows in the collection, walked or not, with those the run adds
    QHash<QString, std::vector<int>> by_key;
    // Rows whose title is longer than the prefix rule's length, by the key of their title's beginning.
    QHash<QString, std::vector<int>> by_prefix;
    // The table's unique index holds the two dates; a file of an earlier build keeps one without them.
    bool key_dates = true;

    // Whether a row of this side holds what r holds in the table's unique index (collection, category, title, id and
    // the two dates), which no change may give two rows. Such a row has r's category and title: only those are
    // looked at, so that no key of the index need be held for every row.
    bool Unique_taken(const Row& r) const {
        const auto it = by_key.constFind(r.key);
        if (it == by_key.cend()) return false;
        const QString id = Fold_key(r.item_id);
        const QString collection = Fold_key(r.collection);
        return std::any_of(it->begin(), it->end(), [&](int i) {
            const Row& o = rows[size_t(i)];
            return (!key_dates || o.dates == r.dates) && Fold_key(o.item_id) == id &&
                   Fold_key(o.collection) == collection;
        });
    }

    // Whether another row of this side has the row's category and title.
    bool Recurs(const Row& r) const {
        const auto it = by_key.constFind(r.key);
        return it != by_key.cend() && it->size() > 1;
    }

    void Index(int i) {
        const Row& r = rows[size_t(i)];
        by_key[r.key].push_back(i);
        if (r.title.size() > kPrefix_title_length)
            by_prefix[Key(r.cat, r.title.left(kPrefix_title_length))].push_back(i);
    }

    void Unindex(int i) {
        const Row& r = rows[size_t(i)];
        const auto drop = [i](QHash<QString, std::vector<int>>& map, const QString& key) {
            auto it = map.find(key);
            if (it == map.end()) return;
            std::erase(*it, i);
            if (it->empty()) map.erase(it);
        };
        drop(by_key, r.key);
        if (r.title.size() > kPrefix_title_length) drop(by_prefix, Key(r.cat, r.title.left(kPrefix_title_length)));
    }

    // The rows that match a row of the other side, in the order they were read, into found; other_recurs: the other
    // side holds the row's category and title more than once.
    void Matches(const Row& other, bool other_recurs, std::vector<int>& found) const {
        found.clear();
        if (const auto it = by_key.constFind(other.key); it != by_key.cend()) found = *it;
        if (other.title.size() == kPrefix_title_length) {
            if (const auto it = by_prefix.constFind(other.key); it != by_prefix.cend())
                found.insert(found.end(), it->begin(), it->end());
            std::sort(found.begin(), found.end());
        }
        // A title that recurs on other days is one item per date: where either side holds the category and title
        // more than once, rows match by the item key's dates too.
        if (found.size() > 1 || (!found.empty() && other_recurs)) {
            std::erase_if(found, [&](int i) { return rows[size_t(i)].dates != other.dates; });
        }
    }
};

const char* Side_name(Side s) {
    return s == kLocal ? "local" : "foreign";
}

}  // namespace

QString Sync_value_text(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    if (value.typeId() == QMetaType::QDateTime) return General_date_text(value.toDateTime());
    return value.toString();
}

QString Sync_report_text(const QString& collection, const Sync_counts& counts) {
    return "Synchronization of collection \"" + collection + "\" terminated." + kNl + kNl +
           "Items imported from foreign database: " + QString::number(counts.imported) + kNl +
           "Items exported to foreign database: " + QString::number(counts.exported) + kNl +
           "Items overwritten on local database: " + QString::number(counts.overwritten_local) + kNl +
           "Items overwritten on foreign database: " + QString::number(counts.overwritten_foreign);
}
struct Sync_engine::Impl {
    Impl(Database& local, Database& foreign, const Sync_options& o) : db{&local, &foreign}, options(o) {}

    std::array<Database*, 2> db;
    Sync_options options;
    Progress progress;
    std::function<void()> answering;

    // The run of one collection.
    QString name;
    std::array<Side_rows, 2> sides;
    Sync_counts* counts = nullptr;
    qint64 done = 0;
    qint64 total = 0;
    // Each row a question was about, as it was read for the first question: what the user saw, and what it must
    // still hold when the answers are written.
    std::map<std::pair<int, qint64>, Read_row> shown;
    // The rows the program would not store, as the message about them names them.
    std::set<std::pair<int, qint64>> refused;
    QStringList refusal_lines;
    qint64 rows_held_at_most = 0;

    // The first reading of a side: an entry for each of the collection's rows, in the order the engine gives them.
    void Read_entries(Side s, std::vector<Entry>& entries) {
        enum { kNr, kCatc, kTitlec, kMarkc, kIdc, kRefc, kContentc };
        QByteArray group_buffer;
        QByteArray forms;
        db[s]->ReadRows(
            "select item_nr, cat, item_title, mark, item_id, date_ref, item_content from repos where collection = ?",
            {name}, [&](const Row_view& v) {
                Entry e;
                e.rowid = v.Int(kNr);
                Group_of(v.Utf8(kCatc), v.Utf8(kTitlec), group_buffer, e);
                forms.resize(0);
                Append_form(forms, v.Utf8(kContentc));
                Append_form(forms, v.Utf8(kMarkc));
                Append_form(forms, v.Utf8(kIdc));
                Append_date_form(forms, Column_value(v, kRefc, true));
                e.agree = Digest_of(forms);
                entries.push_back(e);
                Give_way();
            });
    }

    // Picks the rows the phases walk: those of every group but the ones that hold a single row on each side, with a
    // title shorter than 255 characters, the two agreeing. Such a pair matches and agrees in both phases, and what
    // the phases do elsewhere never reaches it: a copy or an addition stays in the group of its rows. For each side,
    // the walked rows' numbers with their places among the side's rows in the order of their numbers; the entries are
    // let go.
    using Walked = std::vector<std::pair<qint64, qint64>>;
    std::array<Walked, 2> Choose_walked(std::array<std::vector<Entry>, 2>& entries) {
        const auto give_way = [this] { Give_way(); };
        for (std::vector<Entry>& side : entries) {
            Sort_giving_way(
                side, [](const Entry& a, const Entry& b) { return a.Group_before(b); }, give_way);
        }
        std::vector<Entry>& f = entries[kForeign];
        std::vector<Entry>& l = entries[kLocal];
        for (size_t i = 0, j = 0; i < f.size() || j < l.size();) {
            const Entry& first = j == l.size() || (i < f.size() && f[i].Group_before(l[j])) ? f[i] : l[j];
            size_t i_end = i, j_end = j;
            while (i_end < f.size() && f[i_end].Same_group(first)) ++i_end;
            while (j_end < l.size() && l[j_end].Same_group(first)) ++j_end;
            const bool agreeing_pair =
                i_end - i == 1 && j_end - j == 1 && (first.group & 1) == 0 && f[i].agree == l[j].agree;
            for (; i < i_end; ++i) {
                f[i].walked = !agreeing_pair;
                Give_way();
            }
            for (; j < j_end; ++j) {
                l[j].walked = !agreeing_pair;
                Give_way();
            }
        }
        std::array<Walked, 2> walked;
        for (const Side s : {kForeign, kLocal}) {
            std::vector<Entry>& side = entries[s];
            Sort_giving_way(
                side, [](const Entry& a, const Entry& b) { return a.rowid < b.rowid; }, give_way);
            for (size_t k = 0; k < side.size(); ++k) {
                if (side[k].walked) walked[s].emplace_back(side[k].rowid, qint64(k));
                Give_way();
            }
            std::vector<Entry>().swap(side);
        }
        return walked;
    }

    // The walked rows of a side, read now one by one, in the order of their numbers. A row gone meanwhile, or moved
    // to another collection, is left out as if it had gone before.
    void Read_walked(Side s, const Walked& walked, qint64 count) {
        Side_rows& side = sides[s];
        side = Side_rows{};
        side.count = count;
        enum { kNr, kColl, kCatc, kTitlec, kMarkc, kIdc, kSeqc, kExpiryc, kRemindc, kRefc, kContentc };
        QByteArray form;
        for (const auto& [rowid, place] : walked) {
            db[s]->ReadRows(
                "select item_nr, collection, cat, item_title, mark, item_id, seq, date_expiry, date_remind, date_ref, "
                "item_content from repos where item_nr = ? and collection = ?",
                {rowid, name}, [&](const Row_view& v) {
                    Row r;
                    r.rowid = v.Int(kNr);
                    r.source_side = s;
                    r.source_rowid = r.rowid;
                    r.place = place;
                    r.collection = v.Text(kColl);
                    r.cat = v.Text(kCatc);
                    r.title = v.Text(kTitlec);
                    r.key = Key(r.cat, r.title);
                    r.item_id = v.Text(kIdc);
                    const QVariant expiry = Column_value(v, kExpiryc, true);
                    r.date_ref = Column_value(v, kRefc, true);
                    r.date_expiry = expiry;
                    r.dates = Key_dates(expiry, r.date_ref);
                    const QString mark = v.Text(kMarkc);
                    r.mark_form = Compare_form(mark);
                    r.item_id_form = Compare_form(r.item_id);
                    r.date_ref_form = Compare_form(Sync_value_text(r.date_ref));
                    r.content_digest = Content_digest(v.Utf8(kContentc), form);
                    r.refusal = Item_values_refusal({r.collection, r.cat, mark, r.item_id, v.Text(kSeqc), r.title,
                                                     expiry, Column_value(v, kRemindc, true), r.date_ref});
                    side.rows.push_back(std::move(r));
                });
            Give_way();
        }
        side.by_key.reserve(qsizetype(side.rows.size()));
        for (int i = 0; i < int(side.rows.size()); ++i) {
            side.Index(i);
            Give_way();
        }
        Note_rows_held();
    }

    void Give_way() const {
        if (answering) answering();
    }

    void Note_rows_held() {
        rows_held_at_most =
            std::max(rows_held_at_most, qint64(sides[kLocal].rows.size() + sides[kForeign].rows.size()));
    }

    // The rows are let go a few at a time, the window answering in between: a collection's worth at once holds it
    // up as long as reading them would.
    void Release() {
        for (Side_rows& side : sides) {
            for (auto* map : {&side.by_key, &side.by_prefix}) {
                for (auto it = map->begin(); it != map->end();) {
                    it = map->erase(it);
                    Give_way();
                }
            }
            while (!side.rows.empty()) {
                side.rows.pop_back();
                Give_way();
            }
        }
        sides = {};
    }

    [[noreturn]] void Gone(Side s) const {
        throw App_error(Db_err::record_deleted, QStringLiteral("An item of collection \"%1\" is no longer in the %2 "
                                                               "database; the synchronisation of the collection "
                                                               "was given up.")
                                                    .arg(name, Side_name(s)));
    }

    Read_row Read_now(Side s, qint64 rowid) {
        Read_row row;
        bool found = false;
        db[s]->ReadRows("select " + Copied_list() + " from repos where item_nr = ?", {rowid}, [&](const Row_view& v) {
            found = true;
            for (int c = 0; c < kCopied_count; ++c) {
                row.values[size_t(c)] = Column_value(v, c, Is_date_column(c));
                row.stored << v.Value(c);
            }
        });
        if (!found) Gone(s);
        return row;
    }

    // The row as the user is shown it: as it was read for the first question about it.
    const Read_row& Shown(Side s, qint64 rowid) {
        const auto key = std::pair<int, qint64>(s, rowid);
        auto it = shown.find(key);
        if (it == shown.end()) it = shown.emplace(key, Read_now(s, rowid)).first;
        return it->second;
    }

    // The values a row of the run stands for.
    const Values& Current_values(const Row& r) { return Shown(r.source_side, r.source_rowid).values; }

    static bool Agree(const Row& a, const Row& b) {
        return a.content_digest == b.content_digest && a.mark_form == b.mark_form && a.item_id_form == b.item_id_form &&
               a.date_ref_form == b.date_ref_form;
    }

    QString Describe(const QString& cat, const QVariant& date_ref, const QVariant& expiry, const QString& title) const {
        QString text = "Collection: " + name + kNl + "Cat: " + cat;
        if (!Is_null(date_ref)) text += kNl + "Date: " + Sync_value_text(date_ref);
        if (!Is_null(expiry)) text += kNl + "Expiration date: " + Sync_value_text(expiry);
        return text + kNl + "Item title: " + title;
    }

    QString Describe_item(const Row& r) const { return Describe(r.cat, r.date_ref, r.date_expiry, r.title); }

    QString Describe_values(const Values& v) const {
        return Describe(Sync_value_text(v[kCat]), v[kDate_ref], v[kExpiry], Sync_value_text(v[kTitle]));
    }

    static bool Is_null(const QVariant& v) { return !v.isValid() || v.isNull(); }

    static bool Other_dates(const Values& lv, const Values& fv) {
        return Key_dates(lv[kExpiry], lv[kDate_ref]) != Key_dates(fv[kExpiry], fv[kDate_ref]);
    }

    // The dates of the item key on each side of a pair, for a question about it (nothing when neither side has one),
    // and whether they differ: then the two may be items of their own, one title on two days.
    static QString Dates_text(const Values& lv, const Values& fv) {
        QString text;
        for (const auto& [c, label] : {std::pair{kDate_ref, "Date"}, std::pair{kExpiry, "Expiration date"}}) {
            if (Is_null(lv[c]) && Is_null(fv[c])) continue;
            text += kNl + label + " in local database: " + Sync_value_text(lv[c]) + kNl + label +
                    " in foreign database: " + Sync_value_text(fv[c]);
        }
        if (Other_dates(lv, fv))
            text += kNl + kNl + "The dates differ: these may be two items of the same title on different days.";
        return text.isEmpty() ? text : text + kNl;
    }

    // The differences of the compared columns between the local values lv and the foreign values fv; empty when they
    // agree. The items carry no time of change, so nothing tells which side was edited: the text names the file each
    // value comes from, and the user judges.
    QString Difference_text(const Values& lv, const Values& fv) const {
        QString text;
        for (const Copied c : kCompared) {
            const QString lt = Sync_value_text(lv[c]);
            const QString ft = Sync_value_text(fv[c]);
            if (Compare_form(lt) == Compare_form(ft)) continue;
            if (text.isEmpty()) {
                text = "Item found with different values in local and foreign databases" + kNl +
                       "Local database: " + db[kLocal]->Name() + kNl + "Foreign database: " + db[kForeign]->Name() +
                       kNl + kNl + "Collection: " + Sync_value_text(lv[kCollection]) + kNl +
                       "Cat: " + Sync_value_text(lv[kCat]) + kNl + "Item title: " + Sync_value_text(lv[kTitle]) + kNl;
            }
            text += kNl + "Field: " + QLatin1String(kCopied[c]) + kNl + kNl +
                    "--------- Value in local database:    " + kNl + Excerpt(lt) + kNl + kNl +
                    "--------- Value in foreign database: " + kNl + Excerpt(ft) + kNl;
        }
        return text;
    }

    // A row whose values the program would not store is neither copied nor offered: it is named once, in the message
    // after the questions.
    void Refuse(const Row& r) {
        if (!refused.emplace(r.source_side, r.source_rowid).second) return;
        ++counts->refused;
        if (refusal_lines.size() >= kRefusals_named) return;
        const QString title = r.title.size() > 60 ? r.title.left(60) + "..." : r.title;
        refusal_lines << QString("- %1 database, category \"%2\", title \"%3\": %4")
                             .arg(Side_name(r.source_side), r.cat.left(60), title, r.refusal);
    }

    void Tell_refusals() {
        if (refused.empty()) return;
        QString text = Count_text(qint64(refused.size()), "item") + " of collection \"" + name +
                       "\" cannot be synchronised: the program does not store such items. They are left as they are "
                       "in both databases." +
                       kNl + kNl + refusal_lines.join(kNl);
        if (qint64(refused.size()) > refusal_lines.size())
            text += kNl + "... and " + QString::number(qint64(refused.size()) - refusal_lines.size()) + " more.";
        Msg_box(text);
    }

    // Gives row target of side to the values of row from (of the other side); false, after saying why, when the
    // table's unique index would then hold two equal rows.
    bool Copy_into(Side to, int target, const Row& from) {
        Side_rows& side = sides[to];
        Row changed = from;
        changed.rowid = side.rows[size_t(target)].rowid;
        changed.place = side.rows[size_t(target)].place;
        changed.write = true;
        side.Unindex(target);
        if (side.Unique_taken(changed)) {
            side.Index(target);
            Tell_taken(to, from);
            return false;
        }
        // What the overwritten row holds now is what it must still hold when it is written.
        Shown(to, changed.rowid);
        side.rows[size_t(target)] = std::move(changed);
        side.Index(target);
        return true;
    }

    void Tell_taken(Side to, const Row& from) const {
        Msg_box("The following item cannot be copied to the " + QString(Side_name(to)) +
                " database: another item there has the same category, title, Id" +
                (sides[to].key_dates ? " and dates." : " (the key of that file holds no dates).") + kNl + kNl +
                Describe_item(from));
    }

    // Whether the unique index of a side's table holds the dates; a file of an earlier build keeps a key of the
    // collection, category, title and id alone.
    bool Key_holds_dates(Side s) const {
        QString key;
        db[s]->ReadRows("select sql from sqlite_master where type = 'index' and name = 'repos_item'", {},
                        [&key](const Row_view& v) { key = v.Text(0); });
        return key.isEmpty() || key.contains(QLatin1String("date_expiry"), Qt::CaseInsensitive);
    }

    // Adds a copy of row from (of the other side) beside the rows of side to; false, after saying why, when the
    // table's unique index would then hold two equal rows.
    bool Add_beside(Side to, const Row& from) {
        if (sides[to].Unique_taken(from)) {
            Tell_taken(to, from);
            return false;
        }
        Add_copy(to, from);
        return true;
    }

    void Add_copy(Side to, const Row& from) {
        Row added = from;
        added.rowid = 0;
        added.place = sides[to].count++;
        added.write = true;
        sides[to].rows.push_back(std::move(added));
        sides[to].Index(int(sides[to].rows.size()) - 1);
        Note_rows_held();
    }

    void Step() { Step_to(done + 1); }

    void Step_to(qint64 now_done) {
        done = now_done;
        if (progress) progress(name, done, total);
    }

    static QString Add_question(Side to) {
        return to == kLocal ? "The following item does not exist in the local database. Do you want to import it?"
                            : "The following item does not exist in the foreign database. Do you want to export it?";
    }
    static QString Add_title(Side to) {
        return to == kLocal ? "Importing from foreign database" : "Exporting to foreign database";
    }
    static const QString& Copy_title() {
        static const QString title = QStringLiteral("Synchronizing local and foreign databases");
        return title;
    }

    // One phase: the rows of walked (as they stand when it starts) against the rows of the other side. False on
    // Cancel.
    bool Phase(Side walked) {
        const Side other = walked == kLocal ? kForeign : kLocal;
        const bool adding = walked == kForeign ? options.import_new : options.export_new;
        const size_t count = sides[walked].rows.size();
        // The rows not walked are counted as looked at where they stand among the walked ones.
        const qint64 first = done;
        const qint64 side_count = sides[walked].count;
        std::vector<int> matches;
        for (size_t i = 0; i < count; ++i) {
            const Row r = sides[walked].rows[i];
            Step_to(first + r.place + 1);
            sides[other].Matches(r, sides[walked].Recurs(r), matches);
            if (matches.empty()) {
                if (!adding) continue;
                if (!r.refusal.isEmpty()) {
                    Refuse(r);
                    continue;
                }
                // What is written is what the row held when it was asked about.
                Current_values(r);
                const int answer = Ask(Add_question(other) + kNl + kNl + Describe_item(r), Add_title(other));
                if (answer == Mb::cancel) return false;
                if (answer != Mb::yes) continue;
                if (Add_beside(other, r)) ++(walked == kForeign ? counts->imported : counts->exported);
                continue;
            }
            if (!options.overwrite_local && !options.overwrite_foreign) continue;
            const bool agreeing = std::any_of(matches.begin(), matches.end(),
                                              [&](int m) { return Agree(sides[other].rows[size_t(m)], r); });
            if (agreeing) continue;
            if (matches.size() > 1) {
                Msg_box("The following item is found " + QString::number(matches.size()) + " times in the " +
                        Side_name(other) +
                        " database, each time with other values, so it cannot be told which of them to "
                        "synchronise it with. It is left as it is in both databases." +
                        kNl + kNl + Describe_item(r));
                continue;
            }
            const int m = matches.front();
            const std::array<int, 2> index{walked == kLocal ? int(i) : m, walked == kForeign ? int(i) : m};
            const Values& lv = Current_values(sides[kLocal].rows[size_t(index[kLocal])]);
            const Values& fv = Current_values(sides[kForeign].rows[size_t(index[kForeign])]);
            const QString difference = Difference_text(lv, fv) + Dates_text(lv, fv);
            const bool other_dates = Other_dates(lv, fv);
            for (const Side to : {kLocal, kForeign}) {
                if (!(to == kLocal ? options.overwrite_local : options.overwrite_foreign)) continue;
                const Side from = to == kLocal ? kForeign : kLocal;
                const Row& source = sides[from].rows[size_t(index[from])];
                if (!source.refusal.isEmpty()) {
                    Refuse(source);
                    continue;
                }
                // A row the program would not store is mended by the copy, not kept beside it.
                const bool beside_too = other_dates && sides[to].rows[size_t(index[to])].refusal.isEmpty();
                const Copy_answer answer = Ask_copy(walked, to, difference, beside_too);
                if (answer == Copy_answer::cancel) return false;
                if (answer == Copy_answer::none) continue;
                if (answer == Copy_answer::beside) {
                    if (Add_beside(to, source)) ++(to == kLocal ? counts->imported : counts->exported);
                } else if (Copy_into(to, index[to], source)) {
                    ++(to == kLocal ? counts->overwritten_local : counts->overwritten_foreign);
                }
                break;
            }
        }
        if (done != first + side_count) Step_to(first + side_count);
        return true;
    }

    int Ask(const QString& text, const QString& title, int default_button = 0) {
        return Msg_box(text, Mb::yes_no_cancel | default_button, title);
    }

    // The question that offers to overwrite the row of side to with the other side's; No is its default, so that
    // Enter leaves both rows as they are. Of other dates it says what is replaced.
    static QString Overwrite_question(Side walked, Side to, bool other_dates) {
        if (other_dates) {
            return to == kLocal
                       ? "Do you want to overwrite the local item with the foreign one? Its dates are replaced."
                       : "Do you want to overwrite the foreign item with the local one? Its dates are replaced.";
        }
        if (walked == kForeign)
            return to == kLocal ? "Do you want to copy item FROM FOREIGN TO LOCAL?"
                                : "Do you want to copy item FROM LOCAL TO FOREIGN?";
        return to == kLocal ? "Do you want to copy from foreign to local?"
                            : "Do you want to copy from local to foreign?";
    }

    enum class Copy_answer { none, beside, overwrite, cancel };
    // The questions about copying a differing pair's row to side to. A pair of other dates may be two items, one
    // title on two days: the copy is first offered as an item of its own beside the other (Yes, the default, loses
    // neither row), then as one that overwrites it.
    Copy_answer Ask_copy(Side walked, Side to, const QString& difference, bool other_dates) {
        if (other_dates) {
            const int answer = Ask(difference + kNl +
                                       (to == kLocal ? "Do you want to copy item FROM FOREIGN TO LOCAL as an item of "
                                                       "its own? The local item stays as it is."
                                                     : "Do you want to copy item FROM LOCAL TO FOREIGN as an item of "
                                                       "its own? The foreign item stays as it is."),
                                   Copy_title());
            if (answer == Mb::cancel) return Copy_answer::cancel;
            if (answer == Mb::yes) return Copy_answer::beside;
        }
        const int answer =
            Ask(difference + kNl + Overwrite_question(walked, to, other_dates), Copy_title(), Mb::default_button2);
        if (answer == Mb::cancel) return Copy_answer::cancel;
        return answer == Mb::yes ? Copy_answer::overwrite : Copy_answer::none;
    }

    qint64& Count_of(Side to, const Row& r) const {
        if (r.rowid == 0) return to == kLocal ? counts->imported : counts->exported;
        return to == kLocal ? counts->overwritten_local : counts->overwritten_foreign;
    }

    // Whether the row still holds what the run read. Stored in a form the engine's comparison cannot match (bytes that
    // are no text), it holds it when it reads as it did.
    bool Holds(Side s, qint64 rowid, const Read_row& read) {
        return Row_unchanged(*db[s], {rowid, Copied_names(), read.stored}) || Read_now(s, rowid).stored == read.stored;
    }

    // A planned write whose rows changed since the question about it (another instance of the program wrote them
    // meanwhile) is asked about again as they stand now; no, or nothing left to copy, takes it back. False on
    // Cancel, which takes back this write and the others still to be asked about.
    bool Ask_again(Side to, Row& r) {
        const Side from = r.source_side;
        const Read_row source = Read_now(from, r.source_rowid);
        const bool source_changed = source.stored != shown.at({from, r.source_rowid}).stored;
        const Values& v = source.values;
        const QString refusal =
            Item_values_refusal({Sync_value_text(v[kCollection]), Sync_value_text(v[kCat]), Sync_value_text(v[kMark]),
                                 Sync_value_text(v[kItem_id]), Sync_value_text(v[kSeq]), Sync_value_text(v[kTitle]),
                                 v[kExpiry], v[kRemind], v[kDate_ref]});
        const auto take_back = [&] {
            r.write = false;
            --Count_of(to, r);
        };
        if (!refusal.isEmpty()) {
            r.refusal = refusal;
            Refuse(r);
            take_back();
            return true;
        }
        QString text;
        int answer = Mb::no;
        if (r.rowid == 0) {
            text = "The following item was changed in the " + QString(Side_name(from)) +
                   " database while the synchronisation asked about it." + kNl + kNl + Add_question(to) + kNl + kNl +
                   Describe_values(v);
            answer = Ask(text, Add_title(to));
        } else {
            const Read_row target = Read_now(to, r.rowid);
            const Values& lv = to == kLocal ? target.values : v;
            const Values& fv = to == kLocal ? v : target.values;
            const QString difference = Difference_text(lv, fv);
            if (difference.isEmpty()) {
                take_back();
                return true;
            }
            const Side changed = source_changed ? from : to;
            const bool other_dates = Other_dates(lv, fv);
            text = "The following item was changed in the " + QString(Side_name(changed)) +
                   " database while the synchronisation asked about it; this is how it stands now." + kNl + kNl +
                   difference + Dates_text(lv, fv) + kNl + Overwrite_question(kForeign, to, other_dates);
            answer = Ask(text, Copy_title(), Mb::default_button2);
            if (answer == Mb::yes) shown[{to, r.rowid}] = target;
        }
        if (answer == Mb::yes) {
            shown[{from, r.source_rowid}] = source;
            return true;
        }
        take_back();
        return answer != Mb::cancel;
    }

    // Writes the answers: every row to add or overwrite, on each side in one transaction, each with the values the
    // user was shown and only while every row it reads or writes still holds what was shown. When another instance
    // changed one meanwhile nothing is written; once the transactions are over, the changed rows are asked about
    // again, then the answers are written anew. False when a question was cancelled there.
    bool Write() {
        bool finished = true;
        for (;;) {
            std::vector<std::pair<Side, size_t>> writes;
            for (const Side s : {kLocal, kForeign}) {
                for (size_t i = 0; i < sides[s].rows.size(); ++i) {
                    if (sides[s].rows[i].write) writes.emplace_back(s, i);
                }
            }
            if (writes.empty()) return finished;
            std::vector<std::pair<Side, size_t>> changed;
            {
                const Reentry_guard writing(GLB_exchange_running);
                done = 0;
                total = qint64(writes.size());
                const QString insert = "insert into repos (" + Copied_list() + ") values (?,?,?,?,?,?,?,?,?,?)";
                const QStringList columns = Copied_names();
                QString update = "update repos set ";
                for (int c = 0; c < kCopied_count; ++c) update += QString(c ? ", " : "") + kCopied[c] + " = ?";
                update += " where item_nr = ?";
                Transaction local_transaction(*db[kLocal]);
                std::unique_ptr<Transaction> foreign_transaction;
                // Every source is looked at before anything is written: a row written here may be another's source.
                std::vector<bool> source_holds;
                for (const auto& [s, i] : writes) {
                    const Row& r = sides[s].rows[i];
                    source_holds.push_back(
                        Holds(r.source_side, r.source_rowid, shown.at({r.source_side, r.source_rowid})));
                }
                for (size_t k = 0; k < writes.size(); ++k) {
                    const auto [s, i] = writes[k];
                    if (s == kForeign && !foreign_transaction)
                        foreign_transaction = std::make_unique<Transaction>(*db[kForeign]);
                    const Row& r = sides[s].rows[i];
                    const Read_row& source = shown.at({r.source_side, r.source_rowid});
                    const QVariantList values(source.values.begin(), source.values.end());
                    bool written = source_holds[k];
                    if (written && r.rowid == 0) {
                        db[s]->Execute(insert, values);
                    } else if (written) {
                        const Read_row& target = shown.at({s, r.rowid});
                        written = Write_if_unchanged(*db[s], {r.rowid, columns, target.stored}, columns, values);
                        if (!written && Holds(s, r.rowid, target))
                            written = db[s]->Execute(update, values + QVariantList{r.rowid}) == 1;
                    }
                    if (!written) changed.emplace_back(s, i);
                    Step();
                }
                if (changed.empty()) {
                    if (foreign_transaction) foreign_transaction->Commit();
                    local_transaction.Commit();
                    return finished;
                }
            }
            for (const auto& [s, i] : changed) {
                Row& r = sides[s].rows[i];
                if (!finished) {
                    r.write = false;
                    --Count_of(s, r);
                } else if (!Ask_again(s, r)) {
                    finished = false;
                }
            }
        }
    }
};

Sync_engine::Sync_engine(Database& local, Database& foreign, const Sync_options& options)
    : d(std::make_unique<Impl>(local, foreign, options)) {}

Sync_engine::~Sync_engine() = default;

void Sync_engine::set_progress(Progress progress) {
    d->progress = std::move(progress);
}

void Sync_engine::set_answering(std::function<void()> answering) {
    d->answering = std::move(answering);
}

qint64 Sync_engine::Rows_held_at_most() const {
    return d->rows_held_at_most;
}

Sync_engine::Outcome Sync_engine::Synchronize_collection(const QString& name, Sync_counts& counts) {
    const Hourglass_scope busy;
    d->name = name;
    d->counts = &counts;
    d->done = 0;
    d->rows_held_at_most = 0;
    bool large = false;
    {
        std::array<std::vector<Entry>, 2> entries;
        d->Read_entries(kForeign, entries[kForeign]);
        d->Read_entries(kLocal, entries[kLocal]);
        const std::array<qint64, 2> count{qint64(entries[kLocal].size()), qint64(entries[kForeign].size())};
        const std::array<Impl::Walked, 2> walked = d->Choose_walked(entries);
        d->Read_walked(kForeign, walked[kForeign], count[kForeign]);
        d->Read_walked(kLocal, walked[kLocal], count[kLocal]);
        for (const Side s : {kLocal, kForeign}) d->sides[s].key_dates = d->Key_holds_dates(s);
        d->total = count[kForeign] + count[kLocal];
        large = qint64(sizeof(Entry)) * d->total >= kGive_back_bytes;
    }
    // What a large collection's entries took is given back before the first question; a small one's is kept for the
    // next collection, as giving it back and taking it again costs more than reading the collection.
    if (large) Release_free_memory();
    d->shown.clear();
    d->refused.clear();
    d->refusal_lines.clear();
    bool finished = d->Phase(kForeign);
    if (finished) {
        // The rows imported in phase A are walked in phase B as well.
        d->total = d->done + d->sides[kLocal].count;
        finished = d->Phase(kLocal);
    }
    if (!d->Write()) finished = false;
    d->Tell_refusals();
    d->Release();
    d->shown.clear();
    return finished ? Outcome::done : Outcome::cancelled;
}

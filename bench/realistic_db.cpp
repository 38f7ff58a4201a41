/*
 * Makes a database of invented items once, keeps it in a cache folder as a plain and an encrypted
 * file, and hands out the path or a copy of either. File looks for both cached files; if one is
 * missing, both are built again under temporary names, filled in one transaction, copied into
 * encrypted form and then renamed. All the data comes from a single seeded stream of numbers
 * shared by words, categories and rows, so adding, removing or moving one draw changes everything
 * drawn after it. Item_maker runs the same generator on a seed of its own to supply further rows
 * for the same insert statement.
 */
#include "realistic_db.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/index_collation.h"
#include "core/item_names.h"
#include "core/maps.h"
#include "platform/db_engine.h"
#include "platform/text_fold.h"

#ifndef ORVANE_BENCH_CACHE_DIR
// A relative folder, so without a build setting or the environment variable the cache lands under
// the working directory of the run.
#define ORVANE_BENCH_CACHE_DIR "bench-cache"
#endif

namespace realistic {

namespace {

// A generator of its own, so that the file is the same with every standard library.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    std::uint64_t next() {
        // The SplitMix64 step: the state only moves on by a constant, and the shifts and
        // multiplications scramble a copy of it. Unsigned overflow wraps by definition, which the
        // arithmetic relies on.
        std::uint64_t z = (s_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // [0, n)
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // Both ends are included: between(1, 3) is 1 + below(3), so 1, 2 or 3.
    int between(int low, int high) { return low + below(high - low + 1); }
    // The argument is per mille, not per cent: chance(80) holds for draws 0 to 79, which is 8% of
    // the time.
    bool chance(int per_thousand) { return below(1000) < per_thousand; }

private:
    std::uint64_t s_;
};

// The enabled collections of the full edition and how many of the items each holds (per mille).
struct Collection_share {
    const char* name;
    int share;
};
// The shares must add up to 1000, because Collection() spends a draw of 0 to 999 on them in this
// order. Agenda must stay first: Fill knows it by index 0 when it decides how many items get
// dates.
constexpr Collection_share kShares[kCollections] = {
    {"Agenda", 70},       {"Contacts", 60},    {"File links", 50},  {"Internet URLs", 60}, {"Money", 30},
    {"Journal", 90},      {"Books", 70},       {"Media", 40},       {"Glossary", 50},      {"Encyclopedia", 90},
    {"World chrono", 30}, {"Myself", 30},      {"Life chrono", 30}, {"Persons", 40},       {"Favorites", 30},
    {"Wisdom", 30},       {"Improvement", 30}, {"Profession", 50},  {"Misc", 70},          {"Qvx", 50},
};
constexpr int kCats_per_collection = 15;
constexpr int kMap_comma_items = 15;  // of the 200 tags, items whose category is a comma list
// The recurrence codes a dated item may hold: daily, weekly, monthly, yearly.
const char* const kRecurrence[] = {"+1", "+7", "+M", "+Y"};

const char* const kSyllables[] = {"ka",  "lo", "ri",  "ten", "mar", "vel", "so", "dun", "pi",  "gra", "ne",  "stor",
                                  "al",  "bi", "cor", "de",  "fu",  "ho",  "ja", "lum", "mo",  "nu",  "pel", "qua",
                                  "ros", "ti", "ur",  "van", "wes", "xe",  "yo", "zan", "ber", "chi", "dra", "el"};

struct Generator {
    // The words come first because the categories are picked from them. In the map's collection
    // the map's category takes index 0 and "classics" index 1; Category and Cat_value count on
    // index 0 to keep random rows out of the map.
    explicit Generator(std::uint64_t seed) : rng(seed) {
        for (int i = 0; i < 3000; ++i) words << Word();
        for (int c = 0; c < kCollections; ++c) {
            QStringList cats;
            const bool books = kMap_collection == kShares[c].name;
            if (books) cats << kMap_cat << "classics";
            while (cats.size() < kCats_per_collection) {
                const QString cat = Pick() + " " + Pick();
                if (!cats.contains(cat)) cats << cat;
            }
            categories.push_back(cats);
        }
    }

    QString Word() {
        QString w;
        const int n = rng.between(1, 3);
        for (int i = 0; i < n; ++i) w += QLatin1String(kSyllables[rng.below(static_cast<int>(std::size(kSyllables)))]);
        return w;
    }
    // Some words are far more common than others.
    const QString& Pick() {
        // The smaller of two draws, squared and divided by the size, leans heavily to the front of
        // the list. With 3000 words, draws of 1500 and 2000 give 1500 * 1500 / 3000 = word 750.
        // The largest result is 2998, so the index stays in range.
        const int a = rng.below(words.size()), b = rng.below(words.size());
        return words[std::min(a, b) * std::min(a, b) / words.size()];
    }

    int Collection() {
        // Takes each share off the draw until the rest fits: 100 is not below Agenda's 70, leaving
        // 30, which is below the 60 of Contacts.
        int r = rng.below(1000);
        for (int c = 0; c < kCollections; ++c) {
            if (r < kShares[c].share) return c;
            r -= kShares[c].share;
        }
        return kCollections - 1;
    }
    // Categories of a collection are used unevenly; the map's own category is filled separately.
    int Category(int c) {
        const bool books = kMap_collection == kShares[c].name;
        const int first = books ? 1 : 0;
        const int span = kCats_per_collection - first;
        const int a = rng.below(span), b = rng.below(span);
        // The smaller of two draws makes low indexes more frequent. In the map's collection the
        // result runs from 1 to 14, never 0.
        return first + std::min(a, b);
    }
    QString Cat_value(int c, int k) {
        const QStringList& cats = categories[c];
        // About 8% of the values become a list of two categories. The second is drawn again while
        // it equals the first or is the map's own, so the number of map items stays exactly what
        // Fill puts in.
        if (!rng.chance(80)) return cats[k];
        const bool books = kMap_collection == kShares[c].name;
        int other = k;
        while (other == k || (books && other == 0)) other = rng.below(cats.size());
        return cats[k] + ", " + cats[other];
    }

    QString Title(int c, int serial) {
        if (QLatin1String(kShares[c].name) == QLatin1String("Journal")) {
            // The serial runs through 7300 days, then starts again an hour later: serial 7301
            // gives 2004/01/02 01:00. The pairs repeat after 7300 * 24 = 175,200 serials, where
            // Fill's " (2)" suffix keeps the keys apart.
            const QDate d = QDate(2004, 1, 1).addDays(serial % 7300);
            // Unique for every serial: a day and an hour of it.
            return d.toString("yyyy/MM/dd") + QString(" %1:00").arg(serial / 7300 % 24, 2, 10, QChar('0'));
        }
        QString t = Pick();
        t[0] = t[0].toUpper();
        const int n = rng.between(1, 4);
        for (int i = 0; i < n; ++i) t += " " + Pick();
        return t;
    }

    QString Reference() {
        const int c = rng.below(kCollections);
        return "> " + QLatin1String(kShares[c].name) + ": " + categories[c][rng.below(kCats_per_collection)];
    }

    QString Content(bool refers_to_map) {
        const int length = rng.between(200, 2000);
        QStringList lines;
        if (rng.chance(50)) lines << "LINK=/home/user/documents/" + Pick() + "/" + Pick() + ".pdf";
        QString line;
        int total = 0;
        while (total < length) {
            const QString& w = Pick();
            // The space added below is not counted here, so a line of 68 characters still takes a
            // word of 4 and ends up 73 long.
            if (line.size() + w.size() > 72) {
                lines << line;
                // Only finished lines count, with 2 for their line break. The LINK line and the
                // last partial line come on top, so the text usually runs somewhat past the drawn
                // length.
                total += line.size() + 2;
                line.clear();
                // Quoted mail lines also start with "> ", without being references.
                if (rng.chance(2)) line = "> ";
            }
            if (!line.isEmpty() && !line.endsWith(' ')) line += ' ';
            line += w;
        }
        if (!line.isEmpty()) lines << line;
        if (refers_to_map) {
            // The position may equal the number of lines, so the reference can also land first or
            // last.
            lines.insert(rng.below(lines.size() + 1), "> " + kMap_key);
        } else if (rng.chance(40)) {
            lines.insert(rng.below(lines.size() + 1), Reference());
        }
        return lines.join("\r\n");
    }

    Rng rng;
    QStringList words;
    std::vector<QStringList> categories;
};

QString Cache_folder() {
    const QByteArray env = qgetenv("ORVANE_BENCH_CACHE");
    return env.isEmpty() ? QString::fromUtf8(ORVANE_BENCH_CACHE_DIR) : QString::fromUtf8(env);
}

QString Cache_file(Flavour f) {
    // The default size adds nothing to the name; a million items adds "-1000000", so files of
    // different sizes lie side by side.
    const QString size = Items() == kDefault_items ? QString() : QStringLiteral("-%1").arg(Items());
    // A file made with another key is never taken for one of this key.
    const QString key =
        QString::fromLatin1(QCryptographicHash::hash(kPassword.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
    // File only checks that this name exists. A change to what is generated therefore needs
    // another kVersion or kSeed, or the old cached file goes on being used.
    return Cache_folder() +
           QStringLiteral("/realistic-v%1-%2%3-%4-%5.mdb").arg(kVersion).arg(kSeed, 0, 16).arg(size, key, Name(f));
}

QString Temp_name(const QString& path) {
    return path + ".part";
}

void Replace(const QString& from, const QString& to) {
    // QFile::rename does not overwrite, so an existing target has to go first.
    QFile::remove(to);
    if (!QFile::rename(from, to)) qFatal("cannot rename %s", qPrintable(from));
}

struct Row_slot {
    int collection;
    QString cat;
    bool map_item;
};

void Fill(Database& db) {
    Generator g(kSeed);
    const int books = [] {
        for (int c = 0; c < kCollections; ++c)
            if (kMap_collection == kShares[c].name) return c;
        return 0;
    }();
    // Which collection and category each row goes to; the map's 200 rows are spread through the file as the
    // user added them over the years.
    std::vector<Row_slot> slots;
    const int items = Items();
    slots.reserve(static_cast<size_t>(items));
    // The first 15 rows hold the map's category as the second of a comma list, the others hold it
    // alone.
    for (int i = 0; i < kMap_tags; ++i) {
        slots.push_back({books, i < kMap_comma_items ? "classics, " + kMap_cat : kMap_cat, true});
    }
    while (static_cast<int>(slots.size()) < items) {
        const int c = g.Collection();
        slots.push_back({c, g.Cat_value(c, g.Category(c)), false});
    }
    // A Fisher-Yates shuffle drawn from the generator itself; the result of std::shuffle may
    // differ between standard libraries.
    for (int i = items - 1; i > 0; --i) std::swap(slots[i], slots[g.rng.below(i + 1)]);

    const QDateTime now = Reference_now();
    QSet<QString> keys;
    int map_references = 0;
    db.BeginTrans();
    for (int i = 0; i < items; ++i) {
        const Row_slot& s = slots[i];
        const QString collection = QLatin1String(kShares[s.collection].name);
        QString title = g.Title(s.collection, i);
        QString key = (collection + "|" + s.cat + "|" + title).toLower();
        // A taken key gets a new title with a number from 2 up. Journal titles depend on the
        // serial alone and come back unchanged, so there the number is what makes the key new.
        for (int n = 2; keys.contains(key); ++n) {
            title = g.Title(s.collection, i) + QStringLiteral(" (%1)").arg(n);
            key = (collection + "|" + s.cat + "|" + title).toLower();
        }
        keys.insert(key);
        // About one row in a thousand until 20 are reached, so a file of 1000 items holds only one
        // or so. After the twentieth no draw is made here.
        const bool refers = map_references < 20 && g.rng.chance(1);
        if (refers) ++map_references;
        QVariant expiry, remind, notified, item_id, mark, seq;
        const bool agenda = s.collection == 0;
        if (g.rng.chance(agenda ? 600 : 60)) {
            const QDateTime e = now.addDays(g.rng.between(-1095, 365)).addSecs(60 * g.rng.between(-600, 600));
            expiry = e;
            // The reminder, when there is one, decides what is due. An item expiring on 20 June
            // 2024 with a reminder ten days earlier fell due on 10 June, before the reference date
            // of 14 June, so it counts as announced.
            QDateTime due = e;
            if (g.rng.chance(500)) {
                const QDateTime r = e.addDays(-g.rng.between(1, 14));
                remind = r;
                due = r;
            }
            // What fell due was announced long ago; what recurs lies ahead.
            if (due <= now) notified = due.addSecs(60 * g.rng.between(1, 600));
            // What recurs lies ahead; what is past of a series is kept with "^" before its code.
            const QString code =
                QString::fromLatin1(kRecurrence[g.rng.below(static_cast<int>(std::size(kRecurrence)))]);
            if (due > now && g.rng.chance(100)) item_id = code;
            if (due <= now && g.rng.chance(50)) item_id = "^" + code;
        }
        if (g.rng.chance(20)) mark = QStringLiteral("x");
        if (g.rng.chance(100)) seq = QStringLiteral("%1").arg(g.rng.between(1, 999), 3, 10, QChar('0'));
        // The values must stay in the column order of kInsert_sql.
        db.Execute(kInsert_sql,
                   {collection, s.cat, mark, item_id, seq, title, g.Content(refers), expiry, remind, notified});
    }
    // Preferences, map settings and category orders as a used database holds them.
    const QStringList prefs = {"date_last_cleanup", now.date().toString("yyyy/MM/dd"), "sound_path_startup", "none",
                               "sound_path_expirations", "none", "show_tips_on_startup", "N",
                               // Its indexes are built with the engine's own collation, as the program builds them.
                               kIndex_collation_key, kIndex_collation,
                               // Its titles' places in the alphabet made by the order the program runs with.
                               kTitle_order_param, Letters_order_version()};
    // The list is flat, name then value, hence the step of two.
    for (int i = 0; i + 1 < prefs.size(); i += 2) {
        db.Execute("insert into gen_params (param, value) values (?, ?)", {prefs[i], prefs[i + 1]});
    }
    for (int i = 0; i < 30; ++i) {
        db.Execute("insert into gen_params (param, value) values (?, ?)",
                   {"user_setting_" + QString::number(i), g.Pick()});
    }
    for (int c = 0; c < kCollections; ++c) {
        const QString collection = QLatin1String(kShares[c].name);
        for (int k = 0; k < kCats_per_collection; ++k) {
            const QString cat = g.categories[c][k];
            db.Execute("insert into cat_seq (collection, cat, seq) values (?, ?, ?)", {collection, cat, k + 1});
            // Even indexes only, so 8 of the 15 categories get a stored map window. Its place
            // shifts with both indexes: collection 1 and category 2 give top 330 and left 230.
            if (k % 2 == 0) {
                const QString map = collection + ": " + cat;
                const QStringList params = {"#height", "#width", "#top", "#left", "#nr_columns"};
                const int values[] = {5000, 6000, 300 + 15 * k, 200 + 30 * c, 3};
                for (int p = 0; p < params.size(); ++p) {
                    db.Execute("insert into map_params (colcat, param, value) values (?, ?, ?)",
                               {map, params[p], QString::number(values[p])});
                }
            }
        }
    }
    db.CommitTrans();
    // As the program leaves them once it has started on the file.
    Write_down_map_references(db, items);
}

void Generate(const QString& plain, const QString& encrypted) {
    std::fprintf(stderr, "Generating the realistic database (%d items) into %s ...\n", Items(),
                 qPrintable(QFileInfo(plain).path()));
    const QString plain_part = Temp_name(plain), encrypted_part = Temp_name(encrypted);
    // An interrupted run may have left partial files behind.
    QFile::remove(plain_part);
    QFile::remove(encrypted_part);
    Db_engine::CreateDatabase(plain_part, QString());
    {
        // The inner block ends the use of db before the encrypted copy reads the file.
        auto db = Db_engine::OpenDatabase(plain_part, true, false, QString());
        Fill(*db);
    }
    // The encrypted file is the same database written through the engine's encrypted copy.
    Db_engine::CompactDatabase(plain_part, encrypted_part, QString(), kPassword);
    // Both files are complete before either takes its final name, so a cached name never stands
    // for a half-written database.
    Replace(encrypted_part, encrypted);
    Replace(plain_part, plain);
}

}  // namespace

// Fill and Item_maker::Next both supply these ten values by position, so a change of columns must
// be made in all three places.
const char* const kInsert_sql =
    "insert into repos (collection, cat, mark, item_id, seq, item_title, item_content, date_expiry, date_remind, "
    "date_notified) values (?,?,?,?,?,?,?,?,?,?)";

int Items() {
    // Read once per process; later changes of the variable have no effect. Text that is not a
    // number, or a value under 1000, gives the default.
    static const int items = [] {
        bool ok = false;
        const int n = qEnvironmentVariableIntValue("ORVANE_BENCH_ITEMS", &ok);
        return ok && n >= 1000 ? n : kDefault_items;
    }();
    return items;
}

QDateTime Reference_now() {
    // A fixed moment instead of the clock, so that what is past or still ahead does not depend on
    // the day the file is built.
    return QDateTime(QDate(2024, 6, 14), QTime(9, 30));
}

QString File(Flavour f) {
    const QString plain = Cache_file(Flavour::plain), encrypted = Cache_file(Flavour::encrypted);
    if (!QFileInfo::exists(plain) || !QFileInfo::exists(encrypted)) {
        QDir().mkpath(Cache_folder());
        Generate(plain, encrypted);
    }
    return f == Flavour::plain ? plain : encrypted;
}

// Without own_file, a database of another size may be a hard link, and writing to it would change
// the cached file itself. A caller that modifies its copy must ask for its own. If linking fails,
// for example across file systems, a real copy is made.
void Copy(Flavour f, const QString& path, bool own_file) {
    const QString source = File(f);
    // Neither link nor QFile::copy replaces an existing file.
    QFile::remove(path);
    // A database of another size than the default is large (1.6 GB at a million items): its copies share the cached
    // file's contents, so that the disk holds one file per flavour.
    if (!own_file && Items() != kDefault_items &&
        ::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) == 0)
        return;
    if (!QFile::copy(source, path)) qFatal("cannot copy %s", qPrintable(source));
    // QFile::copy takes over the source's permissions, so a read-only cached file would otherwise
    // give a copy that cannot be written.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

struct Item_maker::State {
    // The seed also decides the words and category names: only kSeed gives the categories found in
    // the cached file.
    explicit State(std::uint64_t seed) : g(seed) {}
    Generator g;
    int n = 0;
};

Item_maker::Item_maker(std::uint64_t seed) : s(new State(seed)) {}
Item_maker::~Item_maker() {
    // Deleted here because State is a complete type only in this source.
    delete s;
}

QVariantList Item_maker::Next() {
    Generator& g = s->g;
    const int c = g.Collection();
    const int n = s->n++;
    const QVariant dated = g.rng.chance(100) ? QVariant(Reference_now().addDays(g.rng.between(-365, 365))) : QVariant();
    // A braced list is evaluated from left to right, so the draws for category, title and content
    // keep their order. The running number after "#" makes each title of one maker different.
    return {QString::fromLatin1(kShares[c].name),
            g.Cat_value(c, g.Category(c)),
            QVariant(),
            QVariant(),
            QVariant(),
            g.Title(c, n) + " #" + QString::number(n),
            g.Content(false),
            dated,
            QVariant(),
            QVariant()};
}

}  // namespace realistic

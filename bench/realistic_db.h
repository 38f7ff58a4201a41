#pragma once

// A database shaped like one a user has filled for years: 100,000 items over 20 collections and a few hundred
// categories (some items in a comma list of them), contents of 200 to 2,000 characters with CR LF lines, some map
// references ("> Collection: category") and LINK= lines, a tenth of the items dated, some of those recurring ("+1",
// "+7", "+M", "+Y"). The same seed and size always give the same file; generated files are kept in a cache folder
// under the build tree, keyed by seed, size and version. ORVANE_BENCH_ITEMS asks for another size (1000000 for a
// database of a million items, about 1.6 GB; not in CI).

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <cstdint>

#include "platform/clock.h"

namespace realistic {

constexpr std::uint64_t kSeed = 0x5eed2024;
// Raised whenever the generator's output changes, so that no stale cached file is used (the cached files are also
// named after the encrypted file's key).
constexpr int kVersion = 8;
constexpr int kDefault_items = 100000;
// The number of items of the generated file: kDefault_items unless ORVANE_BENCH_ITEMS asks for another.
int Items();
constexpr int kCollections = 20;
// The encrypted file's key, one the program's password prompt takes (at most 9 characters, no blanks around), so
// that the file opens as a user opens it.
constexpr char kPassword_text[] = "BenchKey7";
static_assert(sizeof(kPassword_text) - 1 <= 9, "the password prompt takes at most 9 characters");
inline const QString kPassword = QString::fromLatin1(kPassword_text);
// A category map of exactly 200 tags (some of its items list it among other categories).
inline const QString kMap_collection = QStringLiteral("Books");
inline const QString kMap_cat = QStringLiteral("reading list");
inline const QString kMap_key = kMap_collection + ": " + kMap_cat;
constexpr int kMap_tags = 200;

enum class Flavour { plain, encrypted };
inline const char* Name(Flavour f) {
    return f == Flavour::plain ? "plain" : "encrypted";
}
inline QString Password(Flavour f) {
    return f == Flavour::plain ? QString() : kPassword;
}

// The moment the dated items were made around; benchmarks run with a clock standing there.
QDateTime Reference_now();

class Fixed_clock : public Clock {
public:
    QDateTime now() const override { return Reference_now(); }
    qint64 elapsed_ms() const override { return System_clock().elapsed_ms(); }
};

// The cached file, made when missing (a minute or so). Never write to it: take a Copy.
QString File(Flavour f);
// A copy of the cached file at path (replaced when it exists), which the caller may change. At a size other than
// the default it is another name of the cached file (what is written through it stays), unless own_file asks for a
// file of its own (a case that replaces the file, which a file of two names refuses).
void Copy(Flavour f, const QString& path, bool own_file = false);

// The values of one generated item, in the column order of Insert_sql, for benchmarks that write items.
struct Item_maker {
    explicit Item_maker(std::uint64_t seed = kSeed);
    ~Item_maker();
    Item_maker(const Item_maker&) = delete;
    Item_maker& operator=(const Item_maker&) = delete;
    QVariantList Next();
    struct State;
    State* s;
};
extern const char* const kInsert_sql;

}  // namespace realistic

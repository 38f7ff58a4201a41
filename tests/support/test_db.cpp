/*
 * Creates a database file from the organiser's schema in a temporary folder and fills it with test
 * rows. Writes go through with_db, which uses the connection made by open_as_glb while that is
 * open and otherwise opens one for the single call. The options fixed at construction decide the
 * password and whether repos has date_ref, and add_items shapes its insert by the same option.
 */
#include "support/test_db.h"

#include <QFile>

// ifnull turns Null into '', because a unique index treats Nulls as different from each other: two
// items with a Null id and otherwise equal fields collide here.
QString Item_key_of_earlier_builds() {
    return "CREATE UNIQUE INDEX repos_item ON repos (ifnull(collection,'') COLLATE NOCASE, ifnull(cat,'') COLLATE "
           "NOCASE, ifnull(item_title,'') COLLATE NOCASE, ifnull(item_id,'') COLLATE NOCASE)";
}

Temp_database::Temp_database() : Temp_database(Options{}) {}

Temp_database::Temp_database(const Options& options) : options_(options) {
    path_ = dir_.path() + "/" + options_.file_name;
    QStringList schema = Db_engine::OrganiserSchema();
    if (!options_.with_date_ref) {
        // The comma goes with the column, so the statement stays valid; this relies on the
        // schema's first statement being the one that creates repos.
        schema[0].replace(QLatin1String(", date_ref DATETIME"), QString());
        // As in a file of that age, which gets them when the column is added at its opening; its items' key has no
        // dates either.
        schema.removeIf([](const QString& s) {
            return s.contains(QLatin1String("date_ref")) && !s.startsWith(QLatin1String("CREATE UNIQUE INDEX"));
        });
        schema.replaceInStrings(Db_engine::ItemKeyIndex(), Item_key_of_earlier_builds());
    }
    Db_engine::CreateDatabase(path_, options_.password, schema);
}

Temp_database::~Temp_database() {
    // Runs before the members go, so the shared connection is closed while its folder still
    // exists.
    if (on_destroy_) on_destroy_();
}

void Temp_database::with_db(const std::function<void(Database&)>& work) {
    if (glb_ && glb_->IsOpen()) {
        work(*glb_);
        return;
    }
    // This connection lives for the one call and is closed when it returns.
    const auto db = open();
    work(*db);
}

qint64 Temp_database::add_item(const Test_item& item) {
    return add_items({item}).front();
}

std::vector<qint64> Temp_database::add_items(const std::vector<Test_item>& items) {
    std::vector<qint64> numbers;
    const auto date = [](const QDateTime& d) { return d.isValid() ? QVariant(d) : QVariant(); };
    with_db([&](Database& db) {
        QString sql =
            "insert into repos (collection, cat, mark, item_id, seq, item_title, item_content, date_expiry, "
            "date_remind, date_notified";
        sql += options_.with_date_ref ? ", date_ref) values (?,?,?,?,?,?,?,?,?,?,?)" : ") values (?,?,?,?,?,?,?,?,?,?)";
        for (const Test_item& it : items) {
            QVariantList p = {it.collection,
                              it.cat,
                              it.mark,
                              it.item_id,
                              it.seq,
                              it.item_title,
                              it.item_content,
                              date(it.date_expiry),
                              date(it.date_remind),
                              date(it.date_notified)};
            // The eleventh value for the eleventh placeholder; without date_ref the statement has
            // ten.
            if (options_.with_date_ref) p << date(it.date_ref);
            db.Execute(sql, p);
            // Read right after its own insert, since the next one replaces it.
            numbers.push_back(db.LastInsertId());
        }
    });
    return numbers;
}

void Temp_database::add_gen_param(const QString& param, const QString& value) {
    execute("insert into gen_params (param, value) values (?, ?)", {param, value});
}

void Temp_database::add_map_param(const QString& colcat, const QString& param, const QString& value) {
    execute("insert into map_params (colcat, param, value) values (?, ?, ?)", {colcat, param, value});
}

void Temp_database::add_cat_seq(const QString& collection, const QString& cat, int seq) {
    execute("insert into cat_seq (collection, cat, seq) values (?, ?, ?)", {collection, cat, seq});
}

qint64 Temp_database::execute(const QString& sql, const QVariantList& params) {
    qint64 n = 0;
    with_db([&](Database& db) { n = db.Execute(sql, params); });
    return n;
}

std::unique_ptr<Database> Temp_database::open(bool exclusive, bool read_only) const {
    return Db_engine::OpenDatabase(path_, exclusive, read_only, options_.password);
}

QByteArray Temp_database::bytes() const {
    QFile f(path_);
    // A file that cannot be opened gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

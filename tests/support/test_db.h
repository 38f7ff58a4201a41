#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/db_engine.h"

// One row of repos for a test database; an invalid date stays Null.
struct Test_item {
    Test_item(QString collection_ = {}, QString cat_ = {}, QString title = {}, QString content = {})
        : collection(std::move(collection_)),
          cat(std::move(cat_)),
          item_title(std::move(title)),
          item_content(std::move(content)) {}

    QString collection;
    QString cat;
    QString item_title;
    QString item_content;
    QString mark;
    QString item_id;
    QString seq;
    QDateTime date_expiry;
    QDateTime date_remind;
    QDateTime date_notified;
    QDateTime date_ref;
};

// The unique key of the items in files made by earlier builds: collection, category, title and id.
QString Item_key_of_earlier_builds();

// A database file with the organiser's four tables in a temporary folder, removed with the object.
class Temp_database {
public:
    struct Options {
        QString password;           // empty: a plain file
        bool with_date_ref = true;  // false: repos as older databases have it, without date_ref
        QString file_name = "items.mdb";
    };

    Temp_database();
    explicit Temp_database(const Options& options);
    // A plain database file of this name.
    static Options Named(const char* file_name) {
        Options o;
        o.file_name = file_name;
        return o;
    }
    ~Temp_database();
    Temp_database(const Temp_database&) = delete;
    Temp_database& operator=(const Temp_database&) = delete;

    QString path() const { return path_; }
    QString folder() const { return dir_.path(); }
    const QString& password() const { return options_.password; }

    // Each returns the new row's item_nr.
    qint64 add_item(const Test_item& item);
    std::vector<qint64> add_items(const std::vector<Test_item>& items);
    void add_gen_param(const QString& param, const QString& value);
    void add_map_param(const QString& colcat, const QString& param, const QString& value);
    void add_cat_seq(const QString& collection, const QString& cat, int seq);
    qint64 execute(const QString& sql, const QVariantList& params = {});

    std::unique_ptr<Database> open(bool exclusive = false, bool read_only = false) const;
    QByteArray bytes() const;

    // Opens the file shared as GLB_database (with GLB_db_path and GLB_db_is_open); writes of this object then go
    // through it. The destructor closes it again. Only for tests that link the core.
    void open_as_glb();
    void close_glb();

private:
    void with_db(const std::function<void(Database&)>& work);

    QTemporaryDir dir_;
    Options options_;
    QString path_;
    Database* glb_ = nullptr;
    std::function<void()> on_destroy_;
};

/*
 * Keeps the table of collection slots: it fills in the built-in defaults, then lets a names file
 * rename, enable or disable slots. The functions share g_collections, largely through the GLB_
 * references bound to its members. Loading finds a file, reads and checks its bytes, splits them
 * into lines and applies these in order. Slots are found by their current names, so the defaults
 * must be in place first. Preferences go through a Gen_param_access, which either asks the
 * database on each call or answers from values read once.
 */
#include "core/collections.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <memory>

#include "core/database.h"
#include "core/edition.h"
#include "core/params.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"

Collections_state g_collections;

namespace {
constexpr int kFile_access_error = 75;

struct Builtin_collection {
    int n;
    const char* name;
    const char* hot_key;
    bool mind_mgt;
};

// Each row carries its own slot number, so the order of rows does not matter. Slots 19 to 42 are
// absent because Init_collections generates their names.
constexpr Builtin_collection kBuiltin[] = {
    {1, "Agenda", "A", false},        {2, "Contacts", "F11", false},   {3, "File links", "L", false},
    {4, "Internet URLs", "I", false}, {5, "Money", "E", false},        {6, "Journal", "J", false},
    {7, "Books", "B", false},         {8, "Media", "D", false},        {9, "Glossary", "G", false},
    {10, "Encyclopedia", "Y", false}, {11, "World chrono", "H", true}, {12, "Myself", "M", true},
    {13, "Life chrono", "O", true},   {14, "Persons", "P", true},      {15, "Favorites", "F", true},
    {16, "Wisdom", "W", true},        {17, "Improvement", "T", true},  {18, "Profession", "N", false},
    {43, "Misc", "S", false},         {44, "Qvx", "U", true},          {45, "All collections", "0", false},
};

bool Is_comment_start(QChar c) {
    return QStringLiteral(";:.*-=+").contains(c);
}

const QString kImage_viewer_prefix = QStringLiteral("para_image_viewer=");
}  // namespace

void Init_collections() {
    for (const auto& c : kBuiltin) {
        GLB_collection_name[c.n] = QString::fromLatin1(c.name);
        GLB_collection_hot_key[c.n] = QString::fromLatin1(c.hot_key);
        GLB_collection_mind_mgt[c.n] = c.mind_mgt;
    }
    for (int n = kFirst_user_collection; n <= kLast_user_collection; ++n) {
        // Slot 19 becomes "x01" and slot 42 "x24". These names are the keys by which a names file
        // can address the user slots.
        GLB_collection_name[n] = "x" + QString::number(n - 18).rightJustified(2, '0');
    }
    for (int n = 1; n <= kCollection_count; ++n) {
        // User slots start disabled; a names file line that gives one a name enables it.
        GLB_collection_enabled[n] = n <= 18 || n >= kMisc_collection;
        if (!GLB_full_edition && GLB_collection_mind_mgt[n]) GLB_collection_enabled[n] = false;
    }
}

void Reset_collections_state() {
    // Assigning into the existing object keeps the GLB_ references valid. The visible flags are
    // copied last, since Init_collections sets the enabled flags but leaves the visible ones
    // alone.
    g_collections = Collections_state{};
    Init_collections();
    g_collections.GLB_collection_visible = GLB_collection_enabled;
}

void Set_collection_visible(int n, bool visible) {
    // The index is not checked here or in the two setters below: n must be a slot number from 1 to
    // 45.
    g_collections.GLB_collection_visible[n] = visible;
}

void Set_coll_open_as_table(int n, bool as_map) {
    g_collections.GLB_coll_open_as_table[n] = as_map;
}

void Set_cat_open_as_table(int n, bool as_map) {
    g_collections.GLB_cat_open_as_table[n] = as_map;
}

int Collection_index(const QString& name) {
    for (int i = kCollection_count; i >= 1; --i) {
        if (GLB_collection_name[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return 0;
}

bool Is_collection_name(const QString& name) {
    for (int i = 1; i <= kCollection_count; ++i) {
        if (GLB_collection_name[i].compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QString Collection_number_text(int n) {
    return QString::number(n).rightJustified(2, '0');
}

QString Collection_visible_key(int n) {
    return "coll" + Collection_number_text(n) + "_visible";
}

Gen_param_access Database_gen_params() {
    return {[](const QString& key) { return Get_gen_param(key); },
            [](const QString& key, const QString& value) { Set_gen_param(key, value); }};
}

QString Gen_param_key(const QString& key) {
    // The engine's NOCASE folds the ASCII letters only.
    QString folded = key;
    for (QChar& c : folded) {
        if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
    }
    return folded;
}

Gen_param_access Gen_params_read_once() {
    // Both returned functions hold this table, so it outlives the call and a value set through one
    // is seen by the other.
    auto values = std::make_shared<QHash<QString, QString>>();
    Open_database().ReadRows("select param, value from gen_params order by rowid", {}, [&](const Row_view& row) {
        if (row.IsNull(0)) return;
        // The first row of a key is its value, as a look-up of the key finds it.
        const QString key = Gen_param_key(row.Text(0));
        if (values->contains(key)) return;
        values->insert(key, row.IsNull(1) || row.IsBlob(1) ? QString("") : row.Text(1));
    });
    return {[values](const QString& key) { return values->value(Gen_param_key(key), QString("")); },
            [values](const QString& key, const QString& value) {
                // The database is written first: if that throws, the values read earlier stay
                // unchanged.
                Set_gen_param(key, value);
                if (GLB_db_is_open) values->insert(Gen_param_key(key), value);
            }};
}

QString Find_collection_names_file(const QString& db_path) {
    QStringList candidates;
    if (!db_path.isEmpty()) {
        const QFileInfo db(db_path);
        // Only the last extension is replaced: "my.notes.db" gives "my.notes.dat".
        const QString base = db.completeBaseName() + ".dat";
        candidates << db.absolutePath() + "/" + base << Program_file(base);
    }
    candidates << Program_file("general.dat");
    for (const QString& path : candidates) {
        const QFileInfo fi(path);
        if (fi.exists() && !fi.isDir()) return path;
    }
    return QString();
}

QStringList Text_file_lines(const QByteArray& bytes) {
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The conversion to QString is what runs the decoder, so hasError means something only after
    // this line. One invalid sequence makes the whole text be decoded again as Latin-1.
    QString text = utf8.decode(b);
    if (utf8.hasError()) text = QString::fromLatin1(b);
    // CR LF must be replaced before single CRs, or each such line end would count as two breaks.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    QStringList lines = text.split('\n');
    // A final line break ends the last line rather than starting an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void Apply_collection_names(const QString& path, const QStringList& lines, const Gen_param_access& params) {
    QStringList bad;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || Is_comment_start(line.at(0))) continue;
        // This test comes before the general split at "=", which would otherwise report the line
        // as naming no collection. Only "false" has an effect; other values leave the flag as it
        // is.
        if (line.startsWith(kImage_viewer_prefix, Qt::CaseInsensitive)) {
            if (line.mid(kImage_viewer_prefix.size()).trimmed().compare("false", Qt::CaseInsensitive) == 0) {
                g_edition.GLB_image_viewer_off = true;
            }
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        int n = Collection_index(key);
        // With "Agenda=Diary" the key finds slot 1 and renames it. When the file is applied again,
        // "Agenda" is gone but the value "Diary" still finds slot 1, so the line is not reported
        // as bad.
        if (n == 0) n = Collection_index(value);
        if (n == 0) {
            bad << line;
            continue;
        }
        // A line such as "Books=" disables the slot but keeps its name, so a later line can still
        // find it.
        if (value.isEmpty()) {
            GLB_collection_enabled[n] = false;
            continue;
        }
        GLB_collection_enabled[n] = true;
        GLB_collection_name[n] = value;
        const QString visible_key = Collection_visible_key(n);
        // Only a preference that reads empty is filled in, so a stored choice survives each load.
        if (params.get(visible_key).isEmpty()) params.set(visible_key, "-1");
    }
    if (bad.isEmpty()) return;
    // One message however many lines are wrong, so that a wrong file cannot bury the user in boxes.
    if (bad.size() == 1) {
        Msg_box("Error in file " + path + ": " + bad.first(), Mb::ok_only);
        return;
    }
    constexpr qsizetype kShown = 10;
    QString text = "Errors in file " + path + ": " + QString::number(bad.size()) +
                   " lines name no collection and were skipped:\r\n" + bad.mid(0, kShown).join("\r\n");
    // With 14 bad lines the box lists the first 10 and ends with "... and 4 more."
    if (bad.size() > kShown) text += "\r\n... and " + QString::number(bad.size() - kShown) + " more.";
    Msg_box(text, Mb::ok_only);
}

void Apply_collection_names_file(const QString& path, const Gen_param_access& params) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        throw App_error(kFile_access_error, "Cannot read the collection names file " + path + ": " + f.errorString());
    }
    const QByteArray bytes = f.readAll();
    // readAll returns whatever it got before a failure, so without this check a partly read file
    // would be applied as if complete.
    if (f.error() != QFileDevice::NoError) {
        throw App_error(kFile_access_error, "Cannot read the collection names file " + path + ": " + f.errorString());
    }
    // A file with NUL bytes is no text file; its "lines" would only produce nonsense changes and messages.
    if (bytes.contains('\0')) {
        Msg_box("Error in file " + path + ": not a text file", Mb::ok_only);
        return;
    }
    Apply_collection_names(path, Text_file_lines(bytes), params);
}

void Load_collection_names_file(const QString& db_path, const Gen_param_access& params) {
    const QString path = Find_collection_names_file(db_path);
    if (path.isEmpty()) return;
    Apply_collection_names_file(path, params);
}

void Load_collection_names_file() {
    Load_collection_names_file(GLB_db_path, Database_gen_params());
}

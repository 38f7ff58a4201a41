#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

// The 45 collection slots, indexed 1..45 (index 0 is unused).
constexpr int kCollection_count = 45;
constexpr int kFirst_user_collection = 19;
constexpr int kLast_user_collection = 42;
constexpr int kJournal_collection = 6;
constexpr int kMisc_collection = 43;
constexpr int kQvx_collection = 44;
constexpr int kAll_collections = 45;

template <typename T>
using Collection_array = std::array<T, kCollection_count + 1>;

// The collection table. Its defaults are the edition's built-in table with every enabled collection shown and the
// open-as flags off, as a database without stored flags leaves it.
struct Collections_state {
    Collection_array<QString> GLB_collection_name;
    Collection_array<QString> GLB_collection_hot_key;
    Collection_array<bool> GLB_collection_enabled{};
    Collection_array<bool> GLB_collection_visible{};
    Collection_array<bool> GLB_collection_mind_mgt{};
    // True: the collection map opens as a tag map (the name says "table").
    Collection_array<bool> GLB_coll_open_as_table{};
    // True: the category maps of the collection open as tag maps.
    Collection_array<bool> GLB_cat_open_as_table{};
};
extern Collections_state g_collections;
// Restores the defaults for the edition in GLB_full_edition.
void Reset_collections_state();

inline auto& GLB_collection_name = g_collections.GLB_collection_name;
inline auto& GLB_collection_hot_key = g_collections.GLB_collection_hot_key;
inline auto& GLB_collection_enabled = g_collections.GLB_collection_enabled;
inline const auto& GLB_collection_visible = g_collections.GLB_collection_visible;
inline auto& GLB_collection_mind_mgt = g_collections.GLB_collection_mind_mgt;
inline const auto& GLB_coll_open_as_table = g_collections.GLB_coll_open_as_table;
inline const auto& GLB_cat_open_as_table = g_collections.GLB_cat_open_as_table;

// The flags the configuration and the stored preferences set, per collection.
void Set_collection_visible(int n, bool visible);
void Set_coll_open_as_table(int n, bool as_map);
void Set_cat_open_as_table(int n, bool as_map);

// Restores the built-in names, hot keys, mind-management set and enabled flags, then applies the edition.
void Init_collections();

// 0 when no collection has the name; searches from 45 down, so the higher number wins on a repeated name.
int Collection_index(const QString& name);
bool Is_collection_name(const QString& name);

// Two-digit collection number as used in the preference keys ("coll07_visible").
QString Collection_number_text(int n);
QString Collection_visible_key(int n);

// Read and write access to gen_params; the default goes to the open database.
struct Gen_param_access {
    std::function<QString(const QString&)> get;
    std::function<void(const QString&, const QString&)> set;
};
Gen_param_access Database_gen_params();
// The same, with every value read in one statement when it is made: for reading many preferences at once (the start
// reads over a hundred). Writes go to the database and to the values read. Raises App_error without a database.
Gen_param_access Gen_params_read_once();
// A key as gen_params compares it: ASCII letters without regard to case.
QString Gen_param_key(const QString& key);

// The names file for a database: "<db folder>/<db name>.dat", "<program folder>/<db name>.dat", then
// "<program folder>/general.dat"; the empty text when none exists.
QString Find_collection_names_file(const QString& db_path);

// Applies the lines of a names file; path only names the file in messages.
void Apply_collection_names(const QString& path, const QStringList& lines, const Gen_param_access& params);

// Reads and applies a names file; raises App_error when it exists but cannot be read.
void Apply_collection_names_file(const QString& path, const Gen_param_access& params);

// Finds the names file of the open database and applies it.
void Load_collection_names_file();
void Load_collection_names_file(const QString& db_path, const Gen_param_access& params);

// Decodes a text file: UTF-8 (with or without a byte-order mark), else Latin-1; splits at CR LF, LF or CR.
QStringList Text_file_lines(const QByteArray& bytes);

#include "core/params.h"

#include <optional>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/utils.h"

namespace {

// A value that cannot be a text (Null, or bytes written by another tool) reads as a missing one, so that the
// reader's default applies instead of an error that would stop what reads it.
QString Text_of(const QVariant& v) {
    if (!v.isValid() || v.isNull() || v.typeId() == QMetaType::QByteArray) return QString("");
    return v.toString();
}

QString Map_select(const QString& what, const QString& colcat, const QString& param) {
    return "select " + what + " from map_params where colcat='" + Sql_quote(colcat) + "' and param='" +
           Sql_quote(param) + "'";
}

// A value is stored when it differs in any way: a path that differs only in letter case is another path.
void Store_value(Recordset& rs, const QString& value) {
    if (rs.Field("value").toString() == value && !rs.Field("value").isNull()) return;
    rs.Edit();
    rs.SetField("value", value);
    rs.Update();
}

// The first row of each key (in rowid order, as a single look-up finds it), in the order of the keys: nullopt for a
// key without a row or whose value is no text. The statement's keys compare without regard to ASCII case.
std::vector<std::optional<QString>> Stored_values(const QString& table, const QString* colcat,
                                                  const QStringList& keys) {
    std::vector<std::optional<QString>> values(keys.size());
    if (keys.isEmpty()) return values;
    QStringList folded;
    for (const QString& k : keys) folded << Gen_param_key(k);
    QVariantList args;
    if (colcat) args << *colcat;
    for (const QString& k : keys) args << k;
    const QString marks = QStringLiteral("?,").repeated(keys.size()).chopped(1);
    std::vector<bool> seen(keys.size(), false);
    Open_database().ReadRows("select param, value from " + table + " where " + (colcat ? "colcat = ? and " : "") +
                                 "param in (" + marks + ") order by rowid",
                             args, [&](const Row_view& row) {
                                 if (row.IsNull(0)) return;
                                 const QString key = Gen_param_key(row.Text(0));
                                 for (qsizetype i = 0; i < folded.size(); ++i) {
                                     if (folded[i] != key || seen[i]) continue;
                                     seen[i] = true;
                                     if (!row.IsNull(1) && !row.IsBlob(1)) values[i] = row.Text(1);
                                 }
                             });
    return values;
}

QStringList Texts_of(const std::vector<std::optional<QString>>& values) {
    QStringList texts;
    for (const auto& v : values) texts << v.value_or(QString(""));
    return texts;
}

QStringList Keys_of(const Param_values& values) {
    QStringList keys;
    for (const auto& [key, value] : values) keys << key;
    return keys;
}

}  // namespace

QStringList Get_gen_params(const QStringList& params) {
    return Texts_of(Stored_values(QStringLiteral("gen_params"), nullptr, params));
}

QStringList Get_map_params(const QString& colcat, const QStringList& params) {
    return Texts_of(Stored_values(QStringLiteral("map_params"), &colcat, params));
}

void Set_gen_params(const Param_values& values) {
    if (!GLB_db_is_open) return;
    const auto stored = Stored_values(QStringLiteral("gen_params"), nullptr, Keys_of(values));
    for (size_t i = 0; i < values.size(); ++i) {
        if (stored[i] != values[i].second) Set_gen_param(values[i].first, values[i].second);
    }
}

void Set_map_params(const QString& colcat, const Param_values& values) {
    std::vector<std::optional<QString>> stored;
    try {
        stored = Stored_values(QStringLiteral("map_params"), &colcat, Keys_of(values));
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        if (stored[i] != values[i].second) Set_map_param(colcat, values[i].first, values[i].second);
    }
}

QString Get_gen_param(const QString& param) {
    // Read at every start for each preference: one bound statement, prepared once, serves them all.
    QString value("");
    Open_database().ReadRows("select value from gen_params where param=? order by rowid limit 1", {param},
                             [&](const Row_view& row) {
                                 if (!row.IsNull(0) && !row.IsBlob(0)) value = row.Text(0);
                             });
    return value;
}

void Set_gen_param(const QString& param, const QString& value) {
    if (!GLB_db_is_open) return;
    const Recordset_ptr rs =
        Open_database().OpenRecordset("select * from gen_params where param='" + Sql_quote(param) + "'");
    if (rs->Eof()) {
        rs->AddNew();
        rs->SetField("param", param);
        rs->SetField("value", value);
        rs->Update();
        return;
    }
    Store_value(*rs, value);
}

QString Get_map_param(const QString& colcat, const QString& param) {
    const Recordset_ptr rs = Open_database().OpenRecordset(Map_select("value", colcat, param));
    if (rs->Eof()) return QString("");
    return Text_of(rs->Field("value"));
}

void Set_map_param(const QString& colcat, const QString& param, const QString& value) {
    try {
        const Recordset_ptr rs = Open_database().OpenRecordset(Map_select("*", colcat, param));
        if (rs->Eof()) {
            rs->AddNew();
            rs->SetField("colcat", colcat);
            rs->SetField("param", param);
            rs->SetField("value", value);
            rs->Update();
            return;
        }
        Store_value(*rs, value);
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

void Delete_map_param(const QString& colcat, const QString& param) {
    try {
        const Recordset_ptr rs = Open_database().OpenRecordset(Map_select("*", colcat, param));
        if (!rs->Eof()) rs->Delete();
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

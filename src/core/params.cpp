#include "core/params.h"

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

}  // namespace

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

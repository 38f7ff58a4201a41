#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// Preferences of the open database (gen_params) and per-map or per-item settings (map_params). A key with no row
// reads as ""; keys are found whatever their letter case.
QString Get_gen_param(const QString& param);
// Does nothing while no database is open.
void Set_gen_param(const QString& param, const QString& value);
QString Get_map_param(const QString& colcat, const QString& param);
// These two show any error with Show_error and return.
void Set_map_param(const QString& colcat, const QString& param, const QString& value);
void Delete_map_param(const QString& colcat, const QString& param);

// Several keys read in one statement, each value as its own look-up reads it (in the order of the keys): for a
// window that reads its place at every opening.
QStringList Get_gen_params(const QStringList& params);
QStringList Get_map_params(const QString& colcat, const QStringList& params);
// Several values stored at once: one read finds the keys whose value differs in any way (or that have none), and
// only those are written, as one Set_gen_param or Set_map_param each (the map one shows any error and returns).
using Param_values = std::vector<std::pair<QString, QString>>;
void Set_gen_params(const Param_values& values);
void Set_map_params(const QString& colcat, const Param_values& values);

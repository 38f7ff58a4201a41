#pragma once

#include <QString>

// Preferences of the open database (gen_params) and per-map or per-item settings (map_params). A key with no row
// reads as ""; keys are found whatever their letter case.
QString Get_gen_param(const QString& param);
// Does nothing while no database is open.
void Set_gen_param(const QString& param, const QString& value);
QString Get_map_param(const QString& colcat, const QString& param);
// These two show any error with Show_error and return.
void Set_map_param(const QString& colcat, const QString& param, const QString& value);
void Delete_map_param(const QString& colcat, const QString& param);

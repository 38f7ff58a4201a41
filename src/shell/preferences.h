#pragma once

#include <QString>
#include <functional>

#include "core/collections.h"
#include "core/general_prefs.h"

using Gen_param_getter = std::function<QString(const QString&)>;

// Numeric text as stored preferences hold it: blanks around, a sign, digits with a point, an exponent.
bool Is_numeric_text(const QString& text);
// The leading number of a text (point as the decimal separator, blanks skipped); 0 when there is none.
double Lenient_number(const QString& text);
// To the nearest whole number, halves to the even one.
double Round_whole(double value);

// The Boolean forms, each read by the keys that store it.
bool Flag_yes(const QString& value);     // "Y" (any case) is True, anything else False
bool Flag_not_no(const QString& value);  // "N" (any case) is False, anything else True
bool Flag_number(const QString& value);  // "-1"/"1" True, "0" and "" False

// The rules of the individual keys; a value that fails its rule gives the default.
qint32 Lock_interval_from(const QString& value);

General_preferences Read_general_preferences(const Gen_param_getter& get);

// Visible and open-as flags of the 45 collections, after the names file; at least collection 1 stays visible.
void Load_collection_flags(const Gen_param_access& params);
bool Read_mind_management(const Gen_param_getter& get);

// Loads every preference of the open database into the globals (and applies the collection names file).
void Load_general_preferences();
void Load_general_preferences(const QString& db_path, const Gen_param_access& params);

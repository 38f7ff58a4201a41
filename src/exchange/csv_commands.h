#pragma once

// The general menu's CSV entries on the open database: "Export data as CSV file" and "Import data from CSV file".
void Export_csv();
void Import_csv();

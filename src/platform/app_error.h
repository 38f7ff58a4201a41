#pragma once

#include <QString>
#include <stdexcept>

// A run-time error with the number the callers test (engine errors keep the engine's numbers).
class App_error : public std::runtime_error {
public:
    App_error(int number, const QString& description)
        : std::runtime_error(description.toStdString()), number_(number), description_(description) {}
    int number() const { return number_; }
    const QString& description() const { return description_; }

private:
    int number_;
    QString description_;
};

// Error numbers of the run-time library that the callers test.
namespace Err {
constexpr int overflow = 6;
constexpr int subscript_out_of_range = 9;
constexpr int file_not_found = 53;
constexpr int path_not_found = 76;
constexpr int invalid_use_of_null = 94;
constexpr int object_unloaded = 364;
constexpr int dialog_cancelled = 32755;  // a common dialog closed with Cancel
}  // namespace Err

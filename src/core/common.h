#pragma once

#include <QString>
#include <exception>

#include "core/program_state.h"

// Per-user settings, section "general". A key never written reads "". Never store a secret here.
void Scrivi_parametro_in_registro(const QString& key, const QString& value);  // kept in memory when the file fails
QString Parametro_da_registro(const QString& key);                            // "" on any failure

// Appends a line to "trace.txt" while GLB_trace_on (program state) is set.
constexpr qint64 kTrace_size_limit = 100000;
void Write_trace(const QString& text);

// "Error N - description" in a message box with the application's title; App_error keeps its number.
void Show_error(const std::exception& e);
void Show_error(int number, const QString& description);

// -1 (True) shows the wait cursor program-wide, any other value restores the normal one; calls do not nest. The
// dialog layer hides it while a dialog is open (platform/dialogs.h): nobody hides it before a message.
void Set_hourglass(int on);
// Shows the wait cursor for its lifetime. Only the scope that switched it on switches it off, so an inner scope
// leaves an outer one's cursor alone.
class Hourglass_scope {
public:
    Hourglass_scope();
    ~Hourglass_scope();
    Hourglass_scope(const Hourglass_scope&) = delete;
    Hourglass_scope& operator=(const Hourglass_scope&) = delete;

private:
    bool switched_on_;
};

// Returns after the given seconds, letting pending events run meanwhile (other handlers may run in between).
void Wait_seconds(double seconds);

#include "platform/settings_keys.h"
#pragma once

#include <QString>

// Dials a telephone number through a modem on a serial port, so that the user can speak on the telephone set that
// shares the line. This system has no telephony service, so the modem is the only way.

// The modem's waits, in one place. The probe waits longer than a 300-baud line needs for "AT" and its "OK".
struct Dial_timing {
    int probe_ms = 1200;    // the answer to "AT" on one port
    int ack_ms = 10000;     // the answer to the dial command
    int pick_up_ms = 8000;  // the please-wait window, counted from the dial command
    int poll_ms = 20;       // longest single wait for input between two rounds of window events
};
void Set_dial_timing(const Dial_timing& timing);
Dial_timing Current_dial_timing();

// The please-wait window of a call; the shell installs the real one. aborted() turns true when the user clicked it
// or pressed Escape.
class Dial_wait_window {
public:
    virtual ~Dial_wait_window() = default;
    virtual void show(const QString& message) = 0;
    virtual bool aborted() const = 0;
    virtual void close() = 0;
};
// Installs the window (nullptr: calls show none and are never aborted); the caller keeps ownership.
void Set_dial_wait_window(Dial_wait_window* window);

// Registry key of the serial device the modem is on ("/dev/ttyUSB0"); empty: every serial device is probed.
inline const QString kModem_port_key = QString::fromLatin1(Setting_key::modem_port);

// Dials number with GLB_auto_dial_prefix in front of it; everything it has to say it says in message boxes.
void Autodial(const QString& number);
// The dial command for a prefix and a number: "ATDT", the prefix, the number, ";" and CR.
QByteArray Dial_command(const QString& prefix, const QString& number);
// True when a number holds only what a modem dials (digits, blanks, "*#+,;-()./", the pause and mode letters
// "pPtTwW!@"); anything else could give the modem commands of its own.
bool Is_dialable(const QString& number);
// The telephony branch: this system has none, and says so.
bool Telephony_available();
void Dial_with_tapi(const QString& number);

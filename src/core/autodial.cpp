/*
 * Dials a number through a modem on a serial port and gives the user time to pick up the phone.
 * Autodial checks the characters, probes the ports in turn with "AT" until one answers "OK", sends
 * the dial command on that port and waits for its answer. It then waits until the pick-up time is
 * over or the user aborts, and hangs up. The waits run window events, so the timing and the wait
 * window are shared state that has to be set before dialling.
 */
#include "core/autodial.h"

#include <QCoreApplication>
#include <memory>

#include "core/common.h"
#include "core/general_prefs.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/modem_port.h"

namespace {
Dial_timing g_timing;
// Not owned here, and may be null: dialling then shows no wait window and cannot be aborted during
// the wait.
Dial_wait_window* g_wait_window = nullptr;

constexpr int kPort_count = 10;
constexpr int kSilent_port_limit = 5;

// Answers with which a modem refuses a dial command.
const char* const kRefusals[] = {"NO CARRIER", "NO DIALTONE", "NO DIAL TONE", "BUSY", "ERROR", "NO ANSWER"};

bool Has_ok(const QByteArray& buffer) {
    return buffer.toUpper().contains("OK");
}

QString Refusal_in(const QByteArray& buffer) {
    const QByteArray upper = buffer.toUpper();
    for (const char* r : kRefusals) {
        if (upper.contains(r)) return QString::fromLatin1(r);
    }
    return QString();
}

// What the modem's answer to a command was, once waiting has ended.
enum class Answer { ok, refused, silent, lost };

// Reads until the buffer holds "OK" (or a refusal, when refusals count) or the time is over, letting window events
// run between reads.
Answer Wait_for_answer(Modem_port& port, QByteArray& buffer, int timeout_ms, bool refusals_count) {
    // The buffer grows across reads, so an "OK" that arrives in two pieces is still found. "OK" is
    // tested before a refusal, and both before a lost port, so an answer that came with the last
    // read still counts.
    const qint64 start = Elapsed_ms();
    for (;;) {
        QCoreApplication::processEvents();
        buffer += port.read(g_timing.poll_ms);
        if (Has_ok(buffer)) return Answer::ok;
        if (refusals_count && !Refusal_in(buffer).isEmpty()) return Answer::refused;
        if (port.lost()) return Answer::lost;
        if (Elapsed_ms() - start > timeout_ms) return Answer::silent;
    }
}

void Hang_up(Modem_port& port) {
    port.write("ATH\r");
    port.close();
}
}  // namespace

void Set_dial_timing(const Dial_timing& timing) {
    g_timing = timing;
}

Dial_timing Current_dial_timing() {
    return g_timing;
}

void Set_dial_wait_window(Dial_wait_window* window) {
    g_wait_window = window;
}

QByteArray Dial_command(const QString& prefix, const QString& number) {
    // The semicolon returns the modem to command mode after dialling, so it answers "OK" at once
    // instead of waiting for a carrier. Prefix "0," and number "5551234" give "ATDT0,5551234;" and
    // a carriage return.
    return "ATDT" + (prefix + number).toLatin1() + ";\r";
}

bool Is_dialable(const QString& number) {
    static const QString allowed = QStringLiteral("0123456789 *#+,-()./pPtTwW!@");
    for (QChar c : number) {
        if (!allowed.contains(c)) return false;
    }
    return true;
}

bool Telephony_available() {
    return false;
}

void Dial_with_tapi(const QString& number) {
    Msg_box("This system has no telephony service to hand the number " + number +
                " to.\r\nThe number can only be dialled through a modem on a serial port.",
            Mb::ok_only + Mb::information, "Dial Number");
}

void Autodial(const QString& number) {
    const QString prefix = GLB_auto_dial_prefix;
    if (Telephony_available()) {
        Dial_with_tapi(prefix + number);
        return;
    }
    // The number comes from an item's text: only dial characters reach the modem.
    if (!Is_dialable(prefix + number)) {
        Msg_box("The number \"" + prefix + number + "\" cannot be dialled: it holds characters that are not digits.",
                Mb::ok_only);
        return;
    }
    Modem_ports& ports = Current_modem_ports();
    QStringList devices;
    const QString chosen = Parametro_da_registro(kModem_port_key).trimmed();
    if (chosen.isEmpty()) {
        devices = ports.devices();
    } else {
        devices << chosen;
    }

    std::unique_ptr<Modem_port> port = ports.create();
    QByteArray buffer;
    bool found = false;
    for (int i = 1; i <= kPort_count && !found; ++i) {
        // Past the end of the list value() gives an empty string, so missing slots are passed over
        // like ports that do not open, until slot 10 reports that no modem was found.
        const QString device = devices.value(i - 1);
        if (device.isEmpty() || !port->open(device, nullptr)) {
            if (i < kPort_count) continue;
            Msg_box("Communication port with available modem not found", Mb::ok_only);
            return;
        }
        port->clear_input();
        port->write("AT\r");
        Hourglass_scope hourglass;
        if (Wait_for_answer(*port, buffer, g_timing.probe_ms, false) == Answer::ok) {
            found = true;
            break;
        }
        port->close();
        // The limit looks at the slot, not at how many ports were silent: silence at slot 3 moves
        // on to slot 4, while silence at slot 5 ends the search even if slots 1 to 4 never opened.
        if (i >= kSilent_port_limit) {
            Msg_box("No reply from modem.", Mb::ok_only);
            return;
        }
    }
    if (!found) return;

    // The probe's "OK" must not count as the answer to the dial command.
    buffer.clear();
    port->clear_input();
    port->write(Dial_command(prefix, number));
    // The pick-up time counts from here, so the wait for the modem's answer is part of it.
    const qint64 t0 = Elapsed_ms();
    const Answer answer = Wait_for_answer(*port, buffer, g_timing.ack_ms, true);
    if (answer == Answer::lost) {
        // A lost port is only closed; a hang-up command could no longer reach the modem.
        port->close();
        Msg_box("The modem is no longer reachable: it was disconnected while dialling.", Mb::ok_only);
        return;
    }
    if (answer != Answer::ok) {
        Msg_box(answer == Answer::refused ? "The modem did not dial: " + Refusal_in(buffer) + "."
                                          : QStringLiteral("No reply from modem."),
                Mb::ok_only);
        Hang_up(*port);
        return;
    }

    bool aborted = false;
    {
        Hourglass_scope hourglass;
        if (g_wait_window) {
            g_wait_window->show(
                "Calling " + prefix + number +
                ", please wait...\r\n(click on this window or press ESC if you want to abort the call)");
        }
        for (;;) {
            QCoreApplication::processEvents();
            if (g_wait_window && g_wait_window->aborted()) {
                aborted = true;
                break;
            }
            if (Elapsed_ms() - t0 >= g_timing.pick_up_ms) break;
            // What the modem sends during this wait is dropped; only the time or an abort ends the
            // loop.
            port->read(g_timing.poll_ms);
        }
        if (g_wait_window) g_wait_window->close();
    }
    if (!aborted) {
        Msg_box(
            "To handle the call, please pick up the phone and either press Enter or click OK.\r\nTo abort the "
            "call, press Enter or click OK without picking up the phone.",
            Mb::ok_only);
    }
    // Comes after the message is closed, so the line is held until the user has had the chance to
    // pick up; an aborted call gets here without the message.
    Hang_up(*port);
}

/*
 * Runs Autodial from the number to the hang-up and compares what was written to the port with what
 * the user was told. The fixture's tests work on fake ports held in memory, with short waits and
 * an empty prefix; the last test goes through a pseudo-terminal whose other end is served by a
 * thread. The fakes take effect once constructed, so a test that makes its own inside a loop has
 * to install the fixture's again before it ends.
 */
#include "core/autodial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <QThread>
#include <atomic>
#include <mutex>
#include <thread>

#include "core/common.h"
#include "core/general_prefs.h"
#include "fake_modem.h"
#include "platform/modem_port.h"
#include "support/test_env.h"

namespace {

const QString kNot_found = "Communication port with available modem not found";
const QString kNo_reply = "No reply from modem.";
const QString kPick_up =
    "To handle the call, please pick up the phone and either press Enter or click OK.\r\nTo abort the call, press "
    "Enter or click OK without picking up the phone.";

// The please-wait window: shown texts recorded; aborts after a number of looks when told to.
class Recorded_wait : public Dial_wait_window {
public:
    // Constructing the object makes it the current window; the destructor clears the pointer, so
    // later code cannot reach a destroyed window.
    Recorded_wait() { Set_dial_wait_window(this); }
    ~Recorded_wait() override { Set_dial_wait_window(nullptr); }
    void show(const QString& message) override { shown << message; }
    // Looks are counted only while abort_after is zero or more, because && stops early otherwise.
    // With abort_after 2 the first two looks return false and the third (3 > 2) returns true; the
    // default -1 never aborts.
    bool aborted() const override { return abort_after >= 0 && ++looks > abort_after; }
    void close() override { ++closed; }
    QStringList shown;
    int closed = 0;
    int abort_after = -1;
    mutable int looks = 0;
};

// Members are destroyed after TearDown in reverse order, so the fake ports go first and the
// temporary environment outlives the other fakes.
class Autodialer : public ::testing::Test {
protected:
    void SetUp() override {
        // Some tests wait out a silent port or the whole pick-up time, so the waits are fractions
        // of a second. The pick-up time must still leave room for the three looks the abort test
        // needs.
        Dial_timing t;
        t.probe_ms = 60;
        t.ack_ms = 200;
        t.pick_up_ms = 100;
        t.poll_ms = 5;
        Set_dial_timing(t);
        Set_auto_dial_prefix(QString());
    }
    void TearDown() override {
        // Timing and prefix are shared by the whole process and would otherwise leak into the
        // tests that follow.
        Set_dial_timing(Dial_timing{});
        Set_auto_dial_prefix(QString());
    }
    // Entries have the form "device: data"; the two extra characters skipped are the colon and the
    // blank, so "/dev/ttyS2: AT\r" gives "AT\r". The colon in the comparison also keeps ttyS1 from
    // matching ttyS10.
    QStringList Written_to(const QString& device) const {
        QStringList out;
        for (const QString& w : ports.written) {
            if (w.startsWith(device + ": ")) out << w.mid(device.size() + 2);
        }
        return out;
    }
    Temp_program_env env;
    Scripted_answerer answers;
    Recorded_wait wait;
    Fake_modem_ports ports;
};

TEST_F(Autodialer, TheDialCommandCarriesThePrefixAndOnlyDialCharacters) {
    // The closing semicolon keeps a modem in command mode after dialling, so the later ATH is
    // taken as a command.
    EXPECT_EQ(Dial_command("", "555 12"), QByteArray("ATDT555 12;\r"));
    EXPECT_EQ(Dial_command("0", "555"), QByteArray("ATDT0555;\r"));
    for (const char* good : {"0123 456", "+39 (02) 123-456", "*31#9,,555", "9w555p1"}) {
        EXPECT_TRUE(Is_dialable(good)) << good;
    }
    // A semicolon or carriage return would end the number and let the rest be read as further
    // modem commands.
    for (const char* bad : {"555;&F&W", "123\rATZ", "12 H", "555$(x)", "1|2", "Z"}) {
        EXPECT_FALSE(Is_dialable(bad)) << bad;
    }
}

TEST_F(Autodialer, FindsTheModemBehindMissingPortsDialsAndHangsUp) {
    ports.add("/dev/ttyS0", {false, {}, false});
    ports.add("/dev/ttyS1", {false, {}, false});
    ports.add("/dev/ttyS2", Fake_modem_ports::Modem());
    Set_auto_dial_prefix("0");
    Autodial("555 12");
    EXPECT_EQ(ports.opened, QStringList({"/dev/ttyS2"}));
    // The order matters: probe, dial, hang up. The prefix "0" is joined to "555 12" without a
    // blank, which gives "0555 12".
    EXPECT_EQ(Written_to("/dev/ttyS2"), QStringList({"AT\r", "ATDT0555 12;\r", "ATH\r"}));
    ASSERT_EQ(wait.shown.size(), 1);
    EXPECT_TRUE(wait.shown[0].startsWith("Calling 0555 12, please wait...\r\n"));
    EXPECT_EQ(wait.closed, 1);
    EXPECT_EQ(answers.messages, QStringList({kPick_up})) << "the time ran out without an abort";
}

TEST_F(Autodialer, AnAbortHangsUpWithoutThePickUpMessage) {
    ports.add("/dev/ttyUSB0", Fake_modem_ports::Modem());
    // The third look aborts, well before the pick-up time ends; otherwise the pick-up message
    // would appear.
    wait.abort_after = 2;
    Autodial("123");
    EXPECT_EQ(Written_to("/dev/ttyUSB0").last(), "ATH\r");
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Autodialer, SilentAndMissingPortsEndTheSearchAsTheRulesSay) {
    struct Case {
        int silent;   // silent ports first
        int missing;  // then missing ones
        bool modem;   // then a modem
        QStringList messages;
        int opened;
    };
    // The position of the silent port decides the message. With four silent ports the search goes
    // on to the modem in fifth place; with five it stops there, so the modem in sixth place is
    // never opened and the message is the missing reply.
    const Case cases[] = {
        {4, 0, true, {kPick_up}, 5},   // found at port 5 behind four silent ones
        {5, 0, true, {kNo_reply}, 5},  // a silent fifth port ends the search
        {0, 0, false, {kNot_found}, 0},
        {2, 3, false, {kNot_found}, 2},  // silent ports below 5, then nothing up to port 10
    };
    for (const Case& c : cases) {
        // Fresh fakes for each case start the opened list and the messages from nothing.
        Fake_modem_ports p;
        Scripted_answerer told;
        // The names follow the search order, ttyS before ttyUSB before ttyACM, so silent ports
        // come first, missing ones next and the modem last.
        for (int i = 0; i < c.silent; ++i) p.add("/dev/ttyS" + QString::number(i), Fake_device{});
        for (int i = 0; i < c.missing; ++i) p.add("/dev/ttyUSB" + QString::number(i), {false, {}, false});
        if (c.modem) p.add("/dev/ttyACM0", Fake_modem_ports::Modem());
        Autodial("1");
        EXPECT_EQ(told.messages, c.messages) << c.silent << " silent, " << c.missing << " missing";
        EXPECT_EQ(p.opened.size(), c.opened);
    }
    // The loop's fakes are gone by now; the fixture's own are made current again.
    Set_modem_ports(&ports);
    Set_dialog_answerer(&answers);
}

TEST_F(Autodialer, ARefusalSilenceOrAVanishedDeviceIsReportedAndNothingHangs) {
    struct Case {
        Fake_device device;
        QString message;
        bool hang_up;
    };
    Fake_device refusing = Fake_modem_ports::Modem();
    refusing.replies["ATDT"] = "\r\nNO CARRIER\r\n";
    Fake_device mute_after_probe = Fake_modem_ports::Modem();
    // The probe is still answered, so this device passes as a modem and falls silent only at the
    // dial command.
    mute_after_probe.replies.remove("ATDT");
    Fake_device vanishing = Fake_modem_ports::Modem();
    vanishing.vanishes_on_dial = true;
    const Case cases[] = {
        {refusing, "The modem did not dial: NO CARRIER.", true},
        {mute_after_probe, kNo_reply, true},
        {vanishing, "The modem is no longer reachable: it was disconnected while dialling.", false},
    };
    for (const Case& c : cases) {
        Fake_modem_ports p;
        Scripted_answerer told;
        p.add("/dev/ttyS0", c.device);
        Autodial("42");
        EXPECT_EQ(told.messages, QStringList({c.message}));
        // Hanging up is expected after a refusal or silence, since the port is still there; a
        // vanished device must get no ATH. The probe is written in all three cases, so last() has
        // an entry to return.
        EXPECT_EQ(p.written.last() == "/dev/ttyS0: ATH\r", c.hang_up) << c.message.toStdString();
    }
    EXPECT_TRUE(wait.shown.isEmpty()) << "no please-wait window without the modem's OK";
    Set_modem_ports(&ports);
    Set_dialog_answerer(&answers);
}

TEST_F(Autodialer, ANumberWithModemCommandsIsRefusedBeforeAnyPortOpens) {
    ports.add("/dev/ttyS0", Fake_modem_ports::Modem());
    Autodial("555;&F&W");
    // The check comes before the search, so even a port with a working modem stays closed.
    EXPECT_TRUE(ports.opened.isEmpty());
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].startsWith("The number \"555;&F&W\" cannot be dialled"));
}

TEST_F(Autodialer, TheConfiguredPortIsTheOnlyOneTried) {
    ports.add("/dev/ttyS0", Fake_modem_ports::Modem());
    ports.add("/dev/ttyUSB3", Fake_modem_ports::Modem());
    // Without the setting the search would stop at ttyS0, which comes first and also has a modem.
    Scrivi_parametro_in_registro(kModem_port_key, "/dev/ttyUSB3");
    Autodial("7");
    EXPECT_EQ(ports.opened, QStringList({"/dev/ttyUSB3"}));
    Scrivi_parametro_in_registro(kModem_port_key, "");
}

TEST(Serial_devices, AreOrderedSerialThenUsbThenAcmByNumber) {
    // Numbers are compared as numbers: as plain text ttyS10 would come before ttyS2. A name of
    // another kind, such as rfcomm0, goes to the end.
    EXPECT_EQ(Order_serial_devices({"/dev/ttyACM0", "/dev/ttyS10", "/dev/ttyUSB1", "/dev/ttyS2", "/dev/ttyUSB0",
                                    "/dev/rfcomm0", "/dev/ttyS1"}),
              QStringList({"/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0",
                           "/dev/rfcomm0"}));
}

// A modem on a pseudo-terminal, answering from its own thread the way the behaviour says.
class Pty_modem {
public:
    enum class Behaviour { answers, no_carrier, silent, vanishes };
    // If no pseudo-terminal can be had, device_ stays empty and no thread starts, which the test
    // checks first. The slave end is closed here because the dialler opens it again by name.
    explicit Pty_modem(Behaviour b) : behaviour_(b) {
        int slave = -1;
        char name[256] = {};
        if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) return;
        device_ = QString::fromLocal8Bit(name);
        ::close(slave);
        thread_ = std::thread([this] { Run(); });
    }
    // The thread is joined before the descriptor is closed, so Run never polls a closed one. Its
    // poll waits at most 10 ms, which keeps the join short.
    ~Pty_modem() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (master_ >= 0) ::close(master_);
    }
    QString device() const { return device_; }
    // Called from the test's thread while Run may be appending, hence the lock and the copy.
    QByteArray received() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    void Run() {
        QByteArray line;
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            char buf[64];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            // While nobody holds the other end open a read can fail; the loop tries again until
            // the dialler arrives.
            if (n <= 0) continue;
            for (ssize_t i = 0; i < n; ++i) {
                // A read may bring part of a command or several, so bytes gather across reads
                // until a carriage return: "AT" and then "\rATDT555;\r" still give two commands.
                line += buf[i];
                if (buf[i] != '\r') continue;
                {
                    // The command is recorded before it is answered, so those met with silence or
                    // a vanished device count as received; the lock is released before the reply
                    // is written.
                    std::lock_guard<std::mutex> lock(mutex_);
                    received_ += line;
                }
                Answer(line);
                line.clear();
                // Answer sets master_ to -1 when the device vanishes, and nothing is left to read.
                if (master_ < 0) return;
            }
        }
    }
    void Answer(const QByteArray& command) {
        if (behaviour_ == Behaviour::silent) return;
        QByteArray reply;
        // The carriage return in the comparison keeps ATDT and ATH from passing as the bare probe;
        // ATH gets no reply.
        if (command.startsWith("AT\r")) reply = "\r\nOK\r\n";
        if (command.startsWith("ATD")) {
            if (behaviour_ == Behaviour::vanishes) {
                ::close(master_);
                master_ = -1;
                return;
            }
            reply = behaviour_ == Behaviour::no_carrier ? "\r\nNO CARRIER\r\n" : "\r\nOK\r\n";
        }
        if (!reply.isEmpty()) (void)::write(master_, reply.constData(), static_cast<size_t>(reply.size()));
    }

    Behaviour behaviour_;
    int master_ = -1;
    QString device_;
    QByteArray received_;
    mutable std::mutex mutex_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

TEST(Autodialer_on_a_pseudo_terminal, TalksToAModemThroughQtSerialPort) {
    Temp_program_env env;
    Dial_timing t;
    // A real port and a second thread need longer waits than the fakes.
    t.probe_ms = 1500;
    t.ack_ms = 1500;
    t.pick_up_ms = 50;
    Set_dial_timing(t);
    Set_dial_wait_window(nullptr);
    struct Case {
        Pty_modem::Behaviour behaviour;
        QString message;
        bool dialled;
    };
    const Case cases[] = {
        {Pty_modem::Behaviour::answers, kPick_up, true},
        {Pty_modem::Behaviour::no_carrier, "The modem did not dial: NO CARRIER.", true},
        {Pty_modem::Behaviour::silent, kNot_found, false},  // a silent first port, then no more
        {Pty_modem::Behaviour::vanishes, "", true},
    };
    for (const Case& c : cases) {
        Pty_modem modem(c.behaviour);
        ASSERT_FALSE(modem.device().isEmpty());
        Scripted_answerer told;
        // Naming the port keeps the search away from the real serial ports of the machine.
        Scrivi_parametro_in_registro(kModem_port_key, modem.device());
        const qint64 start = Elapsed_ms();
        Autodial("555");
        EXPECT_LT(Elapsed_ms() - start, 8000) << "nothing hangs";
        ASSERT_EQ(told.messages.size(), 1) << told.messages.join('|').toStdString();
        // For the vanishing device the wording is left open; exactly one message is still
        // required.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(told.messages[0], c.message);
        }
        // Gives the modem's thread time to take in the last bytes before they are compared.
        QThread::msleep(50);
        EXPECT_EQ(modem.received().contains("ATDT555;\r"), c.dialled) << modem.received().toStdString();
    }
    Set_dial_timing(Dial_timing{});
}

}  // namespace

/*
 * Drives a modem line through Qt's serial port and lists the machine's serial devices in a fixed
 * order. Callers reach it through the current port source, which creates ports that start closed.
 * After each write or read the port's error is checked, and a vanished device closes the port and
 * sets a flag that lasts until the next open.
 */
#include "platform/modem_port.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <algorithm>

namespace {

class Serial_modem_port : public Modem_port {
public:
    bool open(const QString& device, QString* why) override {
        port_.close();
        lost_ = false;
        port_.setPortName(device);
        if (!port_.open(QIODevice::ReadWrite)) {
            if (why) *why = port_.errorString();
            return false;
        }
        // A pseudo-terminal or an adapter may refuse line settings it does not have; the line still works.
        port_.setBaudRate(300);
        port_.setParity(QSerialPort::NoParity);
        port_.setDataBits(QSerialPort::Data8);
        port_.setStopBits(QSerialPort::OneStop);
        port_.setFlowControl(QSerialPort::NoFlowControl);
        // An error left by a refused setting would otherwise reach the next Check_lost, which
        // could close a working line.
        port_.clearError();
        return true;
    }
    void close() override { port_.close(); }
    bool is_open() const override { return port_.isOpen(); }
    bool write(const QByteArray& bytes) override {
        if (!port_.isOpen()) return false;
        // True means the port accepted every byte, not that they were sent within the 100 ms wait
        // below.
        const bool ok = port_.write(bytes) == bytes.size();
        port_.waitForBytesWritten(100);
        Check_lost();
        return ok;
    }
    QByteArray read(int timeout_ms) override {
        if (!port_.isOpen()) return {};
        if (port_.bytesAvailable() == 0) port_.waitForReadyRead(timeout_ms);
        // Taken before Check_lost, whose close would discard bytes that arrived just before the
        // device vanished.
        QByteArray bytes = port_.readAll();
        Check_lost();
        return bytes;
    }
    void clear_input() override {
        if (!port_.isOpen()) return;
        port_.readAll();
        port_.clear(QSerialPort::Input);
    }
    bool lost() const override { return lost_; }

private:
    void Check_lost() {
        const QSerialPort::SerialPortError e = port_.error();
        // Other errors, such as the timeout of a read that got nothing, leave the port open.
        if (e == QSerialPort::ResourceError || e == QSerialPort::DeviceNotFoundError ||
            e == QSerialPort::PermissionError) {
            lost_ = true;
            port_.close();
        }
    }
    QSerialPort port_;
    bool lost_ = false;
};

class Serial_modem_ports : public Modem_ports {
public:
    QStringList devices() const override {
        QStringList names;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) names << info.systemLocation();
        return Order_serial_devices(names);
    }
    std::unique_ptr<Modem_port> create() const override { return std::make_unique<Serial_modem_port>(); }
};

// Not owned; while null, Current_modem_ports falls back to the real ports.
Modem_ports* g_ports = nullptr;

int Group_of(const QString& name) {
    if (name.startsWith("ttyS")) return 0;
    if (name.startsWith("ttyUSB")) return 1;
    if (name.startsWith("ttyACM")) return 2;
    return 3;
}

}  // namespace

void Set_modem_ports(Modem_ports* ports) {
    g_ports = ports;
}

Modem_ports& Current_modem_ports() {
    static Serial_modem_ports real;
    return g_ports ? *g_ports : real;
}

QStringList Order_serial_devices(QStringList devices) {
    static const QRegularExpression trailing_number("(\\d+)$");
    // Comparing the number as a number puts ttyUSB2, keyed (1, "ttyUSB", 2), before ttyUSB10,
    // keyed (1, "ttyUSB", 10). A name without trailing digits gets -1 and precedes numbered ones
    // of the same stem.
    auto key = [](const QString& path) {
        const QString name = QFileInfo(path).fileName();
        const QRegularExpressionMatch m = trailing_number.match(name);
        const qlonglong number = m.hasMatch() ? m.captured(1).toLongLong() : -1;
        return std::make_tuple(Group_of(name), name.left(m.hasMatch() ? m.capturedStart(1) : name.size()), number,
                               name);
    };
    std::stable_sort(devices.begin(), devices.end(),
                     [&](const QString& a, const QString& b) { return key(a) < key(b); });
    // Keeps the first of equal paths, so the sorted order stands.
    devices.removeDuplicates();
    return devices;
}

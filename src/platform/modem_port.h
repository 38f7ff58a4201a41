#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

// A serial line to a modem, as the dialler uses it. The real one is Qt's serial port; tests install a fake or open
// a pseudo-terminal that answers like a modem.
class Modem_port {
public:
    virtual ~Modem_port() = default;
    // Opens the device at 300 baud, no parity, 8 data bits, 1 stop bit; false (with the reason) when it cannot.
    virtual bool open(const QString& device, QString* why) = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    virtual bool write(const QByteArray& bytes) = 0;
    // Waits at most timeout_ms for input and returns what has arrived (maybe nothing). A device that vanished
    // reports it through lost().
    virtual QByteArray read(int timeout_ms) = 0;
    // Discards input that waits unread.
    virtual void clear_input() = 0;
    virtual bool lost() const = 0;
};

class Modem_ports {
public:
    virtual ~Modem_ports() = default;
    // The serial devices of this computer in a stable order: serial ports, then USB and ACM devices, each group
    // sorted by number.
    virtual QStringList devices() const = 0;
    virtual std::unique_ptr<Modem_port> create() const = 0;
};

// Installs a port source (nullptr restores Qt's serial ports); the caller keeps ownership.
void Set_modem_ports(Modem_ports* ports);
Modem_ports& Current_modem_ports();

// Orders device paths as devices() gives them: "ttyS*", then "ttyUSB*", then "ttyACM*", then the rest, each group
// by the number at the end of the name.
QStringList Order_serial_devices(QStringList devices);

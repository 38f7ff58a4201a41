#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/modem_port.h"

// Serial devices that behave as told: missing (cannot be opened), silent, or a modem that answers its commands.
// Every command written is recorded with its device.
struct Fake_device {
    bool opens = true;
    // Replies by the beginning of a command ("AT\r" -> "\r\nOK\r\n"); a command with no reply gets silence.
    QMap<QByteArray, QByteArray> replies;
    bool vanishes_on_dial = false;  // the device disappears when it receives "ATD"
};

class Fake_modem_ports : public Modem_ports {
public:
    Fake_modem_ports() { Set_modem_ports(this); }
    ~Fake_modem_ports() override { Set_modem_ports(nullptr); }

    QStringList devices() const override { return names; }
    std::unique_ptr<Modem_port> create() const override {
        return std::make_unique<Port>(const_cast<Fake_modem_ports&>(*this));
    }

    static Fake_device Modem() {
        Fake_device d;
        d.replies["AT\r"] = "AT\r\r\nOK\r\n";
        d.replies["ATDT"] = "\r\nOK\r\n";
        return d;
    }
    void add(const QString& name, const Fake_device& device) {
        names << name;
        table[name] = device;
    }

    QStringList names;
    QMap<QString, Fake_device> table;
    QStringList written;  // "device: command" in order
    QStringList opened;   // devices in the order they were opened

private:
    class Port : public Modem_port {
    public:
        explicit Port(Fake_modem_ports& owner) : owner_(owner) {}
        bool open(const QString& device, QString* why) override {
            if (!owner_.table.contains(device) || !owner_.table[device].opens) return false;
            device_ = device;
            open_ = true;
            lost_ = false;
            pending_.clear();
            owner_.opened << device;
            return true;
        }
        void close() override { open_ = false; }
        bool is_open() const override { return open_; }
        bool write(const QByteArray& bytes) override {
            if (!open_) return false;
            owner_.written << device_ + ": " + QString::fromLatin1(bytes);
            const Fake_device& d = owner_.table[device_];
            if (bytes.startsWith("ATD") && d.vanishes_on_dial) {
                lost_ = true;
                open_ = false;
                return false;
            }
            for (auto it = d.replies.begin(); it != d.replies.end(); ++it) {
                if (bytes.startsWith(it.key())) pending_ += it.value();
            }
            return true;
        }
        QByteArray read(int) override {
            QByteArray b = pending_;
            pending_.clear();
            return b;
        }
        void clear_input() override { pending_.clear(); }
        bool lost() const override { return lost_; }

    private:
        Fake_modem_ports& owner_;
        QString device_;
        QByteArray pending_;
        bool open_ = false;
        bool lost_ = false;
    };
};

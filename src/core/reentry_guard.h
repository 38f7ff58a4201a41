#pragma once

#include <QObject>
#include <QPointer>

// Sets a flag for the guard's lifetime: the busy flag of a handler that a yield could run again inside itself, or
// a flag that tells other handlers what is under way. entered() tells whether the flag was set already (a call
// from inside a running one); the destructor clears only a flag that this guard set.
class Reentry_guard {
public:
    explicit Reentry_guard(bool& flag) : flag_(flag), entered_(flag) { flag = true; }
    // For a flag that lives in owner: when owner has been destroyed meanwhile (a window closed during a yield), the
    // flag went with it and is left alone.
    Reentry_guard(bool& flag, QObject* owner) : flag_(flag), entered_(flag), owned_(true), owner_(owner) {
        flag = true;
    }
    ~Reentry_guard() {
        if (!entered_ && (!owned_ || owner_)) flag_ = false;
    }
    Reentry_guard(const Reentry_guard&) = delete;
    Reentry_guard& operator=(const Reentry_guard&) = delete;

    bool entered() const { return entered_; }

private:
    bool& flag_;
    const bool entered_;
    const bool owned_ = false;
    QPointer<QObject> owner_;
};

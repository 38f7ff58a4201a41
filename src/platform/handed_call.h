#pragma once

#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define ORVANE_TSAN_ANNOTATE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVANE_TSAN_ANNOTATE 1
#endif
#endif
#ifdef ORVANE_TSAN_ANNOTATE
#include <sanitizer/tsan_interface.h>
#endif

// A call one thread hands to another through Qt: queued to an object of another thread (QMetaObject::invokeMethod)
// or given to a thread pool (QThreadPool::start). Qt passes it over under its own locks, which ThreadSanitizer cannot
// see in a Qt not built with it, and so it would take every capture the receiving thread reads for a race with its
// writing. The call tells it of the hand-over itself: where it is made (its captures written) it releases, and where
// it runs, or goes unrun, it acquires first. In any other build it is the bare call.
template <typename F>
class Handed_call {
public:
    explicit Handed_call(F f) : f_(std::move(f)) { Released(); }
    Handed_call(const Handed_call& other) : f_((other.Acquired(), other.f_)) { Released(); }
    Handed_call(Handed_call&& other) noexcept(std::is_nothrow_move_constructible_v<F>)
        : f_((other.Acquired(), std::move(other.f_))) {
        Released();
    }
    Handed_call& operator=(const Handed_call&) = delete;
    Handed_call& operator=(Handed_call&&) = delete;
    // Before the captures are destroyed, on whichever thread drops it.
    ~Handed_call() { Acquired(); }

    decltype(auto) operator()() {
        Acquired();
        return f_();
    }

private:
    void Released() const {
#ifdef ORVANE_TSAN_ANNOTATE
        __tsan_release(const_cast<Handed_call*>(this));
#endif
    }
    void Acquired() const {
#ifdef ORVANE_TSAN_ANNOTATE
        __tsan_acquire(const_cast<Handed_call*>(this));
#endif
    }

    F f_;
};

template <typename F>
Handed_call<std::decay_t<F>> Handed(F&& f) {
    return Handed_call<std::decay_t<F>>(std::forward<F>(f));
}

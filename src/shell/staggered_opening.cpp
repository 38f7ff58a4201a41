#include "shell/staggered_opening.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "core/common.h"
#include "core/long_work.h"
#include "core/reentry_guard.h"
#include "platform/clock.h"

namespace {
// The clock is looked at this often while a sequence waits, so that a clock moved on by a test is noticed soon.
constexpr int kPoll_ms = 100;

bool g_opening = false;  // an opening of any sequence runs now

// An opening waits while another runs, and while long work holds the program's connection that windows read through.
bool Must_wait() {
    return g_opening || Long_work_running();
}

class Sequence : public QObject {
public:
    Sequence(int remaining, int spacing_ms, std::function<bool()> open_one)
        : remaining_(remaining), spacing_ms_(spacing_ms), open_one_(std::move(open_one)) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }

    // Opens the first window now, unless it must wait: then it waits its turn like the others.
    void start() {
        if (Must_wait()) {
            last_ms_ = Elapsed_ms() - spacing_ms_;
            timer_.start(0);
            return;
        }
        open_next();
    }

    void cancel() {
        cancelled_ = true;
        timer_.stop();
        deleteLater();
    }
    bool pending() const { return !cancelled_; }

private:
    void tick() {
        if (cancelled_) return;
        if (Must_wait()) {
            timer_.start(kPoll_ms);
            return;
        }
        const qint64 left = spacing_ms_ - (Elapsed_ms() - last_ms_);
        if (left > 0) {
            timer_.start(static_cast<int>(std::min<qint64>(left, kPoll_ms)));
            return;
        }
        open_next();
    }

    void open_next() {
        bool go = false;
        {
            const Reentry_guard opening(g_opening);
            // Openings after the first run from a timer tick: a failure is reported and ends the sequence.
            try {
                go = open_one_();
            } catch (const std::exception& e) {
                Show_error(e);
            }
        }
        last_ms_ = Elapsed_ms();
        if (cancelled_) return;
        if (!go || --remaining_ <= 0) {
            cancel();
            return;
        }
        timer_.start(std::min(spacing_ms_, kPoll_ms));
    }

    int remaining_;
    int spacing_ms_;
    qint64 last_ms_ = 0;
    bool cancelled_ = false;
    std::function<bool()> open_one_;
    QTimer timer_;
};

std::vector<QPointer<Sequence>>& Sequences() {
    static std::vector<QPointer<Sequence>> sequences;
    return sequences;
}

void Forget_finished() {
    auto& all = Sequences();
    all.erase(std::remove_if(all.begin(), all.end(), [](const QPointer<Sequence>& s) { return !s || !s->pending(); }),
              all.end());
}
}  // namespace

void Open_staggered(int count, int spacing_ms, std::function<bool()> open_one) {
    if (count <= 0 || !open_one) return;
    Forget_finished();
    auto* sequence = new Sequence(count, std::max(0, spacing_ms), std::move(open_one));
    Sequences().push_back(sequence);
    sequence->start();
}

void Cancel_staggered_openings() {
    for (const QPointer<Sequence>& s : Sequences()) {
        if (s && s->pending()) s->cancel();
    }
    Sequences().clear();
}

bool Staggered_openings_pending() {
    Forget_finished();
    return !Sequences().empty();
}

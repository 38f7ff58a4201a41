// Slide steps over 24-megapixel JPEGs shown on a 1920 x 1080 screen, timed from the key to the frame that shows the
// new picture, against a bare Qt window doing the same; and a slide show built from a tree of 10,000 pictures against
// the tools a user would otherwise reach for, on the same files in the same run. The pictures and the tree are made
// by the benchmark itself.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QFutureWatcher>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPromise>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>
#include <functional>
#include <memory>

#include "bench_support.h"
#include "pictures/form_fs.h"
#include "pictures/picture_view.h"
#include "pictures/picture_windows.h"
#include "pictures/slide_table.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "shell/shell_state.h"
#include "viewer/viewer_lists.h"

namespace {

using bench::Folder;

constexpr int kShow_pictures = 4;
constexpr int kTree_pictures = 10000;

// A 6000 x 4000 photo-like picture: gradients under shapes and noise, so that it compresses as photos do.
QString Photo(int n) {
    const QString path = Folder().filePath(QStringLiteral("photos/photo%1.jpg").arg(n));
    if (QFile::exists(path)) return path;
    QDir().mkpath(Folder().filePath("photos"));
    QImage image(6000, 4000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 6000, 4000);
    sky.setColorAt(0, QColor(40 + 30 * n, 90, 160));
    sky.setColorAt(1, QColor(230, 190 - 20 * n, 120));
    p.fillRect(image.rect(), sky);
    QRandomGenerator random(n + 1);
    for (int i = 0; i < 400; ++i) {
        p.setBrush(QColor::fromRgb(random.generate() | 0xff000000));
        p.setPen(Qt::NoPen);
        p.drawEllipse(random.bounded(6000), random.bounded(4000), 50 + random.bounded(700), 50 + random.bounded(500));
    }
    p.end();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = static_cast<int>(random.bounded(24)) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + noise, 0, 255), std::clamp(qGreen(c) + noise, 0, 255),
                           std::clamp(qBlue(c) + noise, 0, 255));
        }
    }
    image.save(path, "JPEG", 90);
    return path;
}

QStringList Photos() {
    QStringList paths;
    for (int i = 0; i < kShow_pictures; ++i) paths << Photo(i);
    return paths;
}

// The resident memory now and at its peak since the peak was last reset, in bytes.
using bench::Status_kb;
void Reset_peak_memory() {
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// The longest single turn of the window's event loop during the steps and between them (the window's thread does
// nothing else meanwhile, so that is the longest it did not answer).
struct Event_loop_turns {
    qint64 longest_ns = 0;
    void turn() {
        QElapsedTimer t;
        t.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest_ns = std::max(longest_ns, t.nsecsElapsed());
    }
    // Turns until done() holds, at most a minute; false when it did not.
    bool until(const std::function<bool()>& done) {
        QElapsedTimer limit;
        limit.start();
        while (!done()) {
            if (limit.elapsed() > 60000) return false;
            turn();
            if (!done()) QThread::usleep(200);
        }
        return true;
    }
};

// The end of the paint that shows the new picture, timed from the key (start()).
class Paint_watch {
public:
    explicit Paint_watch(std::function<bool()> shown) : shown_(std::move(shown)) {}
    void start() {
        clock_.start();
        painted_ns_ = -1;
    }
    // Called at the end of every paint of the window's picture.
    void painted() {
        if (painted_ns_ < 0 && clock_.isValid() && shown_()) painted_ns_ = clock_.nsecsElapsed();
    }
    bool done() const { return painted_ns_ >= 0; }
    qint64 frame_ns() const { return painted_ns_; }

private:
    std::function<bool()> shown_;
    QElapsedTimer clock_;
    qint64 painted_ns_ = -1;
};

// What a step pair reports: the time from the key to the new picture painted, and the longest the window's thread
// did not answer during the steps and while the user looked at the pictures.
struct Step_times {
    qint64 frame_ns = 0;
    qint64 steps = 0;
    void report(benchmark::State& state, const Event_loop_turns& turns) const {
        state.counters["key_to_frame_ms"] = steps ? frame_ns / 1e6 / steps : 0;
        state.counters["longest_freeze_ms"] = turns.longest_ns / 1e6;
        state.SetItemsProcessed(steps);
    }
};

// Steps of a show over the 24-megapixel pictures on a 1920 x 1080 screen, each timed from the key (Page Down) to the
// end of the paint that shows the new picture. Argument 0: the user looks at each picture until the next one is
// decoded ahead; 1: the keys come back to back, so each step waits for its decoding.
void BM_slide_step_layer(benchmark::State& state) {
    const bool back_to_back = state.range(0) != 0;
    const QStringList photos = Photos();
    Reset_picture_state();
    GLB_mdiform_open = true;
    for (const QString& p : photos) g_slides.add(p, false);
    Set_show_running(true);
    QPointer<form_fs> w = New_full_screen_window();
    // The show ends here whatever happens, so that the next case does not find it running and ask whether to save it.
    const auto end_show = qScopeGuard([&w] {
        Set_show_running(false);
        if (w) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    Event_loop_turns turns;
    turns.until([&w] { return !w || !w->waiting_for_picture(); });
    if (!w || w->Picture1->size() != QSize(1620, 1080)) {
        state.SkipWithError("the show did not start at 1620 x 1080");
        return;
    }
    QString expected;
    Paint_watch watch([&] { return w && w->Picture1->path() == expected; });
    QObject::connect(w->Picture1, &Picture_view::painted, [&watch] { watch.painted(); });
    const qint64 rss_before = Status_kb("VmRSS:");
    Reset_peak_memory();
    turns.longest_ns = 0;
    Step_times times;
    for (auto _ : state) {
        for (int i = 0; i < kShow_pictures; ++i) {
            if (!back_to_back) turns.until([&w] { return !w || w->ahead().ready(); });
            expected = g_slides.path(g_slides.current() % g_slides.count() + 1);
            watch.start();
            QElapsedTimer key;
            key.start();
            w->Step_request(false);
            turns.longest_ns = std::max(turns.longest_ns, key.nsecsElapsed());
            if (!turns.until([&watch] { return watch.done(); })) {
                state.SkipWithError("the new picture was not painted");
                return;
            }
            times.frame_ns += watch.frame_ns();
            ++times.steps;
        }
    }
    // What the steps left to do after their frames (the setting of the last picture) counts as well.
    for (int i = 0; i < 5; ++i) turns.turn();
    times.report(state, turns);
    state.counters["peak_memory_growth_mb"] = (Status_kb("VmHWM:") - rss_before) / 1024.0;
    state.counters["one_decoded_picture_mb"] = 1620.0 * 1080 * 4 / (1 << 20);
}

// The bare twin: a plain window that paints a picture and decodes the next one ahead on a worker thread with Qt's
// image reader, scaled while decoding to the size shown, as a minimal viewer does; the same keys, timed the same way.
void BM_slide_step_bare(benchmark::State& state) {
    const bool back_to_back = state.range(0) != 0;
    const QStringList photos = Photos();
    struct Window : QWidget {
        QImage image;
        QString path;
        std::function<void()> painted;
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.drawImage(
                QRect((width() - image.width()) / 2, (height() - image.height()) / 2, image.width(), image.height()),
                image);
            p.end();
            if (painted) painted();
        }
    };
    Window window;
    window.setGeometry(0, 0, 1920, 1080);
    window.showFullScreen();
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    const auto decode_later = [&pool](const QString& path) {
        auto promise = std::make_shared<QPromise<QImage>>();
        promise->start();
        QFuture<QImage> future = promise->future();
        pool.start([promise, path] {
            QImageReader reader(path);
            reader.setAutoTransform(true);
            reader.setScaledSize(reader.size().scaled(1920, 1080, Qt::KeepAspectRatio));
            promise->addResult(reader.read());
            promise->finish();
        });
        return future;
    };
    int at = 0;
    QFuture<QImage> next = decode_later(photos[0]);
    QString expected;
    Paint_watch watch([&] { return window.path == expected; });
    window.painted = [&watch] { watch.painted(); };
    Event_loop_turns turns;
    QFutureWatcher<QImage> decoded;
    // The key: the next picture once it is decoded, then the one after it decoded ahead.
    const auto show = [&] {
        window.image = next.result();
        window.path = expected;
        window.update();
        at = (at + 1) % photos.size();
        next = decode_later(photos[at]);
    };
    QObject::connect(&decoded, &QFutureWatcherBase::finished, &window, show);
    const auto step = [&] {
        expected = photos[at];
        watch.start();
        if (next.isFinished()) {
            show();
        } else {
            decoded.setFuture(next);
        }
        return turns.until([&watch] { return watch.done(); });
    };
    if (!step()) {
        state.SkipWithError("the first picture was not painted");
        return;
    }
    turns.longest_ns = 0;
    Step_times times;
    for (auto _ : state) {
        for (int i = 0; i < kShow_pictures; ++i) {
            if (!back_to_back) turns.until([&next] { return next.isFinished(); });
            if (!step()) {
                state.SkipWithError("the new picture was not painted");
                return;
            }
            times.frame_ns += watch.frame_ns();
            ++times.steps;
        }
    }
    for (int i = 0; i < 5; ++i) turns.turn();
    times.report(state, turns);
}

// A tree of 10,000 pictures: 20 folders of 25 folders of 20 pictures, with a few other files among them.
QString Tree() {
    const QString root = Folder().filePath("tree");
    if (QDir(root).exists()) return root;
    int n = 0;
    for (int a = 0; a < 20; ++a) {
        for (int b = 0; b < 25; ++b) {
            const QString dir = QStringLiteral("%1/Album %2/Day %3").arg(root).arg(a).arg(b);
            QDir().mkpath(dir);
            for (int c = 0; c < 20; ++c) {
                QFile f(QStringLiteral("%1/IMG_%2.%3").arg(dir).arg(n++, 5, 10, QChar('0')).arg(c % 7 ? "jpg" : "JPG"));
                f.open(QIODevice::WriteOnly);
            }
            QFile notes(dir + "/notes.txt");
            notes.open(QIODevice::WriteOnly);
        }
    }
    return root;
}

// The build of a show with the subfolders: the walk, the file of its results read back, the sort by name and the
// list file written, with the please-wait box of each stage.
void BM_show_from_tree_layer(benchmark::State& state) {
    const QString root = Tree();
    for (auto _ : state) {
        if (!Build_slide_list(root, true) || g_slides.count() != kTree_pictures) {
            state.SkipWithError("the show was not built from the 10,000 pictures");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kTree_pictures);
}

// find listing the same pictures, sorted by sort into a file.
void BM_show_from_tree_bare(benchmark::State& state) {
    const QString root = Tree();
    const QString out = Folder().filePath("find-out.txt");
    for (auto _ : state) {
        QProcess sh;
        sh.start(
            "sh",
            {"-c", "find \"$1\" -type f \\( -iname '*.jpg' -o -iname '*.gif' -o -iname '*.bmp' \\) | sort > \"$2\"",
             "sh", root, out});
        if (!sh.waitForFinished(120000) || sh.exitCode() != 0) {
            state.SkipWithError("find | sort failed");
            break;
        }
    }
    QFile f(out);
    if (f.open(QIODevice::ReadOnly) && f.readAll().count('\n') != kTree_pictures)
        state.SkipWithError("find did not list the 10,000 pictures");
    state.SetItemsProcessed(state.iterations() * kTree_pictures);
}

BENCHMARK(BM_slide_step_layer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_slide_step_bare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_show_from_tree_layer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_show_from_tree_bare)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    bench::Use_offscreen_full_hd_screen();
    QApplication app(argc, argv);
    bench::Use_own_program_folder();
    if (!bench::Run_benchmarks(argc, argv)) return 1;
    return 0;
}

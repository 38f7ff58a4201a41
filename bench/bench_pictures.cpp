// Slide steps over 24-megapixel JPEGs shown on a 1920 x 1080 screen, and a slide show built from a tree of 10,000
// pictures, each against the tool a user would otherwise reach for, on the same files in the same run. The pictures
// and the tree are made by the benchmark itself.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>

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
qint64 Status_kb(const char* field) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ')[0].toLongLong();
    }
    return 0;
}
void Reset_peak_memory() {
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// Every step of a show over the 24-megapixel pictures on a 1920 x 1080 screen: the step a key asks for (which shows
// the picture decoded ahead) and the decoding ahead of the next one that follows it, so one picture is decoded at
// the size shown per step, as the peer does per file.
void BM_slide_step_layer(benchmark::State& state) {
    const QStringList photos = Photos();
    Reset_picture_state();
    GLB_mdiform_open = true;
    for (const QString& p : photos) g_slides.add(p, false);
    GLB_show_running = true;
    QPointer<form_fs> w = New_full_screen_window();
    // The show ends here whatever happens, so that the next case does not find it running and ask whether to save it.
    const auto end_show = qScopeGuard([&w] {
        GLB_show_running = false;
        if (w) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    QCoreApplication::processEvents();
    if (!w || w->Picture1->size() != QSize(1620, 1080)) {
        state.SkipWithError("the show did not start at 1620 x 1080");
        return;
    }
    const qint64 rss_before = Status_kb("VmRSS:");
    Reset_peak_memory();
    qint64 step_ns = 0, steps = 0;
    for (auto _ : state) {
        for (int i = 0; i < kShow_pictures; ++i) {
            QElapsedTimer t;
            t.start();
            w->Step_request(false);
            step_ns += t.nsecsElapsed();
            ++steps;
            QCoreApplication::processEvents();
        }
    }
    const qint64 peak = Status_kb("VmHWM:");
    state.counters["shown_after_key_ms"] = steps ? step_ns / 1e6 / steps : 0;
    state.counters["peak_memory_growth_mb"] = (peak - rss_before) / 1024.0;
    state.counters["one_decoded_picture_mb"] = 1620.0 * 1080 * 4 / (1 << 20);
    state.SetItemsProcessed(steps);
}

// vipsthumbnail decoding and shrinking the same pictures to fit 1920 x 1080, all of them in one run of the tool,
// written in its own uncompressed format so that no encoding is timed.
void BM_slide_step_bare(benchmark::State& state) {
    const QStringList photos = Photos();
    const QString out = Folder().filePath("vips-out");
    QDir().mkpath(out);
    QStringList args = {"--size", "1920x1080", "-o", out + "/%s.v"};
    args << photos;
    for (auto _ : state) {
        QProcess vips;
        vips.start("vipsthumbnail", args);
        if (!vips.waitForFinished(120000) || vips.exitStatus() != QProcess::NormalExit || vips.exitCode() != 0) {
            state.SkipWithError("vipsthumbnail failed (install libvips-tools: scripts/install-deps.sh --benchmarks)");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kShow_pictures);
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

BENCHMARK(BM_slide_step_layer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_slide_step_bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_show_from_tree_layer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_show_from_tree_bare)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    bench::Use_offscreen_full_hd_screen();
    QApplication app(argc, argv);
    bench::Use_own_program_folder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Saving the crop of a 24-megapixel picture as a JPEG at qualities 80 and 95, against libjpeg encoding the same rows
// at the same quality and writing them as safely, in the same run; and the framed window's zoom step on a 24-megapixel
// picture. The pictures are made here.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QRandomGenerator>

#include "bench_support.h"
#include "pictures/dib_section.h"
#include "pictures/form_nf.h"
#include "pictures/jpeg_writer.h"
#include "pictures/picture_windows.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "shell/shell_state.h"

// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace {

using bench::Folder;

constexpr int kWidth = 6000, kHeight = 4000;

// A photo-like 6000 x 4000 picture: smooth light across it with fine grain, as a camera gives.
const QImage& Photo() {
    static const QImage image = [] {
        QImage im(kWidth, kHeight, QImage::Format_RGB32);
        QRandomGenerator random(42);
        for (int y = 0; y < kHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(im.scanLine(y));
            for (int x = 0; x < kWidth; ++x) {
                const int grain = static_cast<int>(random.bounded(20)) - 10;
                const int r = 60 + 150 * x / kWidth + grain, g = 170 - 100 * y / kHeight + grain,
                          b = 90 + ((x / 300 + y / 200) % 2) * 60 + grain;
                line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
            }
        }
        return im;
    }();
    return image;
}

// The crop as the window saves it: the memory bitmap of the whole 24-megapixel picture.
const cDIBSection& Crop() {
    static const cDIBSection dib = [] {
        cDIBSection d;
        d.CreateFromPicture(Photo());
        return d;
    }();
    return dib;
}

// libjpeg itself on the same rows as the window's save, at the same quality, written as it encodes to a new file
// beside the target, which is synced, renamed over it and the folder synced, as the save does (the user waits for
// the picture on disk; a crash must leave the old file whole). False when a step fails.
bool Save_with_libjpeg(const QImage& rgb, int quality, const QString& file) {
    const QByteArray target = QFile::encodeName(file), temporary = target + ".new";
    FILE* out = std::fopen(temporary.constData(), "wb");
    if (!out) return false;
    std::setvbuf(out, nullptr, _IOFBF, 1 << 20);
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = static_cast<JDIMENSION>(rgb.width());
    c.image_height = static_cast<JDIMENSION>(rgb.height());
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uchar*>(rgb.constScanLine(static_cast<int>(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    bool ok = std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
    ok = std::fclose(out) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
    const int folder = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ok = ::fsync(folder) == 0 && ok;
        ::close(folder);
    }
    return ok;
}

void BM_save_crop_layer(benchmark::State& state) {
    const int quality = static_cast<int>(state.range(0));
    const cDIBSection& dib = Crop();
    const QString out = Folder().filePath(QStringLiteral("layer-%1.jpg").arg(quality));
    for (auto _ : state) {
        try {
            Save_dib_as_jpeg(dib, out, quality);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    state.counters["file_mb"] = QFileInfo(out).size() / 1e6;
    state.SetItemsProcessed(state.iterations());
}

void BM_save_crop_bare(benchmark::State& state) {
    const int quality = static_cast<int>(state.range(0));
    const QImage& rgb = Crop().hdc();
    const QString out = Folder().filePath(QStringLiteral("bare-%1.jpg").arg(quality));
    for (auto _ : state) {
        if (!Save_with_libjpeg(rgb, quality, out)) {
            state.SkipWithError("the JPEG was not written");
            break;
        }
    }
    state.counters["file_mb"] = QFileInfo(out).size() / 1e6;
    state.SetItemsProcessed(state.iterations());
}

// One zoom step of a framed window on a 24-megapixel picture: the window grows or shrinks by a twentieth, the
// picture is fitted again and drawn.
void BM_zoom_step(benchmark::State& state) {
    const QString path = Folder().filePath("zoom.jpg");
    if (!QFile::exists(path)) Photo().save(path, "JPEG", 90);
    Reset_picture_state();
    GLB_mdiform_open = true;
    Load_viewer_settings();
    Open_picture_in_window(path, false);
    QPointer<form_nf> w = Framed_window(GLB_framed_count);
    if (!w) {
        state.SkipWithError("the picture did not open");
        return;
    }
    QCoreApplication::processEvents();
    bool in = false;
    qint64 worst_ns = 0;
    for (auto _ : state) {
        in = !in;
        QElapsedTimer t;
        t.start();
        if (in)
            w->Zoom_in();
        else
            w->Zoom_out();
        w->repaint();
        worst_ns = std::max(worst_ns, t.nsecsElapsed());
        state.PauseTiming();
        // The sharper decoding a larger size asks for runs after the step, while the user looks.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["worst_step_ms"] = worst_ns / 1e6;
    if (w) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

BENCHMARK(BM_save_crop_layer)->Arg(80)->Arg(95)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_save_crop_bare)->Arg(80)->Arg(95)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_zoom_step)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    bench::Use_offscreen_full_hd_screen();
    QApplication app(argc, argv);
    bench::Use_own_program_folder();
    if (!bench::Run_benchmarks(argc, argv)) return 1;
    return 0;
}

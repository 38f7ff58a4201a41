// Thumbnail sheets of 12-megapixel JPEGs (one sheet of 28, and a folder of 500 through its whole set of sheets)
// against libjpeg making thumbnails of the same files at the same sizes the same way with as many threads, and the
// picture search over a tree of 100,000 files against find with the same filter, in the same run. The pictures and the
// tree are made here.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <vector>

#include "bench_support.h"
#include "pictures/picture_windows.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "shell/shell_state.h"
#include "shell/viewer_services.h"
#include "shell/window_slots.h"
#include "viewer/f_provini.h"
#include "viewer/picture_search.h"
#include "viewer/sheet_layout.h"
#include "viewer/thumbnail_decoding.h"
#include "viewer/thumbnail_lists.h"
#include "viewer/viewer_commands.h"
#include "viewer/viewer_lists.h"

// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace {

using bench::Folder;

constexpr int kSheet_pictures = 28;
constexpr int kFolder_pictures = 500;
constexpr int kTree_folders = 1000;
constexpr int kTree_files_per_folder = 100;

// A 4000 x 3000 photo-like picture: a gradient under shapes and noise, so that it compresses as photos do.
QString Photo(const QString& folder, int n) {
    const QString path = Folder().filePath(QStringLiteral("%1/photo%2.jpg").arg(folder).arg(n, 3, 10, QChar('0')));
    if (QFile::exists(path)) return path;
    QDir().mkpath(Folder().filePath(folder));
    static QImage base;
    if (base.isNull()) {
        base = QImage(4000, 3000, QImage::Format_RGB32);
        QPainter p(&base);
        QLinearGradient sky(0, 0, 4000, 3000);
        sky.setColorAt(0, QColor(40, 90, 160));
        sky.setColorAt(1, QColor(230, 170, 120));
        p.fillRect(base.rect(), sky);
        QRandomGenerator random(1);
        for (int i = 0; i < 300; ++i) {
            p.setBrush(QColor::fromRgb(random.generate() | 0xff000000));
            p.setPen(Qt::NoPen);
            p.drawEllipse(random.bounded(4000), random.bounded(3000), 40 + random.bounded(500),
                          40 + random.bounded(400));
        }
        p.end();
        for (int y = 0; y < base.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(base.scanLine(y));
            for (int x = 0; x < base.width(); ++x) {
                const int noise = static_cast<int>(random.bounded(24)) - 12;
                const QRgb c = line[x];
                line[x] = qRgb(std::clamp(qRed(c) + noise, 0, 255), std::clamp(qGreen(c) + noise, 0, 255),
                               std::clamp(qBlue(c) + noise, 0, 255));
            }
        }
    }
    // Each picture differs a little, so no two files are the same.
    QImage image = base;
    QPainter p(&image);
    p.fillRect(QRect(n * 7 % 3900, n * 13 % 2900, 100, 100), QColor::fromHsv(n * 37 % 360, 200, 200));
    p.end();
    image.save(path, "JPEG", 90);
    return path;
}

QStringList Photos(const QString& folder, int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i) paths << Photo(folder, i);
    return paths;
}

// Opens the sheet on the list file and waits until every cell is drawn.
bool Draw_sheet(const QString& list) {
    Set_thumbnail_list(list);
    Reload_thumbnails_window();
    auto* sheet = Single_window_as<f_provini>(Single_kind::thumbnails);
    if (!sheet) return false;
    // The event loop sleeps until there is something to do, as the program's own does.
    while (sheet->drawing()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return sheet->last_drawn() == static_cast<int>(sheet->cells().size()) - 1;
}

void Close_sheet() {
    Begin_viewer_reload();
    Unload_single_window(Single_kind::thumbnails);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    End_viewer_reload();
}

// The side of a cell in twips and where a picture of that size lies in it: what both sides decode the pictures to.
QSize Thumbnail_size(QSize natural) {
    const double side = Sheet_layout::For_screen(Sheet_screen_width_twips(), 7).cell_size;
    const QRectF place = Fit_in_cell(QRectF(0, 0, side, side), natural);
    return {static_cast<int>(std::lround(place.width() / 15)), static_cast<int>(std::lround(place.height() / 15))};
}

// libjpeg itself: the file read, decoded at the smallest of 1/1 .. 1/8 that is not below the thumbnail's size, and
// scaled smoothly to it. Null when the file is not a JPEG libjpeg reads.
QImage Thumbnail_with_libjpeg(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    jpeg_decompress_struct d{};
    jpeg_error_mgr errors{};
    d.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&d);
        return {};
    }
    const QSize target = Thumbnail_size(QSize(static_cast<int>(d.image_width), static_cast<int>(d.image_height)));
    unsigned denominator = 1;
    while (denominator < 8 && d.image_width / (denominator * 2) >= static_cast<unsigned>(target.width()) &&
           d.image_height / (denominator * 2) >= static_cast<unsigned>(target.height()))
        denominator *= 2;
    d.scale_num = 1;
    d.scale_denom = denominator;
    d.out_color_space = JCS_EXT_BGRX;  // a QImage RGB32 row on a little-endian machine
    jpeg_start_decompress(&d);
    QImage image(static_cast<int>(d.output_width), static_cast<int>(d.output_height), QImage::Format_RGB32);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(d.output_scanline));
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The thumbnails of the pictures at their cells' sizes, made with as many threads as the sheet decodes with (one
// per processor core). False, after saying so, when one was not made.
bool Thumbnails_with_libjpeg(const QStringList& photos, benchmark::State& state) {
    std::vector<QImage> thumbnails(static_cast<size_t>(photos.size()));
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    for (int i = 0; i < photos.size(); ++i)
        pool.start([&, i] { thumbnails[static_cast<size_t>(i)] = Thumbnail_with_libjpeg(photos[i]); });
    pool.waitForDone();
    const bool ok = std::none_of(thumbnails.begin(), thumbnails.end(), [](const QImage& t) { return t.isNull(); });
    if (!ok) state.SkipWithError("a thumbnail was not made");
    return ok;
}

// One sheet of 28 cells, each picture decoded at its cell's size and painted as the sheet fills.
void BM_thumbnail_sheet_layer(benchmark::State& state) {
    Create_tmp_dir();
    GLB_thumbnail_paths = Photos("sheet", kSheet_pictures);
    Write_thumbnail_files("_bench_");
    const QString list = Thumbnail_file_path(Tmp_dir(), "_bench_", 1);
    double freeze_ms = 0;
    for (auto _ : state) {
        bench::Freeze_watch watch;
        if (!Draw_sheet(list)) {
            state.SkipWithError("the sheet did not draw its 28 cells");
            break;
        }
        Close_sheet();
        freeze_ms = std::max(freeze_ms, watch.longest_ms());
    }
    state.SetItemsProcessed(state.iterations() * kSheet_pictures);
    state.counters["longest_freeze_ms"] = freeze_ms;
    // The sheet closed while its pictures are being decoded, once its first cell is drawn.
    Set_thumbnail_list(list);
    Reload_thumbnails_window();
    if (auto* sheet = Single_window_as<f_provini>(Single_kind::thumbnails)) {
        while (sheet->drawing() && sheet->last_drawn() < 1)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QElapsedTimer closing;
        closing.start();
        Close_sheet();
        state.counters["close_while_decoding_ms"] = static_cast<double>(closing.nsecsElapsed()) / 1e6;
    }
}

void BM_thumbnail_sheet_bare(benchmark::State& state) {
    const QStringList photos = Photos("sheet", kSheet_pictures);
    for (auto _ : state) {
        if (!Thumbnails_with_libjpeg(photos, state)) break;
    }
    state.SetItemsProcessed(state.iterations() * kSheet_pictures);
    // Both sides make the same picture: the mean difference of a channel (of 255) from the sheet's own decoding.
    const QImage bare = Thumbnail_with_libjpeg(photos[0]);
    const double side = Sheet_layout::For_screen(Sheet_screen_width_twips(), 7).cell_size;
    const QImage sheet =
        Decode_thumbnail(photos[0], QRectF(0, 0, side, side)).image.convertToFormat(QImage::Format_RGB32);
    if (bare.size() != sheet.size()) {
        state.SkipWithError("the thumbnails differ in size");
        return;
    }
    double difference = 0;
    for (int y = 0; y < bare.height(); ++y)
        for (int x = 0; x < bare.width(); ++x) {
            const QRgb a = bare.pixel(x, y), b = sheet.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    state.counters["differs_from_sheet"] = difference / (3.0 * bare.width() * bare.height());
}

// A folder of 500 pictures: collected, ordered, written as its set of lists, and every sheet of the set drawn.
void BM_thumbnail_folder_layer(benchmark::State& state) {
    Photos("folder", kFolder_pictures);
    const QString folder = Folder().filePath("folder");
    double freeze_ms = 0;
    for (auto _ : state) {
        bench::Freeze_watch watch;
        if (!Collect_folder_pictures(folder)) {
            state.SkipWithError("the folder's lists were not written");
            break;
        }
        const Thumbnail_set_place set = Thumbnail_place(Thumbnail_file_path(Tmp_dir(), "_thumbnails_", 1));
        for (int n = 1; n <= set.size; ++n) {
            if (!Draw_sheet(Thumbnail_file_path(Tmp_dir(), "_thumbnails_", n))) state.SkipWithError("a sheet failed");
        }
        Close_sheet();
        freeze_ms = std::max(freeze_ms, watch.longest_ms());
    }
    state.SetItemsProcessed(state.iterations() * kFolder_pictures);
    state.counters["longest_freeze_ms"] = freeze_ms;
}

// The same pictures sheet after sheet, as many to a sheet as the program puts on one: a sheet is drawn when it is
// asked for, so its pictures are decoded together and the next sheet's only once it is asked for.
void BM_thumbnail_folder_bare(benchmark::State& state) {
    Photos("folder", kFolder_pictures);
    const QString folder = Folder().filePath("folder");
    Set_thumbnail_grid();
    const int per_sheet = GLB_thumbnails_per_file;
    state.counters["per_sheet"] = per_sheet;
    for (auto _ : state) {
        QStringList photos;
        for (const QString& name : QDir(folder).entryList({"*.jpg"}, QDir::Files, QDir::Name))
            photos << folder + "/" + name;
        bool ok = true;
        for (qsizetype first = 0; ok && first < photos.size(); first += per_sheet)
            ok = Thumbnails_with_libjpeg(photos.mid(first, per_sheet), state);
        if (!ok) break;
    }
    state.SetItemsProcessed(state.iterations() * kFolder_pictures);
}

// 100,000 files: 100 albums of 10 days of 100 files, every fifth one not a picture.
QString Tree() {
    const QString root = Folder().filePath("tree");
    if (QDir(root).exists()) return root;
    int n = 0;
    for (int a = 0; a < kTree_folders / 10; ++a) {
        for (int b = 0; b < 10; ++b) {
            const QString dir = QStringLiteral("%1/Album %2/Day %3").arg(root).arg(a).arg(b);
            QDir().mkpath(dir);
            for (int c = 0; c < kTree_files_per_folder; ++c) {
                QFile f(QStringLiteral("%1/IMG_%2.%3").arg(dir).arg(n++, 6, 10, QChar('0')).arg(c % 5 ? "jpg" : "txt"));
                f.open(QIODevice::WriteOnly);
            }
        }
    }
    return root;
}

// The search for "album 1" and "img_0" (both), every entry of the tree handled in the panel's steps.
void BM_picture_search_layer(benchmark::State& state) {
    const QString root = Tree();
    qint64 found = 0;
    for (auto _ : state) {
        Picture_search search(root, {{"album 1", "img_0", ""}, true});
        while (search.step(512)) benchmark::DoNotOptimize(search.take_found());
        found = search.found();
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations() * kTree_folders * kTree_files_per_folder);
}

// find with the same filter: the pictures whose path holds both strings, case ignored.
void BM_picture_search_bare(benchmark::State& state) {
    const QString root = Tree();
    for (auto _ : state) {
        QProcess sh;
        sh.start("sh", {"-c",
                        "find \"$1\" -type f \\( -iname '*.jpg' -o -iname '*.gif' -o -iname '*.bmp' \\) "
                        "-ipath '*album 1*' -ipath '*img_0*' > /dev/null",
                        "sh", root});
        if (!sh.waitForFinished(120000) || sh.exitCode() != 0) {
            state.SkipWithError("find failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kTree_folders * kTree_files_per_folder);
}

BENCHMARK(BM_thumbnail_sheet_layer)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_thumbnail_sheet_bare)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_thumbnail_folder_layer)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_thumbnail_folder_bare)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_picture_search_layer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_picture_search_bare)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    bench::Use_offscreen_full_hd_screen();
    QApplication app(argc, argv);
    bench::Use_own_program_folder();
    GLB_mdiform_open = true;  // no sheet closing ends the benchmark
    Register_picture_windows();
    Register_viewer_windows();
    if (!bench::Run_benchmarks(argc, argv)) return 1;
    return 0;
}

// The file search over a generated tree of 100,000 entries (or ORVANE_BENCH_FILES), as the user waits for it: from
// the search's start in the file search window until its list of what was found is painted, reporting the longest
// moment its event loop did not answer (longest_gap_ms). Beside it the bare twin does the same work in the same
// process with the C library and plain Qt: the same breadth-first walk (hidden entries pruned, names matched without
// regard to letter case, a folder on its whole path as the window matches it), the paths found sorted as the list
// shows them, shown in a plain list view of a window of the same size, painted. The walk alone, without a window, is
// timed too.
//
// Both sides warm up first: the first search of a process pays for growing its heap and for the file system's
// caches, and without the warm-up whichever side happened to run first would be charged for it.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "items/f_file_search.h"
#include "items/file_search_walk.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "shell/window_slots.h"

namespace {

const QString kSearch_text = QStringLiteral("x17");

// What is waiting to be painted painted now, as the platform would at its next frame.
void Paint_pending() {
    QCoreApplication::processEvents();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        QEvent paint(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(top, &paint);
    }
}

int Entry_count() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ORVANE_BENCH_FILES", &ok);
    return ok && n > 0 ? n : 100000;
}

// 100 folders of 10 subfolders each, the files spread over the subfolders; every 50th entry hidden.
const QString& Tree() {
    static QString root;
    if (!root.isEmpty()) return root;
    root = bench::Folder().filePath("tree");
    const int total = Entry_count();
    const int folders = 100, subfolders = 10;
    const int files = total - folders - folders * subfolders;
    int made = 0;
    for (int f = 0; f < folders; ++f) {
        for (int s = 0; s < subfolders; ++s) {
            const QString dir = QStringLiteral("%1/Dir%2/sub%3").arg(root).arg(f).arg(s);
            QDir().mkpath(dir);
            const int here = files / (folders * subfolders) + (f * subfolders + s < files % (folders * subfolders));
            for (int i = 0; i < here; ++i, ++made) {
                const QString name =
                    (made % 50 == 0 ? QStringLiteral(".h%1") : QStringLiteral("File_X%1.txt")).arg(made);
                QFile file(dir + "/" + name);
                file.open(QIODevice::WriteOnly);
            }
        }
    }
    // On the disk before any walk: otherwise the first side to run walks while the kernel writes the new entries out.
    ::sync();
    return root;
}

void BM_file_walk_layer(benchmark::State& state) {
    const QByteArray root = QFile::encodeName(Tree());
    qint64 found = 0, examined = 0;
    for (auto _ : state) {
        File_search_walk walk;
        walk.start(root, {kSearch_text, false});
        found = 0;
        for (bool more = true; more;) {
            more = walk.step(8);
            found += qint64(walk.take_hits().size());
        }
        examined = walk.entries_examined();
    }
    state.counters["found"] = double(found);
    state.counters["entries"] = double(examined);
}

void BM_file_search_bare(benchmark::State& state) {
    const QByteArray root = QFile::encodeName(Tree());
    const QString text = state.range(0) ? QString() : kSearch_text;
    QWidget window;
    window.resize(800, 600);
    auto* layout = new QVBoxLayout(&window);
    auto* list = new QListView(&window);
    auto* model = new QStringListModel(list);
    // A list of many rows of one line each, as the window's list is.
    list->setUniformItemSizes(true);
    list->setModel(model);
    layout->addWidget(list);
    window.show();
    QCoreApplication::processEvents();
    qint64 found = 0;
    for (auto _ : state) {
        QStringList shown;
        std::deque<QByteArray> folders{root};
        std::set<std::pair<dev_t, ino_t>> visited;
        const auto matches = [&](const QByteArray& name) {
            return text.isEmpty() || QString::fromUtf8(name).contains(text, Qt::CaseInsensitive);
        };
        while (!folders.empty()) {
            const QByteArray folder = std::move(folders.front());
            folders.pop_front();
            DIR* dir = opendir(folder.constData());
            if (!dir) continue;
            struct stat st {};
            // A folder reached again through a link is not listed twice.
            if (fstat(dirfd(dir), &st) == 0 && !visited.emplace(st.st_dev, st.st_ino).second) {
                closedir(dir);
                continue;
            }
            if (matches(folder)) shown << QFile::decodeName(folder) + '/';
            while (const dirent* entry = readdir(dir)) {
                const char* name = entry->d_name;
                if (name[0] == '.') continue;
                QByteArray path = folder + '/' + name;
                bool is_folder = entry->d_type == DT_DIR;
                if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)
                    is_folder = stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
                if (is_folder) {
                    folders.push_back(std::move(path));
                } else if (matches(QByteArray::fromRawData(name, qsizetype(strlen(name))))) {
                    shown << QFile::decodeName(path);
                }
            }
            closedir(dir);
        }
        // Sorted without regard to letter case, each path folded once and each pair of paths compared once.
        std::vector<std::pair<QString, qsizetype>> keys;
        keys.reserve(size_t(shown.size()));
        for (qsizetype i = 0; i < shown.size(); ++i) keys.emplace_back(shown[i].toCaseFolded(), i);
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
            const int c = a.first.compare(b.first);
            return c != 0 ? c < 0 : a.second < b.second;
        });
        QStringList sorted;
        sorted.reserve(shown.size());
        for (const auto& key : keys) sorted << shown[key.second];
        found = sorted.size();
        model->setStringList(sorted);
        Paint_pending();
    }
    state.counters["found"] = double(found);
}

// The walk as the window runs it: steps from the event loop, the list filled and the progress shown, while a timer
// that would run every millisecond measures the longest gap.
void BM_file_search_window(benchmark::State& state) {
    Tree();
    GLB_file_search_open = true;
    double longest_ms = 0;
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f_file_search w;
        w.resize(800, 600);
        w.t_init_dir_for_search->setText(Tree());
        w.t_search_string_1->setText(state.range(0) ? QString() : kSearch_text);
        w.show();
        QCoreApplication::processEvents();
        Paint_pending();
        state.ResumeTiming();
        QElapsedTimer since;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, since.nsecsElapsed());
            since.restart();
        });
        tick.start();
        since.start();
        w.search_file();
        while (w.Searching()) bench::Wait_for_events(5);
        // Until the list of what was found is on screen.
        Paint_pending();
        longest = std::max(longest, since.nsecsElapsed());
        longest_ms = std::max(longest_ms, double(longest) / 1e6);
        found = w.Result_count();
    }
    state.counters["longest_gap_ms"] = longest_ms;
    state.counters["found"] = found;
}

BENCHMARK(BM_file_walk_layer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_file_search_bare)->ArgName("everything")->Arg(0)->Arg(1)->MinWarmUpTime(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_file_search_window)
    ->ArgName("everything")
    ->Arg(0)
    ->Arg(1)
    ->MinWarmUpTime(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::Use_offscreen_platform();
    QApplication app(argc, argv);
    bench::Use_own_program_folder();
    if (!bench::Run_benchmarks(argc, argv)) return 1;
    return 0;
}

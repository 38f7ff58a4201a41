// Opening, showing and closing the item editor on an item of 1 MB without a line break, in a plain and in an
// encrypted database; the bare case is a lone text box given the same pieces the editor's box holds (it cuts a long
// line into pieces that it lays out one by one), the least any editor must pay.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>

#include "bench_support.h"
#include "core/database.h"
#include "items/f_edit.h"
#include "platform/db_engine.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "shell/mdiform.h"
#include "shell/window_manager.h"

namespace {

using bench::Folder;

constexpr int kContent_size = 1 << 20;

QString Long_content() {
    QString text;
    text.reserve(kContent_size);
    // Words and blanks, so that wrapping has places to break, but no line break anywhere.
    while (text.size() < kContent_size) text += QStringLiteral("lorem ipsum dolor sit amet ");
    text.truncate(kContent_size);
    return text;
}

// The shared connection on a new database holding the one long item; its number.
qint64 Open_database(const QString& name, const QString& password) {
    GLB_recordset.reset();
    GLB_database.reset();
    const QString path = Folder().filePath(name);
    if (!QFileInfo::exists(path)) {
        Db_engine::CreateDatabase(path, password);
        auto db = Db_engine::OpenDatabase(path, true, false, password);
        db->Execute("insert into repos (collection, cat, item_title, item_content) values (?, ?, ?, ?)",
                    {"Books", "Long", "One megabyte", Long_content()});
    }
    Register_item_windows();
    GLB_database = Db_engine::OpenDatabase(path, false, false, password);
    GLB_db_path = path;
    GLB_db_is_open = true;
    return GLB_database->OpenRecordset("select item_nr from repos")->Field("item_nr").toLongLong();
}

void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Open_and_close_editor(benchmark::State& state, const QString& name, const QString& password) {
    const qint64 nr = Open_database(name, password);
    // Inside the main window as the user sees it, so that showing places, sizes and paints the editor.
    MDIForm1* main = Load_mdiform();
    main->resize(1024, 768);
    main->show();
    Settle();
    for (auto _ : state) {
        QPointer<f_edit> w = Open_edit_window(nr, false);
        if (!w || w->t_testo->document()->characterCount() < kContent_size) {
            state.SkipWithError("the editor did not open with the whole content");
            break;
        }
        // Shown and painted, as the user sees it.
        Settle();
        Close_view(w);
        Settle();
        if (w) {
            state.SkipWithError("the editor did not close");
            break;
        }
    }
}

void BM_edit_1mb_layer(benchmark::State& state) {
    Open_and_close_editor(state, "plain.mdb", QString());
}

void BM_edit_1mb_encrypted_layer(benchmark::State& state) {
    Open_and_close_editor(state, "encrypted.mdb", QStringLiteral("secret"));
}

void BM_edit_1mb_bare(benchmark::State& state) {
    QString text;
    {
        const qint64 nr = Open_database("plain.mdb", QString());
        Load_mdiform()->show();
        Settle();
        QPointer<f_edit> w = Open_edit_window(nr, false);
        if (!w) {
            state.SkipWithError("the editor did not open");
            return;
        }
        text = w->t_testo->toPlainText();
        Close_view(w);
        Settle();
    }
    for (auto _ : state) {
        auto* box = new QPlainTextEdit;
        box->resize(800, 600);
        box->setPlainText(text);
        box->show();
        Settle();
        box->close();
        delete box;
        Settle();
    }
}

BENCHMARK(BM_edit_1mb_layer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_edit_1mb_encrypted_layer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_edit_1mb_bare)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Set_program_folder(Folder().path());
    Set_settings_file(Folder().filePath("settings/orvane.ini"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Close_all_windows();
    Settle();
    GLB_recordset.reset();
    GLB_database.reset();
    return 0;
}

// The item editor. On the realistic database of 100,000 items, plain and encrypted: an editor opened on an item,
// shown and painted, its content changed and saved and the window closed, beside the bare engine reading the same
// row and writing the same change, and beside the floor any editor pays: the same row read into a line edit and a
// plain text box of a plain window of the editor's size, shown and painted, typed into and written back. On an item of
// 1 MB without a line break: opening, showing, scrolling to the end and typing there, saving and closing, beside the
// bare engine reading and writing the same row around a lone text box given the same text and the same keystroke, the
// least any editor must pay.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QWidget>

#include "bench_support.h"
#include "core/database.h"
#include "items/f_edit.h"
#include "items/items_registration.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "shell/mdiform.h"
#include "shell/window_manager.h"

namespace {

using bench::Flavour_of;
using bench::Folder;
using bench::Use_database;
using bench::Working_file;
using realistic::Flavour;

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
    Drop_recordset();
    Set_database(nullptr);
    const QString path = Folder().filePath(name);
    if (!QFileInfo::exists(path)) {
        Db_engine::CreateDatabase(path, password);
        auto db = Db_engine::OpenDatabase(path, true, false, password);
        db->Execute("insert into repos (collection, cat, item_title, item_content) values (?, ?, ?, ?)",
                    {"Books", "Long", "One megabyte", Long_content()});
    }
    Register_item_windows();
    Set_database(Db_engine::OpenDatabase(path, false, false, password));
    Set_db_path(path);
    Set_db_is_open(true);
    return GLB_database->OpenRecordset("select item_nr from repos")->Field("item_nr").toLongLong();
}

void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Settled, and what is waiting to be painted painted now: the platform paints at its own pace (a frame of the screen
// later), which a single turn of the event loop need not reach, so a case would otherwise measure paints only now and
// then.
void Settle_and_paint() {
    Settle();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        QEvent paint(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(top, &paint);
    }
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
        // Shown and painted, as the user sees it, scrolled to the end, a character added there and saved.
        Settle();
        w->t_testo->moveCursor(QTextCursor::End);
        w->t_testo->insertPlainText(".");
        Settle();
        w->Save();
        if (w->Has_unsaved_changes()) {
            state.SkipWithError("the editor did not save");
            break;
        }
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

// The bare statements of the editor's pairs: the row read with every field the editor shows (collection, category,
// mark, title, content), and its title and content written back.
class Bare_row {
public:
    explicit Bare_row(sqlite3* db) {
        sqlite3_prepare_v2(db, "select collection, cat, mark, item_title, item_content from repos where item_nr = ?",
                           -1, &read_, nullptr);
        // Written only while the row still holds what was read, as the editor writes, so that a change made
        // elsewhere meanwhile is not lost.
        sqlite3_prepare_v2(db,
                           "update repos set item_title = ?, item_content = ? where item_nr = ? and "
                           "ifnull(item_title, '') = ? collate binary and ifnull(item_content, '') = ? collate binary",
                           -1, &write_, nullptr);
    }
    ~Bare_row() {
        sqlite3_finalize(read_);
        sqlite3_finalize(write_);
    }
    Bare_row(const Bare_row&) = delete;
    Bare_row& operator=(const Bare_row&) = delete;

    // False when there is no such item.
    bool read(qint64 item_nr, QString (&fields)[5]) {
        sqlite3_bind_int64(read_, 1, item_nr);
        const bool found = sqlite3_step(read_) == SQLITE_ROW;
        for (int i = 0; found && i < 5; ++i) {
            fields[i] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read_, i)),
                                          sqlite3_column_bytes(read_, i));
        }
        sqlite3_reset(read_);
        read_title_ = fields[3];
        read_content_ = fields[4];
        return found;
    }
    // False when the write failed or the row no longer held the texts read last.
    bool write(qint64 item_nr, const QString& title, const QString& content) {
        const QByteArray t = title.toUtf8(), c = content.toUtf8();
        const QByteArray rt = read_title_.toUtf8(), rc = read_content_.toUtf8();
        sqlite3_bind_text(write_, 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(write_, 2, c.constData(), static_cast<int>(c.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(write_, 3, item_nr);
        sqlite3_bind_text(write_, 4, rt.constData(), static_cast<int>(rt.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(write_, 5, rc.constData(), static_cast<int>(rc.size()), SQLITE_TRANSIENT);
        const bool done = sqlite3_step(write_) == SQLITE_DONE && sqlite3_changes(sqlite3_db_handle(write_)) == 1;
        sqlite3_reset(write_);
        return done;
    }

private:
    sqlite3_stmt* read_ = nullptr;
    sqlite3_stmt* write_ = nullptr;
    QString read_title_, read_content_;
};

// The box is given the text the editor's box shows (the long line in pieces): a box given the line whole lays it out
// whole at every change and takes seconds, which no editor need pay.
void BM_edit_1mb_bare(benchmark::State& state) {
    const qint64 nr = Open_database("plain.mdb", QString());
    QString shown;
    {
        Load_mdiform()->show();
        Settle();
        QPointer<f_edit> w = Open_edit_window(nr, false);
        if (!w) {
            state.SkipWithError("the editor did not open");
            return;
        }
        shown = w->t_testo->toPlainText();
        Close_view(w);
        Settle();
    }
    Drop_recordset();
    Set_database(nullptr);
    Set_db_is_open(false);
    const bench::Bare_connection bare(Folder().filePath("plain.mdb"), QString());
    Bare_row row(bare.get());
    for (auto _ : state) {
        // The row read, the text given to the box, shown, scrolled to the end and typed there, and written back.
        QString fields[5];
        if (!row.read(nr, fields)) {
            state.SkipWithError("no such item");
            break;
        }
        auto* box = new QPlainTextEdit;
        box->resize(800, 600);
        box->setPlainText(shown);
        box->show();
        Settle();
        box->moveCursor(QTextCursor::End);
        box->insertPlainText(".");
        Settle();
        benchmark::DoNotOptimize(box->toPlainText());
        if (!row.write(nr, fields[3], fields[4] + u'.')) state.SkipWithError("the write failed");
        box->close();
        delete box;
        Settle();
    }
}

// An item in the middle of the realistic database.
constexpr qint64 kRealistic_item = 50000;

// Opened to its first paint, one character typed at the end of the content (or taken off again), saved with F12's
// command and closed: what a user does to correct an item.
void BM_edit_and_save_layer(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    Register_item_windows();
    MDIForm1* main = Load_mdiform();
    main->resize(1024, 768);
    main->show();
    Settle();
    bool longer = false;
    for (auto _ : state) {
        QPointer<f_edit> w = Open_edit_window(kRealistic_item, false);
        if (!w) {
            state.SkipWithError("the editor did not open");
            break;
        }
        Settle_and_paint();
        QTextCursor end(w->t_testo->document());
        end.movePosition(QTextCursor::End);
        longer = !longer;
        if (longer) {
            end.insertText(QStringLiteral("."));
        } else {
            end.deletePreviousChar();
        }
        w->Save();
        if (w->Has_unsaved_changes()) {
            state.SkipWithError("the editor did not save");
            break;
        }
        Close_view(w);
        Settle_and_paint();
    }
    Close_all_windows();
    Settle();
}

// The same row read and the same change written, on a bare connection.
void BM_edit_and_save_bare(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    const bench::Bare_connection bare(Working_file(f), realistic::Password(f));
    Bare_row row(bare.get());
    bool longer = false;
    for (auto _ : state) {
        QString fields[5];
        if (!row.read(kRealistic_item, fields)) {
            state.SkipWithError("no such item");
            break;
        }
        longer = !longer;
        if (longer) {
            fields[4] += '.';
        } else {
            fields[4].chop(1);
        }
        if (!row.write(kRealistic_item, fields[3], fields[4])) state.SkipWithError("the write failed");
    }
}

// The least window that shows the row and takes the change: a plain window holding a line edit and a plain text box
// at the places and in the font of the editor's, inside the main window where the editor shows (so that neither pays
// a window of the desktop's own), given the row read by the bare statement, shown and painted, one
// character typed at the end of the content (or taken off again), the texts taken from the boxes and written back by
// the bare statement, the window closed.
void BM_edit_and_save_floor(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    QRect place, title_place, content_place;
    QFont font;
    MDIForm1* main = nullptr;
    {
        // The editor's own place and its boxes', learnt once.
        Use_database use(f, Working_file);
        Register_item_windows();
        main = Load_mdiform();
        main->resize(1024, 768);
        main->show();
        Settle_and_paint();
        QPointer<f_edit> w = Open_edit_window(kRealistic_item, false);
        if (!w) {
            state.SkipWithError("the editor did not open");
            return;
        }
        Settle_and_paint();
        place = QRect(w->mapTo(main->mdi_area()->viewport(), QPoint(0, 0)), w->size());
        title_place = w->t_title->geometry();
        content_place = w->t_testo->geometry();
        font = w->t_testo->font();
        Close_view(w);
        Close_all_windows();
        Settle_and_paint();
    }
    const bench::Bare_connection bare(Working_file(f), realistic::Password(f));
    Bare_row row(bare.get());
    bool longer = false;
    for (auto _ : state) {
        QString fields[5];
        if (!row.read(kRealistic_item, fields)) {
            state.SkipWithError("no such item");
            break;
        }
        auto* window = new QWidget(main->mdi_area()->viewport());
        auto* title = new QLineEdit(window);
        auto* content = new QPlainTextEdit(window);
        title->setFont(font);
        content->setFont(font);
        title->setGeometry(title_place);
        content->setGeometry(content_place);
        window->setGeometry(place);
        title->setText(fields[3]);
        content->setPlainText(fields[4]);
        window->show();
        Settle_and_paint();
        QTextCursor end(content->document());
        end.movePosition(QTextCursor::End);
        longer = !longer;
        if (longer) {
            end.insertText(QStringLiteral("."));
            fields[4] += '.';
        } else {
            end.deletePreviousChar();
            fields[4].chop(1);
        }
        benchmark::DoNotOptimize(content->toPlainText());
        if (!row.write(kRealistic_item, title->text(), fields[4])) state.SkipWithError("the write failed");
        window->close();
        delete window;
        Settle_and_paint();
    }
}

BENCHMARK(BM_edit_and_save_layer)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_edit_and_save_bare)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_edit_and_save_floor)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_edit_1mb_layer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_edit_1mb_encrypted_layer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_edit_1mb_bare)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    bench::Use_offscreen_platform();
    QApplication app(argc, argv);
    bench::Use_own_program_folder();
    if (!bench::Run_benchmarks(argc, argv)) return 1;
    Close_all_windows();
    Settle();
    Drop_recordset();
    Set_database(nullptr);
    return 0;
}

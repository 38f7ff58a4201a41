// A named pipe (and a link to one) named like a picture or a list, in a folder beside a real picture: every reader
// of pictures and picture lists comes back without waiting for a writer, skips it or says it cannot be read.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "pictures/form_fs.h"
#include "pictures/form_nf.h"
#include "pictures/picture_fixture.h"
#include "pictures/picture_folders.h"
#include "pictures/picture_loading.h"
#include "random/random_item_choice.h"
#include "random/random_item_picture.h"
#include "random/storm_tags.h"
#include "shell/window_slots.h"
#include "viewer/picture_search.h"
#include "viewer/thumbnail_decoding.h"
#include "viewer/viewer_commands.h"
#include "viewer/viewer_lists.h"

namespace {

// Lets a reader stuck on the pipes go after a while, by opening their writing ends and closing them again (the
// reader then sees an empty file): a reader that waits fails the test instead of hanging it.
class Pipe_watchdog {
public:
    explicit Pipe_watchdog(QStringList pipes) : pipes_(std::move(pipes)), thread_([this] { Run(); }) {}
    // Ends the thread at once, whether it is in the long wait or between two rounds, so a reader
    // that behaves costs no three seconds.
    ~Pipe_watchdog() {
        {
            // The flag changes under the mutex; otherwise Run could test it, miss the notification
            // and sleep on until its timeout.
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Read by the test while the thread may still be running, hence the atomic.
    bool fired() const { return fired_; }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        // True means the reader came back within three seconds, and the pipes are never touched.
        if (wake_.wait_for(lock, std::chrono::seconds(3), [this] { return done_; })) return;
        fired_ = true;
        // Goes round every 50 ms because one case may open several pipes in turn, and each of
        // those opens can block anew.
        while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; })) {
            for (const QString& pipe : pipes_) {
                // With O_NONBLOCK, opening a pipe for writing fails at once when nobody is reading
                // it, so the watchdog cannot get stuck itself. A successful open releases a reader
                // blocked in its own open, and the close then gives it end of file.
                const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
        }
    }

    const QStringList pipes_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> fired_{false};
    // Declared last so that the mutex, the condition and both flags exist before the thread starts
    // using them.
    std::thread thread_;
};

class Not_regular_file : public Picture_test {
protected:
    void SetUp() override {
        Picture_test::SetUp();
        // Comes first because Picture() also makes the pics folder, which the pipes and the link
        // need.
        good = Picture("pics/good.jpg");
        pipe = env.file("pics/pipe.jpg");
        link = env.file("pics/link.jpg");
        list_pipe = env.file("pics/show.ssf");
        sheet_pipe = env.file("pics/sheet.tnf");
        ASSERT_EQ(0, ::mkfifo(QFile::encodeName(sheet_pipe).constData(), 0600));
        ASSERT_EQ(0, ::mkfifo(QFile::encodeName(pipe).constData(), 0600));
        ASSERT_EQ(0, ::mkfifo(QFile::encodeName(list_pipe).constData(), 0600));
        // A relative target is resolved from the link's own folder, so this leads to
        // pics/pipe.jpg.
        ASSERT_EQ(0, ::symlink("pipe.jpg", QFile::encodeName(link).constData()));
    }
    QString folder() const { return env.file("pics"); }

    QString good, pipe, link, list_pipe, sheet_pipe;
};

struct Reader_case {
    const char* name;
    // Runs the reader on the test's folder and checks what came back.
    std::function<void()> run;
};

// Runs the readers one after another on the same folder, each under a watchdog of its own. Most
// cases also read or list the good picture, so a reader that refused everything would fail as
// well.
TEST_F(Not_regular_file, EveryReaderComesBackAndLeavesThePipeOut) {
    const Reader_case cases[] = {
        {"picture header",
         [this] {
             // Reads the pipe both directly and through the link, since a check that looked at the
             // link itself instead of its target would let the second one through.
             for (const QString& path : {pipe, link}) {
                 const Picture_info info = Read_picture_info(path);
                 EXPECT_EQ(Picture_err::path_file_access, info.error.number);
                 EXPECT_EQ("Not a regular file", info.error.description);
             }
             EXPECT_TRUE(Read_picture_info(good).ok());
         }},
        {"picture decoding",
         [this] {
             for (const QString& path : {pipe, link}) {
                 const Decoded_picture d = Decode_picture(path, QSize(20, 15));
                 EXPECT_FALSE(d.ok());
                 EXPECT_EQ(Picture_err::path_file_access, d.error.number);
             }
             EXPECT_TRUE(Decode_picture(good, QSize(20, 15)).ok());
         }},
        {"thumbnail decoding",
         [this] {
             EXPECT_TRUE(Decode_thumbnail(pipe, QRectF(0, 0, 1500, 1500)).image.isNull());
             EXPECT_FALSE(Decode_thumbnail(good, QRectF(0, 0, 1500, 1500)).image.isNull());
         }},
        {"random item picture",
         [this] {
             QString error;
             EXPECT_TRUE(Read_picture_at_shown_size(link, &error).isNull());
             EXPECT_EQ("Error 75 - Not a regular file: " + link, error);
         }},
        {"random map picture tag",
         [this] {
             EXPECT_TRUE(Picture_file_size(pipe).isEmpty());
             EXPECT_TRUE(Read_picture_at(pipe, QSize(20, 15)).isNull());
             // The size Picture() gives when none is asked for.
             EXPECT_EQ(QSize(40, 30), Picture_file_size(good));
         }},
        {"random folder listings",
         [this] {
             // The folder holds five entries, three of them named .jpg, so leaving out the pipe
             // and its link takes more than a look at the extension.
             EXPECT_EQ(QStringList{good}, Pictures_in_folder(folder(), 100));
             EXPECT_EQ(QStringList{good}, Picture_candidates_in_folder(folder()));
         }},
        {"folder walks",
         [this] {
             EXPECT_EQ(QStringList{good}, Scan_picture_tree(folder(), QString()).paths);
             EXPECT_EQ(QStringList{good}, List_folder_pictures(folder()).paths);
         }},
        {"picture search",
         [this] {
             Picture_search search(folder(), Search_terms{});
             // One step covers a limited amount of work and returns true while more remains, so
             // the results are taken after the last one.
             while (search.step(100)) {
             }
             EXPECT_EQ(QStringList{good}, search.take_found());
         }},
        {"full-screen window",
         [this] {
             Set_current_picture(pipe);
             New_full_screen_window();
             // Searches the joined messages, so the refusal may come with others; the cases that
             // use value(0) want it as the first message and word for word.
             EXPECT_TRUE(answers.messages.join("|").contains("Not a regular file"))
                 << answers.messages.join("|").toStdString();
         }},
        {"framed window",
         [this] {
             Open_picture_in_window(link, false);
             EXPECT_TRUE(answers.messages.join("|").contains("Not a regular file"))
                 << answers.messages.join("|").toStdString();
         }},
        {"borderless window",
         [this] {
             Show_in_borderless_window(pipe);
             // With no message at all, value(0) gives an empty string, so the comparison fails
             // instead of reading past the end.
             EXPECT_EQ("Error 75 - Not a regular file: " + pipe, answers.messages.value(0));
         }},
        {"thumbnail sheet",
         [this] {
             Set_thumbnail_list(sheet_pipe);
             Reload_thumbnails_window();
             // A sheet that cannot be read must leave no window loaded, besides telling the user.
             EXPECT_FALSE(Single_window_loaded(Single_kind::thumbnails));
             EXPECT_FALSE(answers.messages.isEmpty());
         }},
        {"slide show list",
         [this] {
             Set_slide_show_list(list_pipe);
             Open_slide_show_file();
             EXPECT_EQ("errore 75 - Not a regular file: " + list_pipe, answers.messages.value(0));
         }},
    };
    GLB_mdiform_open = true;
    for (const Reader_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages of the previous case would otherwise answer for this one.
        answers.messages.clear();
        {
            // The link needs no entry, as it leads to a pipe already listed. The inner block ends
            // the watchdog before the windows are closed, so time spent closing them does not
            // count against the reader.
            const Pipe_watchdog watchdog({pipe, list_pipe, sheet_pipe});
            c.run();
            EXPECT_FALSE(watchdog.fired()) << "the reader waited on the pipe";
        }
        Set_show_running(false);
        // Clears away what the case opened, so that the next reader starts without its windows.
        Close_visible_top_level_windows();
        // Windows marked for later deletion go when an event loop delivers that event; none runs
        // here, so it is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace

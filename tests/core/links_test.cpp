/*
 * Runs link texts through Decide_link, which gives a kind and a target, and through Execute_link,
 * which acts on them, then checks where each one came out. Recorders sit at the exits: the desktop
 * launcher, the picture window, the sound player, the modem ports and the window system, while
 * scripted answerers collect the messages. They are installed through global setters, so each must
 * be in place before a link runs and taken out again afterwards. The files are real ones in a
 * temporary folder, because what a link is decided to be depends on what exists.
 */
#include "core/links.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "core/autodial.h"
#include "core/desktop_open.h"
#include "core/params.h"
#include "core/sounds.h"
#include "core/view_hooks.h"
#include "fake_modem.h"
#include "platform/window_finder.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// Stands in for the desktop's opener: records what it is asked to open instead of starting programs, and answers as
// told.
struct Desktop_opener {
    // The launcher holds a pointer to this object, so the object must stay where it is while
    // installed; the destructor takes the launcher out before the list it writes to is gone.
    Desktop_opener() {
        Set_desktop_launcher([this](const QUrl& url, std::function<void(bool)> done) {
            opened << url;
            // Answers before the launcher returns, so a failure message is already there when the
            // call under test comes back.
            done(opens);
        });
    }
    ~Desktop_opener() { Set_desktop_launcher(nullptr); }
    QList<QUrl> opened;
    bool opens = true;
};

class Looping_player : public Sound_player {
public:
    Looping_player() { Set_sound_player(this); }
    ~Looping_player() override { Set_sound_player(nullptr); }
    void play(const QString& path, Sound_mode mode) override {
        // Folds the mode into the text, so that one comparison checks both: a looped song.WAV is
        // recorded as its path followed by " loop".
        played << path + (mode == Sound_mode::loop ? " loop" : "");
    }
    void stop() override {}
    QStringList played;
};

class Links : public ::testing::Test {
protected:
    void SetUp() override {
        // The files stay empty, so a kind can only come from the name and from being there. The
        // capitals in "song.WAV" check that the case of the extension does not matter; the last
        // name holds what a shell would interpret.
        for (const char* name : {"song.WAV", "shot.jpg", "notes.txt", "odd name; $(x) 'q'.txt"}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QDir(dir.path()).mkpath("Photos"));
        Set_core_shell_services(&views);
    }
    void TearDown() override {
        Set_core_shell_services(nullptr);
        // The sound test ends with a sound playing; without this the flag would carry over into
        // the next test.
        g_program.GLB_sound_playing = false;
    }

    QTemporaryDir dir;
    Temp_program_env env;
    Scripted_answerer answers;
    Desktop_opener desktop;
    // Filled by views through its reference to the fixture, so it is declared before views and
    // outlives it.
    QStringList pictures;
    // The views' side: pictures and the dialler, recorded.
    struct Recorded_views : Core_shell_services {
        // Runs while the fixture is still being built, so it only stores the reference and uses
        // nothing of it yet.
        explicit Recorded_views(Links& t) : t(t) {}
        void open_picture_window(const QString& path) override { t.pictures << path; }
        Links& t;
    } views{*this};
};

TEST_F(Links, EachLinkIsRunByWhatItNames) {
    const QString d = dir.path();
    struct Case {
        QString text;
        Link_kind kind;
        QString target;
    };
    const Case cases[] = {
        {"DIAL= 012 345\r\nnotes", Link_kind::dial, "012 345"},
        {"link= " + d + "/Photos", Link_kind::folder, d + "/Photos"},
        {d + "/song.WAV", Link_kind::sound, d + "/song.WAV"},
        {"LINK=" + d + "/shot.jpg\r\nmore", Link_kind::picture, d + "/shot.jpg"},
        {d + "/notes.txt\nsecond line", Link_kind::file, d + "/notes.txt"},
        {d + "/*.txt", Link_kind::pattern, d + "/*.txt"},
        {"www.example.org", Link_kind::web, "www.example.org"},
        {"example.org", Link_kind::not_found, "example.org"},
        {"LINK=" + d + "/gone.txt", Link_kind::not_found, d + "/gone.txt"},
    };
    for (const Case& c : cases) {
        const Link_action a = Decide_link(c.text);
        EXPECT_EQ(a.kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(a.target, c.target) << c.text.toStdString();
    }
    // A folder named relative to the current folder is made absolute.
    const QString old_dir = QDir::currentPath();
    // The current folder belongs to the whole process, so it is set back as soon as the decision
    // is made.
    QDir::setCurrent(d);
    const Link_action relative = Decide_link("LINK=Photos");
    QDir::setCurrent(old_dir);
    EXPECT_EQ(relative.kind, Link_kind::folder);
    EXPECT_EQ(relative.target, d + "/Photos");
}

TEST_F(Links, PicturesAndNumbersGoToTheViewsAndTheRestToTheDesktop) {
    const QString d = dir.path();
    Execute_link("LINK=" + d + "/shot.jpg", true);
    EXPECT_EQ(pictures, QStringList({d + "/shot.jpg"}));
    Fake_modem_ports modem;
    modem.add("/dev/ttyS0", Fake_modem_ports::Modem());
    Dial_timing quick;
    // The timing is a global setting: shortened for this one call, then put back to the defaults
    // below.
    quick.pick_up_ms = 10;
    Set_dial_timing(quick);
    EXPECT_TRUE(Execute_link("dial= 0123 4567", true));
    // "ATDT" dials by tone, and the closing semicolon returns the modem to command mode once the
    // number is sent.
    EXPECT_TRUE(modem.written.contains("/dev/ttyS0: ATDT0123 4567;\r")) << modem.written.join('|').toStdString();
    // Drops whatever the dialler said, so that the check at the end speaks only of the opened
    // paths.
    answers.messages.clear();
    Set_dial_timing(Dial_timing{});

    // Paths reach the opener whole, whatever characters they hold.
    Execute_link("LINK=" + d + "/odd name; $(x) 'q'.txt", true);
    Execute_link(d + "/Photos", true);
    Execute_link("www.example.org\r\nabout", true);
    // The pattern is the one of these four calls that opens nothing, hence three opened URLs; it
    // gives no message either.
    Execute_link(d + "/*.txt", true);
    ASSERT_EQ(desktop.opened.size(), 3);
    EXPECT_EQ(desktop.opened[0].toLocalFile(), d + "/odd name; $(x) 'q'.txt");
    EXPECT_EQ(desktop.opened[1].toLocalFile(), d + "/Photos");
    EXPECT_EQ(desktop.opened[2], QUrl("http://www.example.org"));
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Links, WithoutTheViewsHooksPicturesWaitAndWithoutAModemTheDiallerSaysSo) {
    Set_core_shell_services(nullptr);
    Execute_link("LINK=" + dir.filePath("shot.jpg"), true);
    EXPECT_TRUE(desktop.opened.isEmpty()) << "a picture is no file for another program";
    Fake_modem_ports no_modem;
    // True means the text was taken as a dial link, not that a call was made. The dialler's
    // message comes although the second argument is false.
    EXPECT_TRUE(Execute_link("dial=123", false));
    EXPECT_EQ(answers.messages, QStringList({"Communication port with available modem not found"}));
}

TEST_F(Links, SoundsLoopAndMissingPathsAreReportedOnRequest) {
    Temp_database db;
    db.open_as_glb();
    Looping_player player;
    const QString song = dir.filePath("song.WAV");
    Execute_link("LINK=" + song, true);
    EXPECT_EQ(player.played, QStringList({song + " loop"}));
    EXPECT_TRUE(GLB_sound_playing);
    EXPECT_EQ(Get_gen_param("last_sound_path"), song);

    // The second argument decides whether a missing path is reported: the same target is silent
    // with false and named with true.
    Execute_link("LINK=/no/such/place", false);
    EXPECT_TRUE(answers.messages.isEmpty());
    Execute_link("LINK=/no/such/place", true);
    EXPECT_EQ(answers.messages, QStringList({"Path not found: /no/such/place"}));
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(Links, OnlyWebAddressesOpenAsWebAddresses) {
    EXPECT_FALSE(Open_url("plain text"));
    EXPECT_FALSE(Open_url("> Books: Art"));
    EXPECT_TRUE(Open_url("WWW.example.org/a b\nnext line"));
    EXPECT_TRUE(Open_url("https://example.org/x?y=1\r\nnotes"));
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(desktop.opened[0], QUrl("http://WWW.example.org/a b"));
    EXPECT_EQ(desktop.opened[1], QUrl("https://example.org/x?y=1"));
}

}  // namespace

TEST_F(Links, WhatTheDesktopCannotOpenIsNamedInAMessage) {
    const QString file = dir.filePath("notes.txt");
    struct Case {
        QString text;
        QUrl url;
        // What the message must name: the plain path for a file or folder, the completed URL for a
        // web address, the bare address without "mailto:" for mail.
        QString named;
    } cases[] = {
        {"LINK=" + file, QUrl::fromLocalFile(file), file},
        {dir.path(), QUrl::fromLocalFile(dir.path()), dir.path()},
        {"www.example.org\r\nabout", QUrl("http://www.example.org"), "http://www.example.org"},
        {"mailto:someone@example.org", QUrl("mailto:someone@example.org"), "someone@example.org"},
    };
    for (const Case& c : cases) {
        for (const bool opens : {true, false}) {
            // Takes the messages over from the fixture's answerer while it lives; a new one for
            // each run starts with an empty list.
            Scripted_answerer told;
            desktop.opened.clear();
            desktop.opens = opens;
            Execute_link(c.text, true);
            EXPECT_EQ(desktop.opened, QList<QUrl>{c.url}) << c.text.toStdString();
            EXPECT_EQ(told.messages, opens ? QStringList{} : QStringList{Cannot_open_message(c.named)})
                << c.text.toStdString();
        }
    }
    // The last local answerer is gone by now, so the fixture's own is installed again.
    Set_dialog_answerer(&answers);
}

namespace {

// The desktop's windows, as a test wants them.
struct Fake_windows : Window_system {
    Fake_windows() { Set_window_system(this); }
    ~Fake_windows() override { Set_window_system(nullptr); }
    // The reason is optional: why may be null, and it is written only when no search is possible.
    bool available(QString* why) const override {
        if (!x11 && why) *why = No_window_search_message();
        return x11;
    }
    // The order matters: of several matching windows the first in this list counts as the one on
    // top.
    std::vector<Desktop_window> top_level_windows() const override { return windows; }
    bool activate(unsigned long id) override {
        activated << id;
        return true;
    }
    bool x11 = true;
    std::vector<Desktop_window> windows;
    QList<unsigned long> activated;
};

}  // namespace

TEST_F(Links, RunPathOpensWhatExistsAndAlwaysNamesWhatDoesNot) {
    Run_path(dir.filePath("notes.txt") + "\r\nignored");
    // A pattern is passed over silently: it adds neither a message nor one of the two opened URLs.
    Run_path(dir.filePath("*.txt"));
    Run_path("www.example.org");
    EXPECT_TRUE(answers.messages.isEmpty());
    Run_path("/no/such/file.txt");
    EXPECT_EQ(answers.messages, QStringList({"Path not found: /no/such/file.txt"}));
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(desktop.opened[0].toLocalFile(), dir.filePath("notes.txt"));
    EXPECT_EQ(desktop.opened[1], QUrl("http://www.example.org"));
}

TEST_F(Links, HostileTargetsReachTheOpenerWholeAndAbsolute) {
    const QString old_dir = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QFile dash(dir.filePath("-x.txt"));
    ASSERT_TRUE(dash.open(QIODevice::WriteOnly));
    dash.close();
    EXPECT_TRUE(Execute_link("LINK=-x.txt", true));
    ASSERT_EQ(desktop.opened.size(), 1);
    // The link gives just "-x.txt"; made absolute it starts with the folder's path, so no leading
    // dash is left.
    EXPECT_EQ(desktop.opened[0].toLocalFile(), dir.filePath("-x.txt")) << "never an option of the opener";

    // Texts that name nothing are reported, whatever they hold; "*" names the files of the current folder (the
    // test's own, not whichever the tests were started in), a pattern that is never run.
    for (const QString& text : {QString("a\"b'c $(id) `id`; x | y"), QString("*"), QString("bad \xFF\xFE bytes"),
                               QString::fromUtf8("caf\xC3\xA9 \xEF\xBF\xBD")}) {
        Scripted_answerer told;
        // False covers both a text that names nothing and a pattern; only the number of messages
        // tells them apart.
        EXPECT_FALSE(Execute_link("LINK=" + text + "\r\nsecond $(line)", true));
        EXPECT_EQ(told.messages.size(), text == "*" ? 0 : 1) << text.toStdString();
    }
    QDir::setCurrent(old_dir);
    Set_dialog_answerer(&answers);
    // Still the one from "-x.txt": none of the texts in the loop reached the opener.
    EXPECT_EQ(desktop.opened.size(), 1);
}

TEST_F(Links, ProgramsAndLaunchersAreOpenedOnlyWhenTheUserAgrees) {
    const QString script = dir.filePath("run me.sh");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Set before the call, because the question is asked and answered inside Execute_link.
    answers.answer_msg(Mb::no);
    // True although the user refused: the result says the link was dealt with, and the empty list
    // below shows that nothing was opened.
    EXPECT_TRUE(Execute_link("LINK=" + script, true));
    EXPECT_TRUE(desktop.opened.isEmpty());
    answers.answer_msg(Mb::yes);
    Execute_link("LINK=" + script, true);
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(script)});
    EXPECT_TRUE(answers.messages[0].startsWith("\"" + script + "\" is a program or a launcher."));
}

TEST_F(Links, MailAddressesAreCutOutAndEveryPartEncoded) {
    struct Case {
        QString text;
        QString address;
    };
    // Round and square brackets around an address are cut off, while a full stop directly after it
    // and angle brackets stay. Without an address the result is empty.
    const Case cases[] = {
        {"write to (bob@x.org) today", "bob@x.org"}, {"mailto:a@b.c", "a@b.c"}, {"see [ann@y.org]. ok", "ann@y.org"},
        {"end: mia@z.org.\r\nnext", "mia@z.org."},   {"<x@y>", "<x@y>"},        {"no address here", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Mail_address_in_text(c.text), c.address) << c.text.toStdString();

    EXPECT_EQ(Mailto_url("bob@x.org", "", ""), "mailto:bob@x.org");
    // The "?", "=" and "&" in the address become %3F, %3D and %26, so "cc=" stays part of the
    // address and starts no header. The line break in the body becomes %0D%0A, which keeps "Bcc:"
    // as body text.
    EXPECT_EQ(Mailto_url("a@b.c?cc=eve@evil.org&attach=/etc/passwd", "Hi & bye", "line 1\r\nBcc: eve@evil.org"),
              "mailto:a@b.c%3Fcc%3Deve@evil.org%26attach%3D%2Fetc%2Fpasswd?subject=Hi%20%26%20bye&body=line%201%0D%"
              "0ABcc%3A%20eve%40evil.org");
}

// An item's own "mailto:" link, with or without "LINK=", keeps its address, subject and body, and nothing of what
// would add recipients, attachments or headers.
TEST_F(Links, MailLinksInItemsReachTheMailProgramWithTheirAddressSubjectAndBodyOnly) {
    struct Case {
        QString text;
        QString url;
    };
    // Of the query only subject and body survive, even with a bcc between them; a query with
    // neither leaves the bare address, without "?".
    const Case cases[] = {
        {"LINK=mailto:a@b.c?cc=eve@evil.org&attach=/etc/passwd", "mailto:a@b.c"},
        {"mailto:a@b.c?subject=Hello%20there&bcc=eve@evil.org&body=See%20you\r\nsecond line",
         "mailto:a@b.c?subject=Hello%20there&body=See%20you"},
        {"mailto:a@b.c?Attach=%2Fetc%2Fshadow&X-Header=1", "mailto:a@b.c"},
        {"LINK= mailto:bob@x.org", "mailto:bob@x.org"},
    };
    for (const Case& c : cases) {
        const Link_action a = Decide_link(c.text);
        EXPECT_EQ(a.kind, Link_kind::mail) << c.text.toStdString();
        EXPECT_EQ(a.target, c.url) << c.text.toStdString();
        desktop.opened.clear();
        EXPECT_TRUE(Execute_link(c.text, true));
        ASSERT_EQ(desktop.opened.size(), 1) << c.text.toStdString();
        const QString sent = desktop.opened[0].toString(QUrl::FullyEncoded);
        // "cc=" also catches "bcc=".
        for (const char* part : {"cc=", "attach", "Attach", "X-Header", "passwd", "shadow"})
            EXPECT_FALSE(sent.contains(part)) << sent.toStdString();
        EXPECT_EQ(desktop.opened[0].path(), c.url.mid(7).section('?', 0, 0)) << sent.toStdString();
    }
}

TEST_F(Links, CalendarItemsRunTheirLinkOrWriteToTheirAddress) {
    Temp_database db;
    const qint64 mail = db.add_item({"Agenda", "", "meet", "write (bob@x.org?cc=eve@e.org) today"});
    const qint64 plain = db.add_item({"Agenda", "", "plain", "nothing to run"});
    const qint64 web = db.add_item({"Agenda", "", "web", "www.example.org"});
    db.open_as_glb();
    // No item, an item with neither link nor address, and an unknown id all give false and open
    // nothing.
    EXPECT_FALSE(Run_calendar_item(0));
    EXPECT_FALSE(Run_calendar_item(plain));
    EXPECT_FALSE(Run_calendar_item(987654));
    // Run before the mail item, which therefore is the second URL opened.
    EXPECT_TRUE(Run_calendar_item(web));
    EXPECT_TRUE(Run_calendar_item(mail));
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(desktop.opened[1].scheme(), "mailto");
    // The "?cc=" written behind the address is encoded into it, which is why the query checked
    // next is empty.
    EXPECT_EQ(desktop.opened[1].toString(QUrl::FullyEncoded), "mailto:bob@x.org%3Fcc%3Deve@e.org");
    EXPECT_TRUE(desktop.opened[1].query().isEmpty()) << "no header reaches the mail program";
}

TEST_F(Links, RunnableItems) {
    Temp_database db;
    db.open_as_glb();
    EXPECT_TRUE(Item_is_runnable("t", "link=/tmp"));
    EXPECT_TRUE(Item_is_runnable("t", "HTTP://x"));
    EXPECT_TRUE(Item_is_runnable("t", "Dial=123"));
    // A path in the middle of a text is not enough; the text has to begin as a link.
    EXPECT_FALSE(Item_is_runnable("t", "see /tmp/file"));
    EXPECT_FALSE(Item_is_runnable("> Nowhere: at all", "LINK=/tmp")) << "a reference decides alone";
}

TEST_F(Links, WindowsAreFoundByTheBeginningOfTheirTitle) {
    Fake_windows desktop_windows;
    desktop_windows.windows = {{11, "Text Editor - notes"}, {12, "Terminal"}, {13, "text editor - other"}};
    // Starts at a value no window has, so that both the 11 and the later 0 must have been written
    // by the search.
    unsigned long id = 99;
    EXPECT_TRUE(Find_window_by_title("TEXT editor", id));
    EXPECT_EQ(id, 11u) << "the one on top";
    EXPECT_FALSE(Find_window_by_title("", id)) << "an empty title finds nothing";
    // A failed search clears the id instead of leaving the 11 of the search before.
    EXPECT_EQ(id, 0u);
    EXPECT_FALSE(Find_window_by_title("Browser", id));
    QString why;
    EXPECT_TRUE(Activate_window_by_title("term", &why));
    EXPECT_EQ(desktop_windows.activated, QList<unsigned long>{12});
    EXPECT_FALSE(Activate_window_by_title("Browser", &why));
    EXPECT_EQ(why, "No window found whose title begins with \"Browser\".");

    // "Terminal" is still in the list, so both failures below come from the search being
    // unavailable, and the reason given says that rather than that no title matched.
    desktop_windows.x11 = false;
    EXPECT_FALSE(Find_window_by_title("Terminal", id));
    EXPECT_FALSE(Activate_window_by_title("Terminal", &why));
    EXPECT_EQ(why, No_window_search_message());
}

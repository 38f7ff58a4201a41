#include "core/links.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "core/desktop_open.h"
#include "core/params.h"
#include "core/sounds.h"
#include "core/view_hooks.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// Stands in for the desktop's opener: records what it is asked to open instead of starting programs, and answers as
// told.
struct Desktop_opener {
    Desktop_opener() {
        Set_desktop_launcher([this](const QUrl& url, std::function<void(bool)> done) {
            opened << url;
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
        played << path + (mode == Sound_mode::loop ? " loop" : "");
    }
    void stop() override {}
    QStringList played;
};

class Links : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"song.WAV", "shot.jpg", "notes.txt", "odd name; $(x) 'q'.txt"}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QDir(dir.path()).mkpath("Photos"));
        Set_core_shell_services(&views);
    }
    void TearDown() override {
        Set_core_shell_services(nullptr);
        GLB_sound_playing = false;
    }

    QTemporaryDir dir;
    Temp_program_env env;
    Scripted_answerer answers;
    Desktop_opener desktop;
    QStringList pictures;
    QStringList dialled;
    // The views' side: pictures and the dialler, recorded.
    struct Recorded_views : Core_shell_services {
        explicit Recorded_views(Links& t) : t(t) {}
        void open_picture_window(const QString& path) override { t.pictures << path; }
        bool dial_number(const QString& number) override {
            t.dialled << number;
            return true;
        }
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
    Execute_link("dial= 0123 4567", true);
    EXPECT_EQ(dialled, QStringList({"0123 4567"}));

    // Paths reach the opener whole, whatever characters they hold.
    Execute_link("LINK=" + d + "/odd name; $(x) 'q'.txt", true);
    Execute_link(d + "/Photos", true);
    Execute_link("www.example.org\r\nabout", true);
    Execute_link(d + "/*.txt", true);
    ASSERT_EQ(desktop.opened.size(), 3);
    EXPECT_EQ(desktop.opened[0].toLocalFile(), d + "/odd name; $(x) 'q'.txt");
    EXPECT_EQ(desktop.opened[1].toLocalFile(), d + "/Photos");
    EXPECT_EQ(desktop.opened[2], QUrl("http://www.example.org"));
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Links, WithoutTheViewsHooksPicturesWaitAndTheDiallerIsMissing) {
    Set_core_shell_services(nullptr);
    Execute_link("LINK=" + dir.filePath("shot.jpg"), true);
    EXPECT_TRUE(desktop.opened.isEmpty()) << "a picture is no file for another program";
    Execute_link("dial=123", false);
    EXPECT_EQ(answers.messages, QStringList({"\"Autodialer\" is not available yet."}));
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
        QString named;
    } cases[] = {
        {"LINK=" + file, QUrl::fromLocalFile(file), file},
        {dir.path(), QUrl::fromLocalFile(dir.path()), dir.path()},
        {"www.example.org\r\nabout", QUrl("http://www.example.org"), "http://www.example.org"},
        {"mailto:someone@example.org", QUrl("mailto:someone@example.org"), "someone@example.org"},
    };
    for (const Case& c : cases) {
        for (const bool opens : {true, false}) {
            Scripted_answerer told;
            desktop.opened.clear();
            desktop.opens = opens;
            Execute_link(c.text, true);
            EXPECT_EQ(desktop.opened, QList<QUrl>{c.url}) << c.text.toStdString();
            EXPECT_EQ(told.messages, opens ? QStringList{} : QStringList{Cannot_open_message(c.named)})
                << c.text.toStdString();
        }
    }
    Set_dialog_answerer(&answers);
}

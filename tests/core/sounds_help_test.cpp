#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <vector>

#include "core/edition.h"
#include "core/general_prefs.h"
#include "core/help.h"
#include "core/sounds.h"
#include "platform/program_folder.h"
#include "support/test_env.h"

namespace {

QByteArray Shipped(const QString& name) {
    QFile f(QStringLiteral(ORVANE_DATA_DIR) + "/" + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Played {
    QString path;
    Sound_mode mode;
};

class Recording_player : public Sound_player {
public:
    Recording_player() { Set_sound_player(this); }
    ~Recording_player() override { Set_sound_player(nullptr); }
    void play(const QString& path, Sound_mode mode) override { played.push_back({path, mode}); }
    void stop() override { ++stops; }
    std::vector<Played> played;
    int stops = 0;
};

class Sounds : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_general_prefs_state();
        g_program.GLB_sound_playing = true;
    }
    void TearDown() override {
        Reset_general_prefs_state();
        Reset_program_state();
    }
    Temp_program_env env;
    Recording_player player;
};

TEST_F(Sounds, PlaySoundPicksTheFileOrTheFallback) {
    struct Case {
        const char* name;
        bool file_exists;
        bool default_exists;
        bool wait;
        const char* expected;  // file played, "" for none
        bool playing_after;
    };
    const Case cases[] = {
        {"existing file, async", true, true, false, "chosen.wav", false},
        {"existing file, wait", true, false, true, "chosen.wav", false},
        {"missing file falls back", false, true, true, "default.wav", false},
        {"missing file, no fallback", false, false, false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Temp_program_env local;
        Recording_player rec;
        g_program.GLB_sound_playing = true;
        if (c.default_exists) local.write_file("default.wav", Shipped("default.wav"));
        const QString chosen =
            c.file_exists ? local.write_file("chosen.wav", Shipped("applause.wav")) : local.file("chosen.wav");
        Play_sound(chosen, c.wait);
        if (QString(c.expected).isEmpty()) {
            EXPECT_TRUE(rec.played.empty());
        } else {
            ASSERT_EQ(rec.played.size(), 1u);
            EXPECT_EQ(rec.played[0].path, local.file(c.expected));
            EXPECT_EQ(rec.played[0].mode, c.wait ? Sound_mode::wait : Sound_mode::async);
        }
        EXPECT_EQ(GLB_sound_playing, c.playing_after);
    }
}

TEST_F(Sounds, EmptyPathPlaysNothing) {
    env.write_file("default.wav", Shipped("default.wav"));
    Play_sound("", false);
    EXPECT_TRUE(player.played.empty());
    EXPECT_TRUE(GLB_sound_playing);
}

TEST_F(Sounds, SoundsOffSilencesPlaySoundButNotStopSound) {
    const QString path = env.write_file("chosen.wav", Shipped("applause.wav"));
    env.write_file("default.wav", Shipped("default.wav"));
    GLB_sounds_on = false;
    Play_sound(path, false);
    EXPECT_TRUE(player.played.empty());
    EXPECT_TRUE(GLB_sound_playing);

    Stop_sound();
    EXPECT_EQ(player.stops, 1);
    EXPECT_FALSE(GLB_sound_playing);
}

TEST_F(Sounds, StopSoundPlaysSilenceToTheEndWhenItIsThere) {
    env.write_file("silence.wav", Shipped("silence.wav"));
    Stop_sound();
    ASSERT_EQ(player.played.size(), 1u);
    EXPECT_EQ(player.played[0].path, env.file("silence.wav"));
    EXPECT_EQ(player.played[0].mode, Sound_mode::wait);
    EXPECT_EQ(player.stops, 0);
    EXPECT_FALSE(GLB_sound_playing);
}

TEST_F(Sounds, LoopingSoundIgnoresTheSoundsSwitch) {
    GLB_sounds_on = false;
    Play_looping_sound("/x/ring.wav");
    ASSERT_EQ(player.played.size(), 1u);
    EXPECT_EQ(player.played[0].mode, Sound_mode::loop);
}

TEST(Wave_files, DurationOfShippedAndDamagedFiles) {
    EXPECT_EQ(Wave_duration_ms(QStringLiteral(ORVANE_DATA_DIR) + "/default.wav"), 450);
    for (const char* name : {"applause.wav", "expired.wav", "default.wav", "silence.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_GT(Wave_duration_ms(QStringLiteral(ORVANE_DATA_DIR) + "/" + name), 0);
    }
    Temp_program_env env;
    const QByteArray good = Shipped("default.wav");
    EXPECT_EQ(Wave_duration_ms(env.write_file("text.wav", "this is no sound")), -1);
    EXPECT_EQ(Wave_duration_ms(env.write_file("cut.wav", good.left(30))), -1);
    EXPECT_EQ(Wave_duration_ms(env.file("missing.wav")), -1);
}

// The real player: no audio device in the test run, damaged and missing files: nothing may crash or hang.
TEST(Qt_sound_player, DamagedOrMissingFilesPlayNothingAndReturn) {
    Temp_program_env env;
    GLB_sounds_on = true;
    const QString damaged =
        env.write_file("damaged.wav", QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) + QByteArray(40, 'x'));
    QElapsedTimer timer;
    timer.start();
    Play_sound(damaged, true);
    Play_sound(env.file("missing.wav"), true);
    Play_sound(env.write_file("short.wav", Shipped("silence.wav")), true);
    Stop_sound();
    Play_looping_sound(damaged);
    Stop_sound();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(GLB_sound_playing);
}

class Help : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* page : {"help/orvane_help.html", "help/brdc_help.html"}) env.write_file(page, Shipped(page));
        Set_help_file(QString());
    }
    void TearDown() override {
        Set_help_file(QString());
        Reset_edition_state();
        if (QTextBrowser* b = Help_browser()) delete b->window();
    }
    Temp_program_env env;
};

bool Has_anchor(const QTextDocument& doc, const QString& name) {
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(name)) return true;
    return false;
}

// The text of the block that holds the anchor (a topic's heading); "" when the page has no such anchor.
QString Anchor_heading(const QTextDocument& doc, const QString& name) {
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(name)) return block.text();
    return {};
}

TEST_F(Help, TheHelpFileFollowsTheEditionAndMapsToItsPage) {
    GLB_full_edition = true;
    EXPECT_EQ(Help_file(), env.file("ORVANE_HELP.HLP"));
    EXPECT_EQ(Help_document(Help_file()), env.file("help/orvane_help.html"));
    GLB_full_edition = false;
    EXPECT_EQ(Help_file(), env.file("brdc_help.hlp"));
    EXPECT_EQ(Help_document(Help_file()), env.file("help/brdc_help.html"));
    Set_help_file("/opt/x/Other.Help.HLP");
    EXPECT_EQ(Help_document(Help_file()), "/opt/x/help/other.help.html");
}

// Every context number the windows pass has its topic in both editions' pages.
TEST_F(Help, ShippedPagesHoldEveryTopicTheWindowsUse) {
    for (const char* page : {"help/orvane_help.html", "help/brdc_help.html"}) {
        SCOPED_TRACE(page);
        QTextDocument doc;
        doc.setHtml(QString::fromUtf8(Shipped(page)));
        for (int topic : {2, 3, 4, 18, 37, 53, 66, 68, 69})
            EXPECT_TRUE(Has_anchor(doc, Help_topic_anchor(topic))) << topic;
    }
}

// The windows' topics are about them, in each edition that has the window; the other edition has no topic for a
// window it does not show (the random views, the image viewer's panel and its tools).
TEST_F(Help, EachWindowsTopicIsAboutItInTheEditionsThatShowIt) {
    namespace t = help_topic;
    const struct {
        int context;
        const char* heading;
        bool both_editions;
    } topics[] = {
        {t::tree, "The tree", true},
        {t::file_search, "File search", true},
        {t::global_search, "Global search", true},
        {t::random_maps, "Random maps", false},
        {t::random_items, "Random items", false},
        {t::picture_windows, "Picture windows", true},
        {t::slide_shows, "Slide shows", true},
        {t::image_viewer, "The image viewer", false},
        {t::renaming, "Renaming the pictures of a folder", false},
        {t::association, "Opening pictures with this program", false},
        {t::thumbnails, "Thumbnail sheets", true},
        {t::synchronisation, "Synchronisation", true},
        {t::csv, "Exporting and importing CSV files", true},
    };
    for (const char* page : {"help/orvane_help.html", "help/brdc_help.html"}) {
        SCOPED_TRACE(page);
        const bool full = QString(page).contains("orvane");
        QTextDocument doc;
        doc.setHtml(QString::fromUtf8(Shipped(page)));
        for (const auto& topic : topics) {
            const QString heading = Anchor_heading(doc, Help_topic_anchor(topic.context));
            EXPECT_EQ(heading, full || topic.both_editions ? QString(topic.heading) : QString()) << topic.context;
        }
    }
}

TEST_F(Help, ShowHelpTopicOpensTheTopicOfTheEditionsPage) {
    GLB_full_edition = false;
    Show_help_topic(nullptr, 68);
    QTextBrowser* browser = Help_browser();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->window()->isVisible());
    EXPECT_EQ(browser->source().toLocalFile(), env.file("help/brdc_help.html"));
    EXPECT_EQ(browser->source().fragment(), "topic68");
    EXPECT_TRUE(browser->toPlainText().contains("Brindlecot"));

    Show_help_topic(nullptr, 53);
    EXPECT_EQ(Help_browser(), browser) << "the one help window is reused";
    EXPECT_EQ(browser->source().fragment(), "topic53");
}

// Where the block holding the anchor starts in the page.
qreal Anchor_top(QTextBrowser* browser, const QString& name) {
    QTextDocument* doc = browser->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(name))
                return doc->documentLayout()->blockBoundingRect(block).top();
    return -1;
}

// The topic is in sight from the first F1 on, also once the window manager has given the window another size;
// once the user moves in the page it stays where they took it.
TEST_F(Help, TheFirstOpeningShowsTheTopicAndKeepsItThroughAResize) {
    GLB_full_edition = true;
    Show_help_topic(nullptr, 69);
    QTextBrowser* browser = Help_browser();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(browser->window()));
    const auto topic_in_sight = [browser] {
        QCoreApplication::processEvents();
        const qreal top = Anchor_top(browser, "topic69");
        const int shown = browser->verticalScrollBar()->value();
        return top > 0 && top >= shown - 1 && top < shown + browser->viewport()->height() / 4;
    };
    EXPECT_GT(browser->verticalScrollBar()->maximum(), 0) << "a page longer than the window";
    EXPECT_TRUE(topic_in_sight());
    browser->window()->resize(browser->window()->width() / 2, browser->window()->height() * 3 / 4);
    EXPECT_TRUE(topic_in_sight());
    browser->window()->resize(browser->window()->width() * 3, browser->window()->height());
    EXPECT_TRUE(topic_in_sight());
    QTest::keyClick(browser, Qt::Key_Home);
    QCoreApplication::processEvents();
    ASSERT_EQ(browser->verticalScrollBar()->value(), 0);
    browser->window()->resize(browser->window()->width() / 2, browser->window()->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(browser->verticalScrollBar()->value(), 0);
}

TEST_F(Help, UnknownTopicAndContentsShowThePageFromItsStart) {
    Show_help_topic(nullptr, 9999);
    ASSERT_NE(Help_browser(), nullptr);
    EXPECT_TRUE(Help_browser()->source().fragment().isEmpty());
    Show_help_topic(nullptr, 2);
    Show_user_manual();
    EXPECT_TRUE(Help_browser()->source().fragment().isEmpty());
    EXPECT_EQ(Help_browser()->source().toLocalFile(), Help_document(Help_file()));
}

// A page that is only read has no cursor: Ctrl+Home and Ctrl+End still go to its top and its end.
TEST_F(Help, CtrlHomeAndCtrlEndGoToTheTopAndTheEndOfThePage) {
    GLB_full_edition = true;
    Show_help_topic(nullptr, 69);
    QTextBrowser* browser = Help_browser();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(browser->window()));
    QCoreApplication::processEvents();
    QScrollBar* bar = browser->verticalScrollBar();
    ASSERT_GT(bar->value(), 0) << "the topic lies below the page's top";
    QTest::keyClick(browser, Qt::Key_Home, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(browser, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(bar->maximum(), 0);
}

TEST_F(Help, EscClosesTheHelpWindow) {
    Show_help_contents();
    QTextBrowser* browser = Help_browser();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->window()->isVisible());
    QTest::keyClick(browser, Qt::Key_Escape);
    EXPECT_FALSE(browser->window()->isVisible());
}

TEST(Help_place, BesideTheMainWindowWhereTheScreenHasRoom) {
    const QRect screen(0, 0, 1280, 900);
    const QSize help(500, 500);
    struct Case {
        QRect main;
        QPoint expected;
    } cases[] = {
        {QRect(0, 0, 600, 400), QPoint(600, 0)},      // room on the right
        {QRect(700, 50, 500, 400), QPoint(200, 50)},  // room only on the left
        {QRect(100, 0, 1000, 400), QPoint(780, 0)},   // room on neither side: against the right edge
        {QRect(0, 700, 400, 200), QPoint(400, 400)},  // kept on the screen vertically
        {QRect(-50, -20, 300, 200), QPoint(250, 0)},  // a main window partly off the screen
    };
    for (const Case& c : cases) EXPECT_EQ(Beside(c.main, help, screen), c.expected) << c.main.x() << "," << c.main.y();
}

TEST_F(Help, MissingHelpFileSaysSoInTheWindow) {
    Set_help_file(env.file("nowhere/ORVANE_HELP.HLP"));
    Show_help_contents();
    ASSERT_NE(Help_browser(), nullptr);
    EXPECT_TRUE(Help_browser()->toPlainText().contains("cannot be found"));
    EXPECT_TRUE(Help_browser()->toPlainText().contains(env.file("nowhere/help/orvane_help.html")));
}

}  // namespace

namespace {

// The text of a topic of a page: from its heading to the next one, blanks and line ends made single blanks.
QString Topic_text(const QByteArray& page, const QString& anchor) {
    const QString html = QString::fromUtf8(page);
    const qsizetype start = html.indexOf("name=\"" + anchor + "\"");
    if (start < 0) return {};
    const qsizetype end = html.indexOf("<h2>", start);
    return html.mid(start, end < 0 ? -1 : end - start).simplified();
}

}  // namespace

// What the help says of keys, clicks, menu entries and automatic actions is what the program does, in both
// editions: the general menu has no compaction entry (the opening compacts, and only a file with free room), a click
// in the thumbnail sheet selects and a double click opens, B in a picture window shows it over the whole screen,
// the slide show has no P key, the date and time key works in the content box.
TEST_F(Help, StatementsAboutKeysClicksAndEntriesSayWhatTheProgramDoes) {
    const struct {
        const char* topic;
        const char* said;  // what the page says
        bool holds;        // whether the program does it
    } statements[] = {
        {"topic2", "(compact,", false},
        {"topic2", "save it under another name", true},
        {"topic80", "A click opens the picture", false},
        {"topic80", "a double click opens it in a picture window", true},
        {"topic75", "B the normal size", false},
        {"topic75", "B or Enter shows it over the whole screen", true},
        {"topic76", "P opens the main panel", false},
        {"topic66", "Ctrl+Shift+T in the content inserts", true},
        {"database", "At every opening the database is compacted", false},
        {"database", "more than a twentieth of the file is unused space", true},
    };
    for (const char* page : {"help/orvane_help.html", "help/brdc_help.html"}) {
        SCOPED_TRACE(page);
        const QByteArray text = Shipped(page);
        for (const auto& s : statements) {
            const QString topic = Topic_text(text, s.topic);
            ASSERT_FALSE(topic.isEmpty()) << s.topic;
            EXPECT_EQ(topic.contains(QString(s.said)), s.holds) << s.topic << ": " << s.said;
        }
    }
    // The slide show's panel entry is named as the popup menu's, where the full edition's page speaks of the panel.
    const QString full_show = Topic_text(Shipped("help/orvane_help.html"), "topic76");
    EXPECT_TRUE(full_show.contains("&ldquo;Main panel&rdquo; in the popup menu"));
}

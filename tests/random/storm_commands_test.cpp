/*
 * Drives the menu and key commands of a random map against a temporary database and a fake window,
 * then checks the map state, the stored parameters and the views asked for. A test queues its
 * answers to questions and dialogs first, calls the command, and then reads the messages, captions
 * or prompts that were recorded. Opening a table, map, note or picture only leaves a line of text
 * in the recorder. Some results live in storm.state and others in program-wide GLB_ variables, so
 * several tests check both.
 */
#include "random/storm_commands.h"

#include <QSignalSpy>

#include "core/database.h"
#include "core/items.h"
#include "core/params.h"
#include "core/view_events.h"
#include "random/storm_tags.h"
#include "storm_fixture.h"
#include "support/recording_player.h"
#include "support/test_db.h"

namespace {

// Records what the commands open elsewhere.
class Recording_views : public Storm_views {
public:
    // The recorder registers itself for its own lifetime. As a member of the test fixture it is in
    // place before SetUp runs, and the destructor takes the pointer back so that no later command
    // reaches a dead object.
    Recording_views() { Set_storm_views(this); }
    ~Recording_views() override { Set_storm_views(nullptr); }
    void open_table(const QString& collection, const Table_request& r) override {
        // Collection, category and selected item go into one string, so a single list comparison
        // checks the request and the order of calls.
        opened << "table " + collection + " / " + r.filter_cat + " / " + QString::number(r.item_to_select);
    }
    void open_map(const QString& reference) override { opened << "map " + reference; }
    void open_sticky_note(qint64 item_nr) override { opened << "note " + QString::number(item_nr); }
    void open_picture(const QString& path) override { opened << "picture " + path; }
    QStringList opened;
};

// Counts what was stopped besides what was played.
struct Stopping_player : Recording_player {
    // The base version is not called: stopping only raises the count, and the lists of played
    // sounds stay as they were.
    void stop() override { ++stops; }
    int stops = 0;
};

class Storm_commands : public Storm_test {
protected:
    // The base set-up resets the program-wide state, so the database is opened after it, and
    // TearDown closes it before that state is reset again. The collection and caption set here
    // match the "Books" and "Novels" under which the tests add their items.
    void SetUp() override {
        Storm_test::SetUp();
        db.open_as_glb();
        storm.state.collection_idx = 7;
        storm.state.collection_name = "Books";
        storm.state.map_caption = "Novels";
    }
    void TearDown() override {
        db.close_glb();
        Storm_test::TearDown();
    }
    // Item number 0 makes a tag that belongs to no item. The top is fixed, so tests that need
    // several tags space them by their left edge.
    int Tag_of(qint64 item_nr, const QString& title, double left = 1000) { return Add_tag(title, left, 1000, item_nr); }

    Temp_database db;
    Scripted_answerer answers;
    Recording_views views;
};

// The first request of a run only shows the hint and leaves the tags moving. Whether tags were
// laid out is read from position_change, which an arrangement switches off.
TEST_F(Storm_commands, TheFirstArrangementOfARunShowsTheHintInstead) {
    Add_tag("b", 5000, 1000);
    Add_tag("a", 1000, 3000);
    m_arrange_Click(storm, false);
    EXPECT_EQ(answers.messages,
              QStringList{"move any label to the leftmost and topmost position wished for the array, then try again"});
    EXPECT_TRUE(storm.state.position_change);
    EXPECT_TRUE(GLB_arrange_hint_shown);

    // The hint is shown once per run: the next arrangement, in this map or another, lays the tags out.
    Storm other(&window);
    // The copied state still has position_change on, so finding it off below shows that this call
    // did arrange the tags.
    other.state = storm.state;
    // With the map's own hint time cleared, it is the program-wide flag that must keep the hint
    // from coming back.
    other.state.arrange_hint_time.reset();
    m_arrange_Click(other, true);
    EXPECT_EQ(answers.messages.size(), 1);
    EXPECT_FALSE(other.state.position_change);
    EXPECT_LT(other.lab(2).left, other.lab(1).left);

    // A picture map arranges at once, even in a new run.
    Reset_random_map_run_state();
    // Both the run's flag and the map's time are cleared, so a text map would get the hint again.
    // The message count staying at 1 shows that picture_tags alone prevents it.
    storm.state.arrange_hint_time.reset();
    storm.state.picture_tags = true;
    m_arrange_Click(storm, false);
    EXPECT_EQ(answers.messages.size(), 1);
    EXPECT_FALSE(storm.state.position_change);
}

// The size is kept within 60 to 600 and loses its decimals: 29 rises to 60, 601 falls to 600, and
// 150.7 becomes 150. The text "abc" brings one message and a new question, which takes the next
// queued answer, 200. An empty answer ends the command and keeps the old size.
TEST_F(Storm_commands, ThePictureSizeIsAskedUntilItIsANumber) {
    struct {
        QStringList answers;
        int size;
        int invalid_messages;
    } cases[] = {
        {{"29"}, 60, 0},      {{"59.9"}, 60, 0},        {{"150.7"}, 150, 0}, {{"601"}, 600, 0},
        {{"100000"}, 600, 0}, {{"abc", "200"}, 200, 1}, {{""}, 123, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers.join(",").toStdString());
        // 123 lies inside the allowed range but is the result of no typed number, so finding it
        // afterwards means the size was left alone.
        storm.state.picture_size = 123;
        answers.messages.clear();
        for (const QString& a : c.answers) answers.answer_input(a);
        m_change_picture_size_Click(storm);
        EXPECT_EQ(storm.state.picture_size, c.size);
        EXPECT_EQ(answers.messages.count("Invalida value"), c.invalid_messages);
        if (c.size != 123) {
            EXPECT_EQ(Get_gen_param("random_map_picture_size"), QString::number(c.size));
            EXPECT_EQ(answers.messages.last(),
                      "To see the effect of this command you should exit the random map window and open it again");
        }
    }
}

TEST_F(Storm_commands, TheBackgroundColourIsKeptWhenTheDialogIsCancelled) {
    const int i = Tag_of(0, "tag");
    GLB_random_map_transparent = -1;
    storm.state.back_color = 0x102030;
    GLB_random_map_back_color = 0x102030;
    answers.answer_color(std::nullopt);
    m_change_back_color_Click(storm);
    EXPECT_EQ(storm.state.back_color, 0x102030);
    // The state alone could not tell a rewrite of the same colour from no change, so the stored
    // parameter is checked as well.
    EXPECT_EQ(Get_gen_param("random_map_back_color"), "");

    answers.answer_color(QColor(0x40, 0x50, 0x60));
    m_change_back_color_Click(storm);
    // Red is the lowest byte and blue the highest, so QColor(0x40, 0x50, 0x60) gives 0x605040,
    // stored as the decimal text 6312000.
    const int chosen = 0x40 + 256 * 0x50 + 65536 * 0x60;
    EXPECT_EQ(storm.state.back_color, chosen);
    EXPECT_EQ(GLB_random_map_back_color, chosen);
    EXPECT_EQ(Get_gen_param("random_map_back_color"), QString::number(chosen));
    EXPECT_EQ(answers.color_titles, QStringList({"Change background color", "Change background color"}));
    (void)i;
}

// Each switch has its own stored form, and readers of the parameters depend on it: transparency is
// kept as -1 or 0, the use of pictures as Y or N. Every switch is clicked twice to check both
// directions.
TEST_F(Storm_commands, SwitchesAreStoredAsTheirKeysWant) {
    const qint64 n = db.add_item(Test_item("Books", "Novels", "Dune", "content"));
    const int i = Tag_of(n, "Dune");
    m_transparent_tags_Click(storm);
    EXPECT_EQ(GLB_random_map_transparent, -1);
    EXPECT_TRUE(storm.state.m_transparent_tags_checked);
    EXPECT_EQ(Get_gen_param("random_map_transparent"), "-1");
    EXPECT_TRUE(storm.lab(i).bold);
    // A transparent tag is drawn by giving its label the background colour of the map, so the two
    // must stay equal.
    EXPECT_EQ(storm.lab(i).back_color, storm.state.back_color);
    m_transparent_tags_Click(storm);
    EXPECT_EQ(Get_gen_param("random_map_transparent"), "0");

    m_use_pictures_Click(storm);
    EXPECT_EQ(Get_gen_param("use_pictures"), "Y");
    m_use_pictures_Click(storm);
    EXPECT_EQ(Get_gen_param("use_pictures"), "N");
    EXPECT_EQ(answers.messages.last(),
              "To see the effect of this command you should close and re-open this random map window.");

    m_show_content_Click(storm);
    // The content replaces the title with the same single space on either side, and the second
    // click must bring the title back from the item.
    EXPECT_EQ(storm.lab(i).caption, " content ");
    m_show_content_Click(storm);
    EXPECT_EQ(storm.lab(i).caption, " Dune ");

    // Focus mode on focuses a tag at once; off drops the focus and stops its timer.
    storm.state.focus_mode = false;
    // The fixture starts with focus mode on, so it was switched off first to make this click turn
    // it on. With a single tag the focus can only go to that one.
    m_focus_mode_Click(storm);
    EXPECT_EQ(storm.state.focused_tag, i);
    EXPECT_TRUE(window.focus_on);
    m_focus_mode_Click(storm);
    EXPECT_EQ(storm.state.focused_tag, 0);
    EXPECT_FALSE(window.focus_on);
}

// Escape works in stages, and the result tells the caller whether to close the window: false after
// silencing the sound, false after pausing, true on the press after that.
TEST_F(Storm_commands, EscSilencesTheMapsSoundThenPausesThenCloses) {
    Stopping_player player;
    Tag_of(0, "tag");
    const QString wave = env.write_file("song.wav", "RIFF");
    answers.answer_file(wave);
    m_sound_Click(storm);
    EXPECT_TRUE(storm.state.sound_on);
    EXPECT_EQ(player.played, QStringList{wave});
    EXPECT_EQ(player.modes.front(), Sound_mode::async);
    EXPECT_TRUE(GLB_random_map_sound_playing);
    EXPECT_EQ(Get_gen_param("last_sound_path"), wave);
    ASSERT_EQ(answers.file_requests.size(), 1u);
    EXPECT_EQ(answers.file_requests[0].title, "Select a sound file");
    EXPECT_EQ(answers.file_requests[0].filter, "Sound (*.wav;*.mid)|*.wav;*.mid");

    EXPECT_FALSE(Escape_key(storm));
    EXPECT_EQ(player.stops, 1);
    EXPECT_FALSE(GLB_random_map_sound_playing);
    EXPECT_FALSE(storm.state.sound_on);
    EXPECT_FALSE(storm.state.paused);

    // With no sound of the map left to stop, this press pauses it and puts the focus on its only
    // tag.
    EXPECT_FALSE(Escape_key(storm));
    EXPECT_TRUE(storm.state.paused);
    EXPECT_EQ(storm.state.focused_tag, 1);

    // A sound of a run item is stopped by the same press that closes the paused map.
    g_program.GLB_sound_playing = true;
    EXPECT_TRUE(Escape_key(storm));
    EXPECT_FALSE(GLB_sound_playing);

    // A cancelled file dialog plays nothing and keeps the switch on.
    storm.state.sound_on = false;
    answers.answer_file(std::nullopt);
    m_sound_Click(storm);
    EXPECT_TRUE(storm.state.sound_on);
    EXPECT_EQ(player.played.size(), 1);
}

TEST_F(Storm_commands, RenameChangesTheItemAndItsTag) {
    // A spy records only signals emitted after it was made, so it has to exist before the rename.
    QSignalSpy announced(&View_events::instance(), &View_events::items_changed);
    const qint64 n = db.add_item(Test_item("Books", "Novels", "Dune"));
    const int i = Tag_of(n, "Dune");
    storm.state.popup_item_nr = n;
    answers.answer_input(QString("Dune Messiah"));
    m_rename_tag_Click(storm);
    EXPECT_EQ(Get_item_title(n), "Dune Messiah");
    // The caption showed the old title, so it follows the new one, again with a space at both
    // ends.
    EXPECT_EQ(storm.lab(i).caption, " Dune Messiah ");
    EXPECT_EQ(announced.count(), 1);

    // A tag showing the content keeps its caption.
    storm.set_caption(i, " the content ");
    answers.answer_input(QString("Children of Dune"));
    m_rename_tag_Click(storm);
    EXPECT_EQ(Get_item_title(n), "Children of Dune");
    EXPECT_EQ(storm.lab(i).caption, " the content ");

    // No item has this number, so the command must end in the error message.
    storm.state.popup_item_nr = n + 100;
    m_rename_tag_Click(storm);
    EXPECT_EQ(answers.messages.last(), "Error");
}

// Tags are matched by their item number, not by caption: a and b both carry n although their
// titles differ, while c belongs to no item and stays visible.
TEST_F(Storm_commands, DeleteAsksThenHidesEveryTagOfTheItem) {
    const qint64 n = db.add_item(Test_item("Books", "Novels", "Dune"));
    const int a = Tag_of(n, "Dune");
    const int b = Tag_of(n, "Dune again", 4000);
    const int c = Tag_of(0, "Novels", 7000);
    storm.state.popup_item_nr = n;
    // The focus is put on one of the tags about to vanish, to check that deleting also clears the
    // focus and the current item.
    storm.Focus_tag(b);
    answers.answer_msg(Mb::no);
    m_del_tag_Click(storm);
    EXPECT_EQ(Query_count("select * from repos"), 1);
    EXPECT_EQ(answers.messages.last(), "Do you want to delete item \"Dune\"?");
    EXPECT_EQ(answers.captions.last(), "Deleting item");

    answers.answer_msg(Mb::yes);
    m_del_tag_Click(storm);
    EXPECT_EQ(Query_count("select * from repos"), 0);
    EXPECT_FALSE(storm.lab(a).visible);
    EXPECT_FALSE(storm.lab(b).visible);
    EXPECT_TRUE(storm.lab(c).visible);
    // Tags of a deleted item are hidden but keep their place, so the numbers of the other tags
    // stay valid.
    EXPECT_EQ(storm.state.tag_count, 3);
    EXPECT_EQ(storm.state.focused_tag, 0);
    EXPECT_EQ(storm.state.current_item_nr, 0);

    // Gone already: nothing is asked.
    const int asked = static_cast<int>(answers.messages.size());
    // The popup still names the deleted item, so the command has to look it up before asking.
    m_del_tag_Click(storm);
    EXPECT_EQ(answers.messages.size(), asked);
}

TEST_F(Storm_commands, TheTagCommandsOpenTheItemsViews) {
    const qint64 n = db.add_item(Test_item("Books", "Novels", "Dune", "LINK=/pictures/dune.jpg\r\nthe cover"));
    const QString folder_picture = env.write_file("cover.jpg", "x");
    const int text = Tag_of(n, "Dune");
    const int picture = Add_picture(folder_picture, 5000, 1000);
    const int item_picture = Add_picture("", 9000, 1000);
    // A picture tag holds either a file path or an item number. With a number, the path comes from
    // the LINK line of the item's content.
    storm.picx(item_picture).tag_text = QString::number(n);
    storm.state.popup_item_nr = n;

    // Seven calls follow but only five views are expected: item number 0 opens no table, and a
    // text tag has no image to show.
    m_table_view_of_tag_Click(storm, 0);
    m_table_view_of_tag_Click(storm, n);
    m_map_view_of_tag_Click(storm);
    m_sticky_note_of_tag_Click(storm);
    m_show_image_Click(storm, text);
    m_show_image_Click(storm, picture);
    m_show_image_Click(storm, item_picture);
    EXPECT_EQ(views.opened,
              QStringList({"table Books / Novels / " + QString::number(n), "map Books: Novels.Dune",
                           "note " + QString::number(n), "picture " + folder_picture, "picture /pictures/dune.jpg"}));

    // Nothing for an item that is gone or a tag without an item.
    views.opened.clear();
    storm.state.popup_item_nr = 0;
    m_map_view_of_tag_Click(storm);
    m_sticky_note_of_tag_Click(storm);
    m_table_view_of_tag_Click(storm, n + 1);
    EXPECT_TRUE(views.opened.isEmpty());
}

// Case does not matter, and the caption is " apple " with its own spaces, so " APPLE " finds it. A
// hit gives no message, which leaves one message for two prompts.
TEST_F(Storm_commands, FindSaysWhenNothingMatches) {
    Tag_of(0, "apple");
    answers.answer_input(QString(" APPLE "));
    m_find_item_Click(storm);
    EXPECT_EQ(storm.state.focused_tag, 1);
    answers.answer_input(QString("plum"));
    m_find_item_Click(storm);
    EXPECT_EQ(answers.messages, QStringList{"text not found"});
    EXPECT_EQ(answers.prompts, QStringList({"text?", "text?"}));
}

}  // namespace

/*
 * Runs the two commands that link the selected tag's item to a file or a folder, with scripted
 * answers in place of the dialogs. A test opens a map, selects a tag, queues the answers and then
 * calls the command, in that order, because the command consumes the answers while it runs. The
 * outcome is read from the stored item content, the last_link_path parameter, the file on disk and
 * the recorded dialog requests. Between them the tests cover new and existing files, refusals,
 * cancelled dialogs, and the folder in which the picker starts.
 */
#include "tagmap/tag_links.h"

#include <QFile>
#include <QFrame>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/params.h"
#include "core/view_events.h"
#include "map_window_fixture.h"
#include "shell/shell_state.h"

namespace {

class Tag_links_test : public Map_operations_test {
protected:
    // Each test gets its own fixture object and so its own directory, which is removed with its
    // files when the test ends.
    QTemporaryDir dir;
};

TEST_F(Tag_links_test, TypedNameThatDoesNotExistIsCreatedAndLinkedOnce) {
    const qint64 nr = add("Books", "Art", "report");
    f_tagmap* map = Open_map_window("Books: Art");
    ASSERT_NE(map, nullptr);
    map->Select_tag(1);
    // Blanks, quotes and a single quote in the name reach the file system and the database unchanged.
    const QString path = dir.filePath("new \"odd\" o'name.txt");
    answers.answer_file(path);
    // Created after the map is open and before the command, so it counts just the signals the
    // command sends.
    QSignalSpy announced(&View_events::instance(), &View_events::items_changed);
    m_insert_link_to_a_file_Click(*map);
    // The other views (a table that shows the item) read it again; this map shows the link already.
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0][0].toString(), "Books: Art");
    QFile made(path);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    // A newly made file is not left empty: it gets one title line that holds its own path.
    EXPECT_EQ(QString::fromUtf8(made.readAll()), "Title of document " + path + "\n");
    EXPECT_EQ(Field(nr, "item_content"), "LINK=" + path);
    EXPECT_EQ(Get_gen_param("last_link_path"), path);
    ASSERT_EQ(answers.file_requests.size(), 1u);
    // This kind of dialog also accepts a name that does not exist yet, which is how the new file's
    // name gets through.
    EXPECT_EQ(answers.file_requests[0].kind, File_dialog_kind::open_or_new);
    EXPECT_EQ(answers.file_requests[0].title, "Select a file");

    // The same file again: the link is content now, so the question comes first; the caption keeps one "^".
    answers.answer_msg(Mb::ok);
    // The answers follow the order of the dialogs: first the question about replacing, then the
    // file.
    answers.answer_file(path);
    m_insert_link_to_a_file_Click(*map);
    // The dialog is handed the full path of the linked file, not just its folder.
    EXPECT_EQ(answers.file_requests.back().initial_dir, path);
    EXPECT_TRUE(map->model.VL_button_captions[1].endsWith("^"));
    EXPECT_FALSE(map->model.VL_button_captions[1].endsWith("^^"));
}

TEST_F(Tag_links_test, ExistingFileIsNotOverwritten) {
    add("Books", "Art", "report");
    f_tagmap* map = Open_map_window("Books: Art");
    ASSERT_NE(map, nullptr);
    const QString path = dir.filePath("kept.txt");
    {
        // The inner block closes the file, so its text is on disk before the command meets it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    answers.answer_file(path);
    map->Select_tag(1);
    m_insert_link_to_a_file_Click(*map);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mine"));
}

TEST_F(Tag_links_test, RefusalsAndCancelsChangeNothing) {
    const qint64 nr = add("Books", "Art", "report", "a content that is longer than thirty characters");
    f_tagmap* top = Open_map_window("Top map");
    f_tagmap* map = Open_map_window("Books: Art");
    ASSERT_NE(map, nullptr);
    ASSERT_NE(top, nullptr);
    top->Select_tag(1);
    m_insert_link_to_directory_Click(*top);
    // The first tag of the top map cannot take a link; the command answers with a message.
    EXPECT_EQ(answers.messages.last(), kLink_not_available);

    map->Select_tag(1);
    answers.answer_msg(Mb::cancel);
    m_insert_link_to_a_file_Click(*map);
    // The question quotes the first 30 characters of the content, here up to and including the
    // blank after "than", and then adds three dots.
    EXPECT_EQ(answers.messages.last(),
              "Do you want to replace the item's current content? (\"a content that is longer than ...\")");
    // The question comes before the picker, so a cancel here means that no file dialog opens.
    EXPECT_TRUE(answers.file_requests.empty());

    // The old content is still there after each cancel, so every further attempt needs its own OK
    // before the dialog's answer. An answer of nullopt is a cancelled dialog.
    answers.answer_msg(Mb::ok);
    answers.answer_file(std::nullopt);
    m_insert_link_to_a_file_Click(*map);
    answers.answer_msg(Mb::ok);
    answers.answer_folder(std::nullopt);
    m_insert_link_to_directory_Click(*map);
    // A name Qt could not decode would link to another file.
    answers.answer_msg(Mb::ok);
    answers.answer_file(dir.filePath(QString("bad") + QChar(QChar::ReplacementCharacter)));
    m_insert_link_to_a_file_Click(*map);
    EXPECT_TRUE(answers.messages.last().contains("not valid UTF-8"));
    EXPECT_EQ(Field(nr, "item_content"), "a content that is longer than thirty characters");
    // The parameter must stay empty too: a refused or cancelled choice is not remembered as the
    // last link.
    EXPECT_TRUE(Get_gen_param("last_link_path").isEmpty());
}

TEST_F(Tag_links_test, FolderLinkShowsInThePreviewAndLeavesTheLastFileAlone) {
    const qint64 nr = add("Books", "Art", "report", "report");
    f_tagmap* map = Open_map_window("Books: Art");
    ASSERT_NE(map, nullptr);
    map->Select_tag(1);
    // Opens the edit frame first, so that the test can see the command refresh a preview that is
    // already showing.
    map->M_popup_view_edit_item_content2_Click();
    ASSERT_FALSE(map->fra_edit()->isHidden());
    answers.answer_folder(dir.path());
    m_insert_link_to_directory_Click(*map);
    EXPECT_TRUE(answers.messages.isEmpty()) << "content equal to the title is replaced without a question";
    EXPECT_EQ(Field(nr, "item_content"), "LINK=" + dir.path());
    EXPECT_EQ(map->Edit_box()->toPlainText(), "LINK=" + dir.path());
    EXPECT_TRUE(Get_gen_param("last_link_path").isEmpty());
}

// The picker starts in the folder the user chose last, not in one that an item looked at meanwhile names.
TEST_F(Tag_links_test, FolderLinkStartsInTheFolderChosenLast) {
    QTemporaryDir pictures;
    const qint64 report = add("Books", "Art", "report", "report");
    add("Books", "Art", "snaps", "PICDIR=" + pictures.path());
    f_tagmap* map = Open_map_window("Books: Art");
    ASSERT_NE(map, nullptr);
    // The tag's number is looked up, so the test does not depend on the order in which the map
    // places the two items. With tags 1 and 2, 3 - report_tag is the other one.
    const int report_tag = map->model.tag(1).item_nr == report ? 1 : 2;
    map->Select_tag(report_tag);
    answers.answer_folder(dir.path());
    m_insert_link_to_directory_Click(*map);
    ASSERT_EQ(Field(report, "item_content"), "LINK=" + dir.path());

    // A random view button asks the map what its selected item shows.
    map->Select_tag(3 - report_tag);
    qint64 item = 0;
    QString sql, cat;
    int idx = 0;
    // The returned values are ignored. The call matters because it makes the map look at an item
    // whose content names another folder.
    map->form_attributes(item, sql, idx, cat);

    map->Select_tag(report_tag);
    answers.answer_msg(Mb::ok);
    // A cancelled picker still records where it started, and that is all this second run is for.
    answers.answer_folder(std::nullopt);
    m_insert_link_to_directory_Click(*map);
    ASSERT_EQ(answers.folder_starts.size(), 2);
    EXPECT_EQ(answers.folder_starts[1], dir.path());
    EXPECT_EQ(Field(report, "item_content"), "LINK=" + dir.path());
}

}  // namespace

/*
 * Checks how the program becomes the desktop's default opener for picture files. The first tests
 * work on plain text: setting a default in a mimeapps list and writing or reading a desktop entry.
 * The others go through files, with the XDG folders pointed into a temporary directory. They lay
 * out lists and entries there, call Write_file_association directly or Offer_file_association with
 * queued answers, and then check both the program lookup and the written files. The environment
 * belongs to the whole process, so the fixture saves it first and puts it back after each test.
 */
#include "viewer/file_association.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/test_env.h"

namespace {

// A file that cannot be opened reads as empty text, the same as an empty file, so a failed
// contains check can also mean that nothing was written.
QString Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Creates the parent folders first: for "/t/usr/a.desktop" section gives "/t/usr". An existing
// file is overwritten. A failed ASSERT leaves only this function, so the calling test goes on with
// the failure noted.
void Write(const QString& path, const QString& text) {
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

class File_association : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"})
            saved_.push_back({name, qgetenv(name)});
        // config and data stand for the user's own folders, etc and usr for the system's. None of
        // them is created here, so a folder exists only once something has been written into it.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath("etc")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath("usr")));
        // Keeps the desktop of the machine that runs the tests from adding its own list. Tests
        // that need a desktop name set one, and TearDown restores the old value.
        qunsetenv("XDG_CURRENT_DESKTOP");
        Set_dialog_answerer(&answers);
    }
    void TearDown() override {
        Set_dialog_answerer(nullptr);
        for (const auto& [name, value] : saved_) {
            // qgetenv gives a null array for a variable that was not set and an empty one for a
            // variable set to nothing. Testing for null keeps the two apart, so an unset variable
            // does not come back as an empty one.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    QTemporaryDir dir;
    Scripted_answerer answers;
    // The names point to string literals and so stay valid, while the values are copies that later
    // qputenv calls do not touch.
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

TEST(Mimeapps, DefaultIsSetAndOtherLinesStay) {
    const QString before =
        "[Default Applications]\ntext/plain=ed.desktop;\nimage/jpeg=gimp.desktop;\n\n[Added Associations]\n"
        "image/jpeg=gimp.desktop;eog.desktop;\n";
    const QString after = Mimeapps_with_default(before, "image/jpeg", "me.desktop");
    EXPECT_EQ(QStringList({"me.desktop"}), Mimeapps_defaults(after, "image/jpeg"));
    EXPECT_EQ(QStringList({"ed.desktop"}), Mimeapps_defaults(after, "text/plain"));
    // In the added associations the new program goes in front and the old ones keep their order.
    // In the defaults it replaces gimp.desktop, as the check above shows.
    EXPECT_TRUE(after.contains("image/jpeg=me.desktop;gimp.desktop;eog.desktop;")) << after.toStdString();
    // A list without the groups gets them.
    const QString fresh = Mimeapps_with_default("", "image/gif", "me.desktop");
    EXPECT_EQ(QStringList({"me.desktop"}), Mimeapps_defaults(fresh, "image/gif"));
    // Setting the same default twice changes nothing, so repeated runs do not pile up entries.
    EXPECT_EQ(fresh, Mimeapps_with_default(fresh, "image/gif", "me.desktop"));
}

// The Exec line as the desktop entry rules want it: a plain path as it is (tools that take the first word, as
// xdg-mime does, follow only that), one with reserved characters quoted and escaped; each reads back the same.
TEST(Mimeapps, ExecQuotesOnlyWhatNeedsItAndReadsBackTheSame) {
    const struct {
        QString exe;
        // The line as it stands in the file, with C++ escaping on top. Two layers of escaping
        // apply inside quotes: a dollar sign, a double quote or a backslash first gets a
        // backslash, then every backslash is doubled. So $x is written as two backslashes and $x,
        // and the single backslash in the path ends as four. A percent sign is doubled because %f
        // is a field code. An apostrophe forces quotes but needs no backslash.
        QString exec_line;
    } cases[] = {
        {"/opt/orvane/orvane", "Exec=/opt/orvane/orvane %f\n"},
        {"/opt/or-vane_2.0/orvane", "Exec=/opt/or-vane_2.0/orvane %f\n"},
        {"/opt/100%/orvane", "Exec=/opt/100%%/orvane %f\n"},
        {"/home/a b/orvane", "Exec=\"/home/a b/orvane\" %f\n"},
        {"/home/a b/$x \"q\"/orv\\ane", "Exec=\"/home/a b/\\\\$x \\\\\"q\\\\\"/orv\\\\\\\\ane\" %f\n"},
        {"/home/it's/orvane", "Exec=\"/home/it's/orvane\" %f\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exe.toStdString());
        const QString entry = Viewer_desktop_entry(c.exe, Picture_mime_types());
        // The newline in front ties the match to the start of a line, and the one at the end of
        // exec_line makes sure nothing follows %f.
        EXPECT_TRUE(entry.contains("\n" + c.exec_line)) << entry.toStdString();
        EXPECT_EQ(c.exe, Desktop_entry_program(entry));
    }
    // The field code is not part of the program, and an Exec line outside the [Desktop Entry]
    // group does not count.
    EXPECT_EQ("gimp", Desktop_entry_program("[Desktop Entry]\nExec=gimp %U\n"));
    EXPECT_EQ("", Desktop_entry_program("[Other]\nExec=gimp %U\n"));
}

// Every picture type the program reads is one it offers to open, with its mime type.
TEST(Mimeapps, TheEntryNamesEveryPictureType) {
    // The extension is taken with or without its dot and in any case. jpg and jpeg share one mime
    // type, which is why the entry below lists four types.
    EXPECT_EQ("image/jpeg", Picture_mime_type(".JPG"));
    EXPECT_EQ("image/jpeg", Picture_mime_type("jpeg"));
    EXPECT_EQ("image/png", Picture_mime_type("png"));
    EXPECT_EQ("", Picture_mime_type("txt"));
    EXPECT_TRUE(Viewer_desktop_entry("/x/orvane", Picture_mime_types())
                    .contains("\nMimeType=image/jpeg;image/gif;image/bmp;image/png;\n"));
    // Only the types given, in their usual order, each once, and nothing that is no picture type.
    EXPECT_TRUE(Viewer_desktop_entry("/x/orvane", {"image/png", "text/plain", "image/jpeg", "image/png"})
                    .contains("\nMimeType=image/jpeg;image/png;\n"));
}

TEST_F(File_association, AskedPerTypeWrittenOnYesAndRecognisedAfterwards) {
    // The file is not created in this test: writing and recognising the association work on the
    // path alone.
    const QString exe = dir.filePath("bin/orvane");
    Write(dir.filePath("usr/applications/gimp.desktop"), "[Desktop Entry]\nExec=/usr/bin/gimp %U\n");
    Write(dir.filePath("etc/mimeapps.list"), "[Default Applications]\nimage/jpeg=gimp.desktop;\n");
    // The lookup goes from the extension to the mime type, from there to gimp.desktop in the list
    // under etc, and then to the Exec line of that entry under usr. Without a default for gif the
    // result is empty.
    EXPECT_EQ("/usr/bin/gimp", Find_associated_program("jpg"));
    EXPECT_EQ("", Find_associated_program("gif"));
    EXPECT_FALSE(Is_associated("jpg", exe));

    // An empty result means success. From here the user's own list names this program and wins
    // over the one under etc.
    EXPECT_EQ("", Write_file_association("jpg", exe));
    EXPECT_EQ(exe, Find_associated_program(".jpg"));
    EXPECT_TRUE(Is_associated("jpg", exe));
    EXPECT_FALSE(Is_associated("gif", exe));
    // The system's own list is left alone.
    EXPECT_EQ("[Default Applications]\nimage/jpeg=gimp.desktop;\n", Read(dir.filePath("etc/mimeapps.list")));
    EXPECT_TRUE(Read(dir.filePath("data/applications/orvane-viewer.desktop")).contains("MimeType=image/jpeg;"));
}

// The entry declares only the types answered Yes, and the program that was the default stays listed after this one,
// so that the desktop still offers it.
TEST_F(File_association, OnlyTheTypesAnsweredYesAreDeclaredAndThePreviousDefaultStaysListed) {
    Write(dir.filePath("usr/applications/gimp.desktop"), "[Desktop Entry]\nExec=/usr/bin/gimp %U\n");
    Write(dir.filePath("usr/applications/eog.desktop"), "[Desktop Entry]\nExec=/usr/bin/eog %U\n");
    Write(dir.filePath("etc/mimeapps.list"), "[Default Applications]\nimage/gif=eog.desktop;\n");
    // The two earlier defaults come from different places, jpeg from the user's list and gif from
    // the system's, and both have to be found and kept.
    Write(dir.filePath("config/mimeapps.list"), "[Default Applications]\nimage/jpeg=gimp.desktop;\n");
    answers.answer_msg(Mb::yes);
    Offer_file_association("jpg");
    answers.answer_msg(Mb::no);
    Offer_file_association("png");
    answers.answer_msg(Mb::yes);
    Offer_file_association("gif");
    EXPECT_TRUE(Is_associated("jpg", Viewer_executable()));
    EXPECT_TRUE(Is_associated("gif", Viewer_executable()));
    EXPECT_FALSE(Is_associated("png", Viewer_executable()));
    const QString entry = Read(dir.filePath("data/applications/orvane-viewer.desktop"));
    // One entry serves all types, so the Yes for gif has to add to the jpeg already declared. The
    // refused png is missing.
    EXPECT_TRUE(entry.contains("\nMimeType=image/jpeg;image/gif;\n")) << entry.toStdString();
    const QString list = Read(dir.filePath("config/mimeapps.list"));
    EXPECT_TRUE(list.contains("image/jpeg=orvane-viewer.desktop;gimp.desktop;")) << list.toStdString();
    EXPECT_TRUE(list.contains("image/gif=orvane-viewer.desktop;eog.desktop;")) << list.toStdString();
    // Only this program is the default, so the longer line checked above is not the one in the
    // defaults group.
    EXPECT_EQ(QStringList{"orvane-viewer.desktop"}, Mimeapps_defaults(list, "image/jpeg"));
}

TEST_F(File_association, NoWritesNothingAndAnAssociatedTypeAsksNothing) {
    answers.answer_msg(Mb::no);
    Offer_file_association("bmp");
    ASSERT_EQ(1, answers.messages.size());
    EXPECT_EQ(
        "This program is not the default program to open 'bmp' files. Do you want to associate it with 'bmp' "
        "files?",
        answers.messages[0]);
    EXPECT_FALSE(QFile::exists(dir.filePath("config/mimeapps.list")));

    answers.answer_msg(Mb::yes);
    // The earlier No is not remembered: the type is still not associated, so the question comes
    // again.
    Offer_file_association("bmp");
    EXPECT_TRUE(Is_associated("bmp", Viewer_executable()));
    Offer_file_association("bmp");
    // Three offers but two questions: the third finds the type associated and returns without
    // asking, so no answer was queued for it.
    EXPECT_EQ(2, answers.messages.size());
}

// The desktop's own list ("<desktop>-mimeapps.list") comes before the common one: read, and changed when it names
// another program, so that the association takes effect.
TEST_F(File_association, TheDesktopsOwnListIsReadFirstAndTakesTheNewDefault) {
    const QString exe = dir.filePath("bin/orvane");
    // The variable holds several names parted by colons. Each is lowered in case for the file
    // name, so "X-Generic" leads to x-generic-mimeapps.list.
    qputenv("XDG_CURRENT_DESKTOP", "X-Generic:Other");
    Write(dir.filePath("usr/applications/gimp.desktop"), "[Desktop Entry]\nExec=/usr/bin/gimp %U\n");
    Write(dir.filePath("usr/applications/eog.desktop"), "[Desktop Entry]\nExec=/usr/bin/eog %U\n");
    Write(dir.filePath("config/mimeapps.list"), "[Default Applications]\nimage/jpeg=gimp.desktop;\n");
    Write(dir.filePath("config/x-generic-mimeapps.list"),
          "[Default Applications]\nimage/jpeg=eog.desktop;\ntext/plain=ed.desktop;\n");
    // The common list names gimp and the desktop's list eog, so this result shows which one is
    // read first.
    EXPECT_EQ("/usr/bin/eog", Find_associated_program("jpg"));

    EXPECT_EQ("", Write_file_association("jpg", exe));
    EXPECT_EQ(exe, Find_associated_program("jpeg"));
    // Had only the common list been changed, eog would still win here. Both lists take the new
    // default, and the text/plain line stays as it was.
    EXPECT_EQ(QStringList({"orvane-viewer.desktop"}),
              Mimeapps_defaults(Read(dir.filePath("config/x-generic-mimeapps.list")), "image/jpeg"));
    EXPECT_EQ(QStringList({"ed.desktop"}),
              Mimeapps_defaults(Read(dir.filePath("config/x-generic-mimeapps.list")), "text/plain"));
    EXPECT_EQ(QStringList({"orvane-viewer.desktop"}),
              Mimeapps_defaults(Read(dir.filePath("config/mimeapps.list")), "image/jpeg"));
    // A desktop without a list of its own gets none.
    EXPECT_FALSE(QFile::exists(dir.filePath("config/other-mimeapps.list")));
}

// After the association the desktop's own tool names the program as the opener of every picture type (where
// xdg-utils is installed).
TEST_F(File_association, XdgMimeNamesTheProgramAfterwards) {
    const QString xdg_mime = QStandardPaths::findExecutable("xdg-mime");
    if (xdg_mime.isEmpty()) GTEST_SKIP() << "xdg-mime is not installed";
    const QString exe = dir.filePath("bin/orvane");
    // Unlike in the tests above, the program has to exist and be executable, because an outside
    // tool follows the entry to it.
    Write(exe, "#!/bin/sh\n");
    QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
    qputenv("XDG_CURRENT_DESKTOP", "X-Generic");
    // Another opener that xdg-mime falls back to when it cannot follow the defaults.
    Write(dir.filePath("usr/applications/gimp.desktop"),
          "[Desktop Entry]\nExec=/bin/sh %U\nMimeType=" + Picture_mime_types().join(';') + ";\nInitialPreference=9\n");
    Write(dir.filePath("config/x-generic-mimeapps.list"), "[Default Applications]\nimage/jpeg=gimp.desktop;\n");
    auto query = [&](const QString& mime) {
        QProcess p;
        // Takes in the variables set by the fixture, so the tool sees the temporary folders. HOME
        // is moved as well, to keep the real user's files out of the answer.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path());
        p.setProcessEnvironment(env);
        p.start(xdg_mime, {"query", "default", mime});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    // Shows first that the tool reads the temporary folders and follows the desktop's list.
    // Without this check the later answers would prove less.
    EXPECT_EQ("gimp.desktop", query("image/jpeg"));
    for (const Picture_type& t : kPicture_types) EXPECT_EQ("", Write_file_association(t.extension, exe));
    for (const QString& mime : Picture_mime_types())
        EXPECT_EQ("orvane-viewer.desktop", query(mime)) << mime.toStdString();
    EXPECT_TRUE(All_picture_types_associated(exe));
}

}  // namespace

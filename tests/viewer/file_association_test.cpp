#include "viewer/file_association.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/test_env.h"

namespace {

QString Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void Write(const QString& path, const QString& text) {
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

class File_association : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
            saved_.push_back({name, qgetenv(name)});
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath("etc")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath("usr")));
        Set_dialog_answerer(&answers);
    }
    void TearDown() override {
        Set_dialog_answerer(nullptr);
        for (const auto& [name, value] : saved_) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    QTemporaryDir dir;
    Scripted_answerer answers;
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

TEST(Mimeapps, DefaultIsSetAndOtherLinesStay) {
    const QString before =
        "[Default Applications]\ntext/plain=ed.desktop;\nimage/jpeg=gimp.desktop;\n\n[Added Associations]\n"
        "image/jpeg=gimp.desktop;eog.desktop;\n";
    const QString after = Mimeapps_with_default(before, "image/jpeg", "me.desktop");
    EXPECT_EQ(QStringList({"me.desktop"}), Mimeapps_defaults(after, "image/jpeg"));
    EXPECT_EQ(QStringList({"ed.desktop"}), Mimeapps_defaults(after, "text/plain"));
    EXPECT_TRUE(after.contains("image/jpeg=me.desktop;gimp.desktop;eog.desktop;")) << after.toStdString();
    // A list without the groups gets them.
    const QString fresh = Mimeapps_with_default("", "image/gif", "me.desktop");
    EXPECT_EQ(QStringList({"me.desktop"}), Mimeapps_defaults(fresh, "image/gif"));
    EXPECT_EQ(fresh, Mimeapps_with_default(fresh, "image/gif", "me.desktop"));
}

TEST(Mimeapps, ExecProgramRoundTripsThroughQuoting) {
    for (const QString exe : {"/opt/orvane/orvane", "/home/a b/$x \"q\"/orv\\ane"}) {
        EXPECT_EQ(exe, Desktop_entry_program(Viewer_desktop_entry(exe))) << exe.toStdString();
    }
    EXPECT_EQ("gimp", Desktop_entry_program("[Desktop Entry]\nExec=gimp %U\n"));
    EXPECT_EQ("", Desktop_entry_program("[Other]\nExec=gimp %U\n"));
    EXPECT_EQ("image/jpeg", Picture_mime_type(".JPG"));
    EXPECT_EQ("", Picture_mime_type("png"));
}

TEST_F(File_association, AskedPerTypeWrittenOnYesAndRecognisedAfterwards) {
    const QString exe = dir.filePath("bin/orvane");
    Write(dir.filePath("usr/applications/gimp.desktop"), "[Desktop Entry]\nExec=/usr/bin/gimp %U\n");
    Write(dir.filePath("etc/mimeapps.list"), "[Default Applications]\nimage/jpeg=gimp.desktop;\n");
    EXPECT_EQ("/usr/bin/gimp", Find_associated_program("jpg"));
    EXPECT_EQ("", Find_associated_program("gif"));
    EXPECT_FALSE(Is_associated("jpg", exe));

    EXPECT_EQ("", Write_file_association("jpg", exe));
    EXPECT_EQ(exe, Find_associated_program(".jpg"));
    EXPECT_TRUE(Is_associated("jpg", exe));
    EXPECT_FALSE(Is_associated("gif", exe));
    // The system's own list is left alone.
    EXPECT_EQ("[Default Applications]\nimage/jpeg=gimp.desktop;\n", Read(dir.filePath("etc/mimeapps.list")));
    EXPECT_TRUE(Read(dir.filePath("data/applications/orvane-viewer.desktop")).contains("MimeType=image/jpeg;"));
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
    Offer_file_association("bmp");
    EXPECT_TRUE(Is_associated("bmp", Viewer_executable()));
    Offer_file_association("bmp");
    EXPECT_EQ(2, answers.messages.size());
}

}  // namespace

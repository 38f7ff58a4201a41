#include "tagmap/map_text_exports.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>

#include "core/desktop_open.h"
#include "core/text_export.h"
#include "tagmap/map_references.h"
#include "tagmap_fixture.h"

namespace {

class Map_text_exports : public Tagmap_window_test, public Core_shell_services {
protected:
    void SetUp() override {
        Tagmap_window_test::SetUp();
        Set_core_shell_services(this);
        Set_desktop_launcher([this](const QUrl& url, std::function<void(bool)> done) {
            opened << url;
            done(true);
        });
    }
    void TearDown() override {
        Set_desktop_launcher(nullptr);
        Tagmap_window_test::TearDown();
    }
    std::optional<QString> choose_map(const QString& preset, bool) override { return preset; }
    bool open_map_view(const QString& key, bool) override {
        maps_opened << key;
        return true;
    }
    QString Export_text() {
        QFile f(Export_file_path());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QList<QUrl> opened;
    QStringList maps_opened;
};

TEST_F(Map_text_exports, PrintAndClipboardCopyTakeTheMapsItems) {
    add("Books", "novels", "Dune", "Spice");
    add("Books", "novels", "Emma");
    f_tagmap* map = Open("Books: novels");
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(Run_map_command(Map_command::export_map_to_wordpad, *map));
    EXPECT_TRUE(Export_text().contains("Books: novels\n-------------\n-- Dune\n   Spice\n-- Emma\n"));
    ASSERT_TRUE(Run_map_command(Map_command::copy_items_to_clipboard, *map));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Dune\r\nSpice\r\n\r\n, Emma");
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Map_text_exports, ATagsListBecomesAMapAndMayBeReplacedByItsReference) {
    const qint64 list = add("Books", "lists", "Reading", "- Dune\r\n- Emma, Ulysses");
    f_tagmap* map = Open("Books: lists");
    ASSERT_NE(map, nullptr);
    map->Select_tag(1);
    answers.answer_input("Reading");
    answers.answer_msg(Mb::yes);
    ASSERT_TRUE(Run_map_command(Map_command::create_items_from_content, *map));
    EXPECT_EQ(Count("select * from repos where cat='Reading'"), 3);
    EXPECT_EQ(maps_opened, QStringList({"Books: Reading"}));
    Recordset_ptr rs;
    Query_count("select item_content from repos where item_nr=" + QString::number(list), rs);
    EXPECT_EQ(rs->Field("item_content").toString(), "> Books: Reading");
}

}  // namespace

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>
#include <functional>

#include "core/common.h"
#include "core/params.h"
#include "frame_fixture.h"
#include "platform/db_engine.h"
#include "shell/f_config.h"
#include "shell/f_tip.h"
#include "shell/hot_keys.h"
#include "shell/item_menu_commands.h"
#include "shell/preference_commands.h"
#include "support/recording_player.h"

namespace {

class General_menu : public Frame_test {
protected:
    QAction* Entry(const char* name) { return Ghost()->Entry(name); }
    void Click(const char* name) {
        Entry(name)->trigger();
        Settle();
    }
};

// A sticky-capable editor stand-in: it tells whether it shows its item as a note.
class Fake_editor : public Fake_view {
public:
    Fake_editor(const Edit_request& r, std::vector<QString>* log)
        : Fake_view("f_edit", "f_edit:" + QString::number(r.slot), log), sticky_(r.sticky) {
        item_nr = r.item_nr;
    }
    bool Get_sticky_format() const override { return sticky_; }

private:
    bool sticky_;
};

}  // namespace

// Each switch flips its check mark and stores "Y" or "N"; the menu entry is the way in.
TEST_F(General_menu, SwitchesStoreTheirState) {
    struct Case {
        const char* entry;
        const char* key;
    };
    const Case cases[] = {{"m_show_toolbar", "show_toolbar"},
                          {"m_large_toolbar", "large_toolbar"},
                          {"m_open_start_map_at_startup", "global_search_auto_start"},
                          {"m_Presence_of_similar_item_indicator", "presence_of_similar_items_indicator"},
                          {"m_mind_management_functions", "mind_mgt"},
                          {"m_sounds", "sounds"},
                          {"m_mdiform_minimum_size", "mdiform_min_size"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const bool before = Entry(c.entry)->isChecked();
        Click(c.entry);
        EXPECT_EQ(Entry(c.entry)->isChecked(), !before);
        EXPECT_EQ(Get_gen_param(c.key), before ? "N" : "Y");
        Click(c.entry);
        EXPECT_EQ(Entry(c.entry)->isChecked(), before);
        EXPECT_EQ(Get_gen_param(c.key), before ? "Y" : "N");
    }
    // Sounds and automatic changes are globals as well.
    Click("m_sounds");
    EXPECT_FALSE(GLB_sounds_on);
    Click("m_allow_automatic_changes");
    EXPECT_FALSE(GLB_automatic_changes);
    Click("m_allow_automatic_changes");
    EXPECT_TRUE(GLB_automatic_changes);
    // The password check is a per-user value, on while missing.
    EXPECT_TRUE(Entry("m_skip_login")->isChecked());
    Click("m_skip_login");
    EXPECT_EQ(Parametro_da_registro("skip_login"), "N");
}

// Switching mind management off hides the random entries and closes the random views; other views stay open.
TEST_F(General_menu, MindManagementOffClosesOnlyRandomViews) {
    GLB_mind_management = true;
    Ghost()->Set_edition_menus();
    Open_map("Books");
    Random_map_of_collection(3);
    ASSERT_NE(Slot_window(View_kind::random_map, 1), nullptr);
    Click("m_mind_management_functions");
    EXPECT_FALSE(GLB_mind_management);
    EXPECT_EQ(Get_gen_param("mind_mgt"), "N");
    EXPECT_EQ(Slot_window(View_kind::random_map, 1), nullptr);
    EXPECT_NE(Map_in(1), nullptr);
    EXPECT_FALSE(Ghost()->m_random_item_view->isVisible());
    EXPECT_FALSE(Ghost()->m_random_item_from_pics_in_dir->isVisible());
}

TEST_F(General_menu, AutoDialPrefix) {
    answers.answer_input(QString("1a"));
    answers.answer_input(QString(" 9,,"));
    Change_auto_dial_prefix();
    EXPECT_EQ(answers.messages, QStringList{"Invalid value"});
    EXPECT_EQ(GLB_auto_dial_prefix, " 9,,");
    EXPECT_EQ(Get_gen_param("auto_dial_prefix"), " 9,,");
    EXPECT_EQ(Ghost()->m_change_auto_dial_prefix->text(), "Change auto-dial prefix (now =  9,,)");
    answers.answer_input(std::nullopt);
    Change_auto_dial_prefix();
    EXPECT_EQ(GLB_auto_dial_prefix, " 9,,");
    answers.answer_input(QString("0"));
    Change_auto_dial_prefix();
    EXPECT_EQ(Get_gen_param("auto_dial_prefix"), "0");
}

// A colour, No, another colour, Cancel: the colour of before, in the window and stored; the views stay open.
TEST_F(General_menu, BackgroundColourCancelRestores) {
    GLB_back_color = Color_to_long(QColor(10, 20, 30));
    Set_gen_param("back_color", QString::number(qint64(GLB_back_color)));
    Open_map("Books");
    answers.answer_color(QColor(Qt::red));
    answers.answer_msg(Mb::no);
    answers.answer_color(QColor(Qt::green));
    answers.answer_msg(Mb::cancel);
    Change_back_color();
    EXPECT_EQ(GLB_back_color, Color_to_long(QColor(10, 20, 30)));
    EXPECT_EQ(Get_gen_param("back_color"), QString::number(Color_to_long(QColor(10, 20, 30))));
    EXPECT_EQ(Mdiform()->mdi_area()->background().color(), QColor(10, 20, 30));
    EXPECT_NE(Map_in(1), nullptr);
    EXPECT_EQ(answers.captions.last(), "Changing background color");
    EXPECT_EQ(answers.color_titles, QStringList({"Change background color", "Change background color"}));
    // Cancel in the colour dialog keeps the colour; Yes keeps a new one.
    answers.answer_color(std::nullopt);
    Change_back_color();
    EXPECT_EQ(GLB_back_color, Color_to_long(QColor(10, 20, 30)));
    answers.answer_color(QColor(Qt::blue));
    answers.answer_msg(Mb::yes);
    Change_back_color();
    EXPECT_EQ(Get_gen_param("back_color"), QString::number(Color_to_long(QColor(Qt::blue))));
}

TEST_F(General_menu, BackgroundPicture) {
    // Cancel, then Yes, with no picture set: nothing changes.
    answers.answer_file(std::nullopt);
    answers.answer_msg(Mb::yes);
    Set_change_background_image();
    EXPECT_EQ(Get_gen_param("background_image"), "");
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    const QString file = env.file("back.bmp");
    ASSERT_TRUE(image.save(file));
    answers.answer_file(file);
    Set_change_background_image();
    EXPECT_EQ(GLB_background_image, file);
    EXPECT_EQ(Get_gen_param("background_image"), file);
    EXPECT_FALSE(Mdiform()->background_picture.isNull());
    // Removing it.
    answers.answer_file(std::nullopt);
    answers.answer_msg(Mb::yes);
    Set_change_background_image();
    EXPECT_EQ(Get_gen_param("background_image"), "");
    EXPECT_TRUE(Mdiform()->background_picture.isNull());
}

TEST_F(General_menu, SpecialSounds) {
    Recording_player player;
    // Cancel when no sound was ever chosen switches the default off at once.
    answers.answer_file(std::nullopt);
    Set_special_sound("sound_path_startup", "program startup");
    EXPECT_EQ(Get_gen_param("sound_path_startup"), "none");
    // A file that does not exist stores "none".
    answers.answer_file(env.file("missing.wav"));
    Set_special_sound("sound_path_expirations", "calendar item expiration events");
    EXPECT_EQ(Get_gen_param("sound_path_expirations"), "none");
    // An existing file is stored and played (silent while sounds are off).
    const QString wav = env.write_file("bell.wav", "RIFF");
    GLB_sounds_on = false;
    answers.answer_file(wav);
    Set_special_sound("sound_path_startup", "program startup");
    EXPECT_EQ(Get_gen_param("sound_path_startup"), wav);
    EXPECT_TRUE(player.played.isEmpty());
    // Cancel with a file stored asks; No keeps it.
    answers.answer_file(std::nullopt);
    answers.answer_msg(Mb::no);
    Set_special_sound("sound_path_startup", "program startup");
    EXPECT_EQ(Get_gen_param("sound_path_startup"), wav);
    EXPECT_EQ(answers.messages.last(), "Do you want to remove sound \"" + wav + "\"?");
}

TEST_F(General_menu, StickyNotesCreateAndCloseAll) {
    std::vector<Edit_request> edits;
    Register_view_factory<Edit_request>([this, &edits](const Edit_request& r) -> QWidget* {
        edits.push_back(r);
        return new Fake_editor(r, &log);
    });
    GLB_collection_name[1] = "Diary";
    answers.answer_input(QString("Buy milk"));
    const qint64 nr = Create_sticky_note();
    ASSERT_NE(nr, 0);
    auto rs = GLB_database->OpenRecordset("select * from repos where item_nr=" + QString::number(nr));
    EXPECT_EQ(rs->Field("collection").toString(), "Diary");
    EXPECT_EQ(rs->Field("cat").toString(), "Sticky notes");
    EXPECT_EQ(rs->Field("item_title").toString(), "Buy milk");
    EXPECT_EQ(rs->Field("mark").toString(), "Sticky_Note");
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_TRUE(edits[0].sticky);
    EXPECT_EQ(edits[0].item_nr, nr);

    // The same title again: a message, and no row is left behind.
    const qint64 rows = GLB_database->OpenRecordset("select * from repos")->RecordCount();
    answers.answer_input(QString("Buy milk"));
    EXPECT_EQ(Create_sticky_note(), 0);
    EXPECT_EQ(GLB_database->OpenRecordset("select * from repos")->RecordCount(), rows);
    // An empty title writes nothing.
    answers.answer_input(std::nullopt);
    EXPECT_EQ(Create_sticky_note(), 0);

    // The same note in an ordinary editor stays open.
    Open_item_editor(nr, false);
    Close_all_sticky_notes();
    Settle();
    EXPECT_EQ(Slot_window(View_kind::edit, 1), nullptr);
    EXPECT_NE(Slot_window(View_kind::edit, 2), nullptr);
}

TEST_F(General_menu, RandomItemFromLastView) {
    Hurried_clock clock;
    GLB_mind_management = true;
    GLB_collection_name[4] = "Bob's";
    struct Case {
        QString last_view;
        int table;
        QString colcat;
        QString sql;
    };
    const Case cases[] = {
        {"f_calendar", 0, "", "Select * from repos where date_expiry is not null"},
        {"f_gentabx", 4, "", "Select * from repos where collection='Bob''s'"},
        {"f_gentabx", kAll_collections, "", "Select * from repos"},
        {"f_tagmap", 0, "Bob's: stuff", "Select * from repos where collection='Bob''s'"},
        {"f_tagmap", 0, "Top map", "Select * from repos"},
        {"f_edit", 0, "", "Select * from repos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last_view.toStdString() + " " + c.colcat.toStdString());
        random_sql.clear();
        GLB_last_view = c.last_view;
        GLB_active_table = c.table;
        GLB_active_colcat = c.colcat;
        answers.answer_input(QString("1"));
        Random_item_from_last_view();
        ASSERT_EQ(random_sql.size(), 1u);
        EXPECT_EQ(random_sql[0], c.sql);
        Close_all_windows();
        Close_all_windows();
        Settle();
    }
}

TEST_F(General_menu, PictureFolderIsRemembered) {
    Hurried_clock clock;
    const QString folder = env.folder();
    answers.answer_folder(folder);
    Random_map_from_pictures_in_folder();
    EXPECT_EQ(Get_gen_param("last_picture_dir"), folder);
    EXPECT_NE(Slot_window(View_kind::random_map, 1), nullptr);
    // Cancel opens nothing and keeps the folder.
    answers.answer_folder(std::nullopt);
    Random_items_from_pictures_in_folder();
    EXPECT_EQ(Slot_window(View_kind::random_item, 1), nullptr);
    EXPECT_EQ(Get_gen_param("last_picture_dir"), folder);
    // Random items of the folder open on its pictures.
    answers.answer_folder(folder);
    answers.answer_input(QString("1"));
    Random_items_from_pictures_in_folder();
    EXPECT_NE(Slot_window(View_kind::random_item, 1), nullptr);
}

TEST(Config_layout, HiddenRowsTakeNoRoom) {
    Collection_array<bool> shown{};
    for (int i = 1; i <= kCollection_count; ++i) shown[i] = true;
    const Config_layout all = Config_grid_layout(shown, false, 195, 435, 0, 0);
    EXPECT_EQ(all.row_top[0], 310);
    EXPECT_EQ(all.row_top[1], 550);
    EXPECT_EQ(all.row_top[45], 310 + 45 * 240);
    EXPECT_EQ(all.buttons_top, all.row_top[45] + 195 + 300);
    EXPECT_EQ(all.group_top[0], 550);
    EXPECT_EQ(all.group_top[1], 790);
    shown[2] = shown[11] = false;
    const Config_layout some = Config_grid_layout(shown, true, 195, 435, 0, 0);
    EXPECT_EQ(some.row_top[2], some.row_top[1]);
    EXPECT_EQ(some.row_top[3], some.row_top[1] + 240);
    EXPECT_EQ(some.row_top[45], all.row_top[45] - 2 * 240);
    // Without the image viewer "Global find" takes the first place.
    EXPECT_EQ(some.group_top[1], all.group_top[0]);
    EXPECT_EQ(all.save_left, (all.width - 2 * 1935) / 3);
}

TEST_F(General_menu, ConfigDialogSavesShownRows) {
    GLB_mind_management = false;
    GLB_collection_enabled[20] = false;
    GLB_collection_visible[3] = false;
    Refresh_toolbar_and_menus();
    Set_gen_param("coll11_visible", "-1");
    Click("m_toolbar_and_collections");
    auto* config = Single_window_as<f_config>(Single_kind::toolbar_preferences);
    ASSERT_NE(config, nullptr);
    // Missing group keys are written as shown, whatever follows.
    for (const QString& name : f_config::Group_names()) EXPECT_EQ(Get_gen_param("icona_" + name + "_visible"), "1");
    EXPECT_FALSE(config->check_visible[11]->isVisibleTo(config));
    EXPECT_FALSE(config->check_visible[20]->isVisibleTo(config));
    EXPECT_FALSE(config->check_visible[3]->isChecked());
    EXPECT_EQ(config->check_visible[3]->y(),
              config->check_visible[2]->y() + (config->check_visible[2]->y() - config->check_visible[1]->y()));

    // Only a category box: keys and flags written, the toolbar left alone.
    QToolBar* bar = Mdiform()->Toolbar1;
    const int buttons = bar->actions().size();
    config->check_cat_open_as_tagmap[5]->click();
    const bool cat5 = config->check_cat_open_as_tagmap[5]->isChecked();
    EXPECT_FALSE(config->changed());
    QTest::keyClick(config, Qt::Key_F12);
    Settle();
    EXPECT_EQ(Single_window(Single_kind::toolbar_preferences), nullptr);
    EXPECT_EQ(Get_gen_param("cat05_open_as_table"), cat5 ? "-1" : "0");
    EXPECT_EQ(GLB_cat_open_as_table[5], cat5);
    EXPECT_EQ(Get_gen_param("coll11_visible"), "-1");
    EXPECT_EQ(Get_gen_param("coll20_visible"), "");
    EXPECT_EQ(bar->actions().size(), buttons);
    EXPECT_FALSE(Get_gen_param("f_config_top").isEmpty());

    // A visible box: the toolbar is built anew with the collection's button.
    Click("m_toolbar_and_collections");
    config = Single_window_as<f_config>(Single_kind::toolbar_preferences);
    config->check_visible[3]->click();
    EXPECT_TRUE(config->changed());
    config->b_save_and_exit->click();
    Settle();
    EXPECT_EQ(Get_gen_param("coll03_visible"), "-1");
    EXPECT_TRUE(GLB_collection_visible[3]);
    EXPECT_EQ(bar->actions().size(), buttons + 1);

    // Esc closes without saving.
    Click("m_toolbar_and_collections");
    config = Single_window_as<f_config>(Single_kind::toolbar_preferences);
    config->check_visible[3]->click();
    QTest::keyClick(config, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(Get_gen_param("coll03_visible"), "-1");
}

// At the font in use the dialog cuts neither a header nor a long collection name nor a group box.
TEST_F(General_menu, ConfigDialogShowsItsHeadersAndLongNamesWhole) {
    GLB_collection_name[2] = "Contacts of the whole family and of every friend";
    Click("m_toolbar_and_collections");
    auto* config = Single_window_as<f_config>(Single_kind::toolbar_preferences);
    ASSERT_NE(config, nullptr);
    for (int i = 1; i <= kCollection_count; ++i) {
        QLabel* name = config->lab_collection[i];
        if (!name->isVisibleTo(config)) continue;
        EXPECT_GE(name->width(), name->sizeHint().width()) << name->text().toStdString();
        EXPECT_GE(name->height(), name->fontMetrics().height()) << name->text().toStdString();
        EXPECT_LE(name->geometry().right(), config->check_visible[i]->x()) << name->text().toStdString();
    }
    int headers = 0;
    for (QLabel* label : config->findChildren<QLabel*>()) {
        if (!label->wordWrap()) continue;
        ++headers;
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        const QString last_word = label->text().section(' ', -1);
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(last_word));
    }
    EXPECT_EQ(headers, 3) << "the two tag-map headers and the group header";
    for (QCheckBox* box : config->c_icona) {
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
        EXPECT_LE(box->geometry().right(), config->width()) << box->text().toStdString();
    }
    // The tag-map boxes stand under their headers, which do not run into each other.
    EXPECT_LE(config->check_col_open_as_tagmap[1]->geometry().right(), config->check_cat_open_as_tagmap[1]->x());
}

// The key a menu entry names opens what the entry opens: the top map's ALT+0 is not shown for a table it does not
// open, whichever view CTL+0 opens "All collections" in.
TEST_F(General_menu, EachKeyShownBesideAnEntryOpensWhatTheEntryOpens) {
    // What the last action opened: "map:<reference>" or "table:<collection>".
    const auto opened = [this](const std::function<void()>& act) {
        Close_all_windows();
        Settle();
        const size_t maps = map_requests.size(), tables = table_requests.size();
        act();
        Settle();
        if (map_requests.size() > maps) return "map:" + map_requests.back().reference;
        if (table_requests.size() > tables) return "table:" + QString::number(table_requests.back().collection_idx);
        return QString("nothing");
    };
    for (const bool as_map : {false, true}) {
        GLB_coll_open_as_table[kAll_collections] = as_map;
        GLB_coll_open_as_table[3] = as_map;
        Build_collection_menus(Ghost());
        for (const char* name : {"m_collections_map", "m_collection_x_45", "m_collection_map_x_45", "m_collection_x_3",
                                 "m_collection_map_x_3"}) {
            QAction* entry = Entry(name);
            ASSERT_NE(entry, nullptr) << name;
            const QString caption = entry->text();
            SCOPED_TRACE(caption.toStdString() + (as_map ? " (as map)" : ""));
            const QString by_entry = opened([entry] { entry->trigger(); });
            ASSERT_NE(by_entry, "nothing");
            const qsizetype open = caption.lastIndexOf('(');
            if (open < 0) continue;
            const QString key = caption.mid(open + 1).chopped(1);
            const Qt::KeyboardModifiers mods = key.startsWith("ALT+") ? Qt::AltModifier : Qt::ControlModifier;
            const int qt_key = key.back().unicode();
            EXPECT_EQ(opened([&] { Global_hot_keys(mods, qt_key); }), by_entry) << key.toStdString();
        }
        // The table of all collections is reached by a key while CTL+0 opens it.
        EXPECT_EQ(Entry("m_collection_x_45")->text().contains("+0)"), !as_map);
    }
}

// No key is shown beside two entries of the general menu and its submenus: the top map's ALT+0 stands beside
// "Open top map" only, whichever view CTL+0 opens "All collections" in.
TEST_F(General_menu, NoKeyIsShownBesideTwoEntries) {
    for (const bool as_map : {false, true}) {
        GLB_coll_open_as_table[kAll_collections] = as_map;
        Build_collection_menus(Ghost());
        QMap<QString, QString> shown;
        std::function<void(QMenu*)> walk = [&](QMenu* menu) {
            for (QAction* a : menu->actions()) {
                if (!a->isVisible() || a->isSeparator()) continue;
                if (a->menu()) {
                    walk(a->menu());
                    continue;
                }
                const QString caption = a->text().trimmed();
                if (!caption.endsWith(')')) continue;
                const QString key = caption.mid(caption.lastIndexOf('(') + 1).chopped(1);
                if (!key.contains('+') && !key.startsWith('F')) continue;
                EXPECT_FALSE(shown.contains(key))
                    << key.toStdString() << " beside \"" << caption.toStdString() << "\" and \""
                    << shown.value(key).toStdString() << "\"" << (as_map ? " (as map)" : "");
                shown.insert(key, caption);
            }
        };
        walk(Ghost()->m_popup);
        EXPECT_TRUE(shown.contains("ALT+0"));
    }
}

TEST(Tips, Queries) {
    EXPECT_EQ(tips::Tip_query(1, 8, true), "select * from tips where tip_nr >= 8 order by tip_nr");
    EXPECT_EQ(tips::Tip_query(-1, 3, true), "select * from tips where tip_nr <= 3 order by tip_nr DESC");
    EXPECT_EQ(tips::Tip_query(1, 2, false),
              "select * from tips where tip_nr >= 2 and  tip_title not like '*image viewer*' and tip_title not like "
              "'*improve*' and tip_title not like '*mind management*'  order by tip_nr");
    EXPECT_EQ(tips::Text_for_edition("QVL and qvl, QVLQVL", false), "B-RDC and qvl, B-RDCB-RDC");
    EXPECT_EQ(tips::Text_for_edition("QVL", true), "QVL");
    EXPECT_EQ(tips::Last_tip_number(""), 0);
    EXPECT_EQ(tips::Last_tip_number("abc"), 0);
    EXPECT_EQ(tips::Last_tip_number("6.5"), 6);
    EXPECT_EQ(tips::Last_tip_number("7.6"), 8);
}

namespace {

class Tip_window : public General_menu {
protected:
    void SetUp() override {
        General_menu::SetUp();
        QStringList statements = {
            "CREATE TABLE tips (tip_nr INTEGER, tip_title VARCHAR(255), tip_content LONGTEXT, help_nr INTEGER)"};
        const char* rows[] = {
            "(2, 'Maps', 'Maps of QVL', 5)",
            "(3, 'The image viewer', 'Pictures', NULL)",
            "(5, 'Keys', 'Hot keys', 0)",
            "(7, 'Improve', 'Ideas', 9)",
        };
        for (const char* r : rows) statements << QString("INSERT INTO tips VALUES ") + r;
        Db_engine::CreateDatabase(Tips_file(), QString(), statements);
        // The random views on: every tip of the full edition is shown.
        GLB_mind_management = true;
    }
    f_tip* Open_tip() {
        Click("m_tips");
        return Single_window_as<f_tip>(Single_kind::tips);
    }
};

}  // namespace

TEST_F(Tip_window, SteppingWrapsAndSkipsGaps) {
    Scrivi_parametro_in_registro("last_tip_nr", "");
    f_tip* tip = Open_tip();
    ASSERT_NE(tip, nullptr);
    // 1 is below the lowest number: it wraps to the highest.
    EXPECT_EQ(tip->current_tip(), 7);
    EXPECT_EQ(tip->lab_tip_n_of_m->text(), "Tip 7 of 7");
    QTest::keyClick(tip, Qt::Key_Return);
    EXPECT_EQ(tip->current_tip(), 2);
    EXPECT_EQ(tip->lab_tip_title->text(), "Maps");
    EXPECT_TRUE(tip->b_help_topic->isEnabled());
    tip->b_next->click();
    tip->b_next->click();
    EXPECT_EQ(tip->current_tip(), 5);
    EXPECT_FALSE(tip->b_help_topic->isEnabled());
    tip->b_previous->click();
    EXPECT_EQ(tip->current_tip(), 3);
    EXPECT_EQ(Parametro_da_registro("last_tip_nr"), "3");
    // Typing changes nothing.
    tip->t_tip_content->setReadOnly(false);
    tip->t_tip_content->insertPlainText("x");
    EXPECT_EQ(tip->t_tip_content->toPlainText(), "Pictures");
    // Closing with the box unchecked turns the start-up tips off.
    tip->c_show_on_startup->setChecked(false);
    QTest::keyClick(tip, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(Single_window(Single_kind::tips), nullptr);
    EXPECT_EQ(Get_gen_param("show_tips_on_startup"), "N");
    // The next opening shows the tip after the last one, with the box checked again.
    tip = Open_tip();
    EXPECT_EQ(tip->current_tip(), 5);
    EXPECT_TRUE(tip->c_show_on_startup->isChecked());
}

TEST_F(Tip_window, BrindlecotSkipsTipsAndRenames) {
    GLB_full_edition = false;
    Scrivi_parametro_in_registro("last_tip_nr", "7");
    f_tip* tip = Open_tip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->current_tip(), 2);
    EXPECT_EQ(tip->t_tip_content->toPlainText(), "Maps of B-RDC");
    EXPECT_EQ(tip->lab_tip_n_of_m->text(), "");
    tip->b_next->click();
    EXPECT_EQ(tip->current_tip(), 5);
    // Tip 7 is left out: the steps show nothing new until the number wraps.
    tip->b_next->click();
    tip->b_next->click();
    EXPECT_EQ(tip->lab_tip_title->text(), "Keys");
    tip->b_next->click();
    EXPECT_EQ(tip->current_tip(), 2);
}

// With the random views switched off, the tips about them are left out; switched on, they are shown again.
TEST_F(Tip_window, TheRandomViewsTipIsLeftOutWhileTheyAreOff) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        GLB_mind_management = on;
        Scrivi_parametro_in_registro("last_tip_nr", "");
        f_tip* tip = Open_tip();
        ASSERT_NE(tip, nullptr);
        QStringList seen;
        for (int step = 0; step < 10; ++step) {
            seen << tip->lab_tip_title->text();
            tip->b_next->click();
        }
        EXPECT_EQ(seen.contains("Improve"), on) << seen.join("|").toStdString();
        EXPECT_TRUE(seen.contains("Maps") && seen.contains("The image viewer") && seen.contains("Keys"));
        QTest::keyClick(tip, Qt::Key_Escape);
        Settle();
    }
}

TEST_F(Tip_window, MissingOrDamagedFileGivesOneMessage) {
    QFile::remove(Tips_file());
    EXPECT_EQ(Open_tip(), nullptr);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].startsWith("The tips of the day cannot be shown"));
    env.write_file("lang.db", QByteArray(4096, 'z'));
    EXPECT_EQ(Open_tip(), nullptr);
    EXPECT_EQ(answers.messages.size(), 2);
}

// The shipped tips file holds every tip of its source, each with a title and a text.
TEST(Tips, ShippedFileMatchesItsSource) {
    QFile source(QStringLiteral(ORVANE_DATA_DIR) + "/lang.sql");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const int inserts = QString::fromUtf8(source.readAll()).count("INSERT INTO tips VALUES");
    auto db = Db_engine::OpenDatabase(QStringLiteral(ORVANE_DATA_DIR) + "/lang.db", false, true, QString());
    auto rs = db->OpenRecordset("select * from tips order by tip_nr");
    EXPECT_EQ(rs->RecordCount(), inserts);
    for (; !rs->Eof(); rs->MoveNext()) {
        EXPECT_FALSE(rs->Field("tip_title").toString().isEmpty());
        EXPECT_FALSE(rs->Field("tip_content").toString().isEmpty());
    }
}

namespace {

// The words of a topic of a shipped help page, from its heading to the next one, the markup and blanks left out.
QString Help_topic_words(const QString& page, const QString& anchor) {
    QFile f(QStringLiteral(ORVANE_DATA_DIR) + "/help/" + page);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString html = QString::fromUtf8(f.readAll());
    const qsizetype start = html.indexOf("name=\"" + anchor + "\"");
    if (start < 0) return {};
    const qsizetype end = html.indexOf("<h2>", start);
    html = html.mid(start, end < 0 ? -1 : end - start);
    html.remove(QRegularExpression("<[^>]*>"));
    return html.simplified();
}

// The parts of the list in brackets that follows lead in text ("runs the database commands (a, b, c)").
QStringList Listed_after(const QString& text, const QString& lead) {
    const qsizetype at = text.indexOf(lead + " (");
    if (at < 0) return {};
    const qsizetype open = at + lead.size() + 2;
    const qsizetype close = text.indexOf(')', open);
    QStringList parts = text.mid(open, close - open).split(", ");
    for (QString& part : parts) part = part.trimmed();
    return parts;
}

}  // namespace

// Every database command and preference the help says the general menu holds is an entry of the menu, in both
// editions' pages, and nothing it names is missing from the menu (a compaction entry, say, which the menu has not).
TEST_F(General_menu, EveryCommandAndPreferenceTheHelpNamesIsAnEntryOfTheMenu) {
    const QMap<QString, QStringList> entries = {
        {"change the password", {"m_change_password"}},
        {"rename the database", {"m_rename"}},
        {"save it under another name", {"m_save_as"}},
        {"change to another database", {"m_change_database"}},
        {"synchronise it with another one", {"m_synchronize2"}},
        {"export and import its items as a CSV file", {"m_export_csv", "m_import_csv"}},
        {"toolbar", {"m_toolbar_and_collections", "m_show_toolbar"}},
        {"background", {"m_change_back_color", "m_set_change_background_image"}},
        {"sounds", {"m_special_sounds"}},
        {"fonts", {"m_font_size"}},
        {"the automatic lock", {"m_lock_interval"}},
    };
    for (const char* page : {"orvane_help.html", "brdc_help.html"}) {
        SCOPED_TRACE(page);
        const QString topic = Help_topic_words(page, "topic2");
        ASSERT_FALSE(topic.isEmpty());
        const QStringList named =
            Listed_after(topic, "runs the database commands") + Listed_after(topic, "holds the preferences");
        EXPECT_GE(named.size(), 8) << topic.toStdString();
        for (const QString& said : named) {
            ASSERT_TRUE(entries.contains(said))
                << "the help names \"" << said.toStdString() << "\", which is no entry of the general menu";
            for (const QString& name : entries[said]) {
                const QAction* entry = Entry(name.toUtf8().constData());
                ASSERT_NE(entry, nullptr) << name.toStdString();
                EXPECT_TRUE(entry->isVisible()) << name.toStdString();
            }
        }
    }
}

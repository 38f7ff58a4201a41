/*
 * Checks window placing and measuring, font sizes, colours and icons. Sizes and positions are in
 * twips, at 15 to the pixel, so pixel sizes given to Qt come back multiplied by 15. Many tests
 * walk a table of cases, with the limit values beside their neighbours. The icon tests share a
 * fixture that registers a fake picture source for the whole process and withdraws it afterwards,
 * so it must not outlive its test.
 */
#include "core/geometry.h"

#include <QCursor>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <map>

#include "core/collections.h"
#include "core/common.h"
#include "core/window_frame.h"
#include "platform/random_source.h"
#include "platform/twips.h"
#include "support/test_env.h"

namespace {

// The free space is halved on both axes: (12000 - 6000) / 2 = 3000 and (9000 - 4000) / 2 = 2500.
// Above the taskbar, 435 twips come off the screen height first: (9000 - 435 - 4000) / 2 = 2282.5.
// A form larger than the screen gets a negative position instead of being held at 0.
TEST(Placing, Centered_position_of_a_window) {
    const struct {
        double sw, sh, fw, fh;
        bool above_taskbar;
        double left, top;
    } cases[] = {
        {12000, 9000, 6000, 4000, false, 3000, 2500},
        {12000, 9000, 6000, 4000, true, 3000, 2282.5},
        {12000, 9000, 15000, 10000, false, -1500, -500},
        {12000, 9000, 12000, 9000, true, 0, -217.5},
    };
    for (const auto& c : cases) {
        const QPointF p = Centered_position(c.sw, c.sh, c.fw, c.fh, c.above_taskbar);
        EXPECT_DOUBLE_EQ(p.x(), c.left);
        EXPECT_DOUBLE_EQ(p.y(), c.top);
    }
}

TEST(Placing, Center_form_moves_a_top_level_window) {
    QWidget form;
    form.resize(400, 266);
    // Not shown yet: the outer size is the client size plus the frame measured at start-up.
    const double fw = Form_width(&form), fh = Form_height(&form);
    // The client part is 400 * 15 = 6000 twips wide and 266 * 15 = 3990 high. The frame goes to
    // pixels and back, so the expected value has been through the same unit conversion as a size
    // set in pixels.
    EXPECT_DOUBLE_EQ(fw, 6000 + Px_to_twips(Twips_to_px(GLB_nonclient_width)));
    EXPECT_DOUBLE_EQ(fh, 3990 + Px_to_twips(Twips_to_px(GLB_nonclient_height)));
    Center_form(&form);
    const double sw = Screen_width_twips(&form), sh = Screen_height_twips(&form);
    ASSERT_GT(sw, 0);
    // A window stands on a whole pixel, so the exact centre in twips may be missed by up to one
    // pixel, which is 15 twips.
    EXPECT_NEAR(Form_left(&form), (sw - fw) / 2, 15);
    EXPECT_NEAR(Form_top(&form), (sh - fh) / 2, 15);
    Center_form_above_taskbar(&form);
    EXPECT_NEAR(Form_top(&form), (sh - 435 - fh) / 2, 15);
    EXPECT_DOUBLE_EQ(Right_of_form(&form), Form_left(&form) + fw);
    EXPECT_DOUBLE_EQ(Bottom_of_form(&form), Form_top(&form) + fh);
}

TEST(Placing, Resize_then_measure_keeps_the_outer_size_before_and_after_showing) {
    QWidget form;
    Resize_form(&form, 6000, 4500);
    EXPECT_DOUBLE_EQ(Form_width(&form), 6000);
    EXPECT_DOUBLE_EQ(Form_height(&form), 4500);
    form.show();
    // The real frame is known once the window system has shown the window, so measuring must wait
    // for this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const double w = Form_width(&form), h = Form_height(&form);
    // Feeding the measured size back must change nothing. If measuring counted the frame and
    // resizing did not, or the reverse, the window would grow or shrink by one frame per round,
    // and three rounds make such a drift plain.
    for (int i = 0; i < 3; ++i) Resize_form(&form, Form_width(&form), Form_height(&form));
    EXPECT_DOUBLE_EQ(Form_width(&form), w);
    EXPECT_DOUBLE_EQ(Form_height(&form), h);
}

// The default size of 9600 by 7200 twips is 640 by 480 pixels. The label's edges are position plus
// size: (10 + 30) * 15 = 600 for the right one and (20 + 40) * 15 = 900 for the bottom one.
TEST(Placing, Default_size_and_control_edges) {
    QWidget form;
    Set_default_form_size(&form);
    EXPECT_DOUBLE_EQ(Form_width(&form), 9600);
    EXPECT_DOUBLE_EQ(Form_height(&form), 7200);
    QLabel label("x", &form);
    label.setGeometry(10, 20, 30, 40);
    EXPECT_DOUBLE_EQ(Right_of_control(&label), 600);
    EXPECT_DOUBLE_EQ(Right_of_label(&label), 600);
    EXPECT_DOUBLE_EQ(Bottom_of_control(&label), 900);
}

// The negative cases tell this rounding from plain truncation: -1 becomes -15, where cutting
// towards zero would give 0. Exact multiples stay as they are, and 350 drops to 23 * 15 = 345.
TEST(Placing, Round_to_15_cuts_towards_minus_infinity) {
    const struct {
        double in, out;
    } cases[] = {{44, 30}, {-1, -15}, {30, 30}, {0, 0}, {14.9, 0}, {15, 15}, {-15, -15}, {350, 345}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Round_to_15(c.in), c.out) << c.in;
}

// The result is held at the largest 16-bit value instead of wrapping round: 2184 * 15 = 32760
// still fits, while 2185 * 15 = 32775 is given as 32767.
TEST(Placing, Client_sizes_in_twips_fit_16_bits) {
    const struct {
        int w, h;
        qint16 tw, th;
    } cases[] = {{100, 50, 1500, 750}, {2184, 2184, 32760, 32760}, {3000, 2185, 32767, 32767}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        QWidget form;
        form.resize(c.w, c.h);
        // Starting from -1 shows that the call really writes both values, also in the case where
        // the right answer is 0.
        int w = -1, h = -1;
        Client_size_pixels(&form, w, h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(Client_width_twips(&form), c.tw);
        EXPECT_EQ(Client_height_twips(&form), c.th);
    }
}

TEST(Placing, A_view_inside_the_main_window_is_placed_by_its_sub_window) {
    QMdiArea area;
    area.resize(800, 600);
    auto* view = new QWidget;
    QMdiSubWindow* sub = area.addSubWindow(view);
    area.show();
    // The calls are given the view, yet the sub-window around it must move: 300 / 15 = 20 and 450
    // / 15 = 30 pixels for the position, 4500 / 15 = 300 and 3000 / 15 = 200 for the outer size.
    // Measuring the view must give that outer size back.
    Move_form(view, 300, 450);
    Resize_form(view, 4500, 3000);
    EXPECT_EQ(sub->pos(), QPoint(20, 30));
    EXPECT_EQ(sub->size(), QSize(300, 200));
    EXPECT_DOUBLE_EQ(Form_width(view), 4500);
    int w = 0, h = 0;
    Client_size_pixels(sub, w, h);
    EXPECT_EQ(QSize(w, h), view->size());
    EXPECT_LT(w, 300);  // the sub-window's frame is not client area
}

// The size depends on the width available per character, up to the largest size asked for. At
// 15360 twips, 39 characters still get 24, 40 get 18 and 60 get 14. Twice the width brings 60
// characters back to 24, just as 30 get at the single width. A width of zero or less gives 14, the
// smallest size in the table, and must not lead to a division by zero.
TEST(Text, Font_size_for_text_by_characters_per_width) {
    const struct {
        int length;
        double width;
        int largest, size;
    } cases[] = {
        {30, 15360, 24, 24}, {50, 15360, 24, 18}, {60, 15360, 24, 14}, {10, 15360, 24, 24}, {10, 15360, 32, 32},
        {21, 15360, 32, 32}, {22, 15360, 32, 24}, {39, 15360, 24, 24}, {40, 15360, 24, 18}, {59, 15360, 24, 18},
        {60, 30720, 24, 24}, {10, 0, 24, 14},     {10, -15, 24, 14},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Font_size_for_text(c.length, c.width, c.largest), c.size) << c.length << " " << c.width;
    QWidget window;
    window.resize(1024, 100);
    // The overload for a widget takes the width from the window: 1024 pixels are 15360 twips, so
    // 50 characters get 18 as in the table.
    EXPECT_EQ(Font_size_for_text(50, &window, 24), 18);
}

TEST(Colours, Random_light_colours_are_light_and_repeatable) {
    // The fixed seed makes the run repeatable. That matters for the check on the lowest sum, which
    // needs the limit of 356 to be hit at least once in the 200000 draws.
    Random().seed(7);
    // The sum of three parts is at most 765, so 1000 is sure to be replaced by the first draw.
    int lowest = 1000, at_limit = 0, white = 0;
    std::vector<int> first;
    for (int i = 0; i < 200000; ++i) {
        int r, g, b;
        const int c = Random_light_color_rgb(r, g, b);
        ASSERT_GE(r + g + b, 356);
        ASSERT_TRUE(r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255);
        ASSERT_EQ(c, r + 256 * g + 65536 * b);
        lowest = std::min(lowest, r + g + b);
        at_limit += r + g + b == 356;
        white += c == 0xFFFFFF;
        if (i < 5) first.push_back(c);
    }
    EXPECT_EQ(lowest, 356);
    EXPECT_GT(at_limit, 0);
    // With the same seed, the variant without separate parts must give the same first five
    // colours, so both variants have to draw from the shared generator in the same way.
    Random().seed(7);
    for (int c : first) EXPECT_EQ(Random_light_color(), c);
}

// Red is in the lowest byte and blue in the highest, the reverse of the usual RRGGBB notation:
// 0x102030 has red 0x30 and blue 0x10, and 65535 is yellow. The way back to the number must give
// the same value.
TEST(Colours, Color_to_rgb_splits_the_parts) {
    const struct {
        int color, r, g, b;
    } cases[] = {{65535, 255, 255, 0}, {0, 0, 0, 0}, {0xFFFFFF, 255, 255, 255}, {0x102030, 0x30, 0x20, 0x10}};
    for (const auto& c : cases) {
        int r, g, b;
        Color_to_rgb(r, g, b, c.color);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(Color_from_long(c.color), QColor(c.r, c.g, c.b));
        EXPECT_EQ(Color_to_long(QColor(c.r, c.g, c.b)), c.color);
    }
}

QIcon Solid_icon(const QColor& color) {
    QPixmap p(16, 16);
    p.fill(color);
    return QIcon(p);
}

// One pixel is enough to recognise an icon here, because Solid_icon fills the whole picture with a
// single colour.
QRgb Icon_colour(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage().pixel(0, 0);
}

class Fake_icons : public Icon_source {
public:
    // An index without a picture gives a null icon, which is how the tests bring about an icon
    // that cannot be used.
    QIcon picture(int index) const override {
        const auto it = pictures.find(index);
        return it == pictures.end() ? QIcon() : it->second;
    }
    // The collection number becomes the green part of the colour, so a test can tell from a pixel
    // which collection was asked for. This works for numbers up to 255.
    QIcon own_icon(int collection) const override { return Solid_icon(QColor(0, collection, 0)); }
    std::map<int, QIcon> pictures;
};

class Icon_test : public ::testing::Test {
protected:
    // Pictures 71 and 73 are those the drag icons use, and 1 is that of a collection. Number 19 is
    // left out on purpose but gets a name, for the message about a bad icon. The white window icon
    // shows later whether a call replaced it.
    Icon_test() {
        icons.pictures[1] = Solid_icon(Qt::red);
        icons.pictures[71] = Solid_icon(Qt::yellow);
        icons.pictures[73] = Solid_icon(Qt::blue);
        Set_icon_source(&icons);
        Reset_collections_state();
        GLB_collection_name[19] = "Recipes";
        form.setWindowIcon(Solid_icon(Qt::white));
    }
    ~Icon_test() override {
        // The source points at a member of this fixture, so it is withdrawn before the members are
        // destroyed.
        Set_icon_source(nullptr);
        Reset_program_state();
        Reset_collections_state();
    }
    Temp_program_env env;
    Scripted_answerer answers;
    Fake_icons icons;
    QWidget form;
};

TEST_F(Icon_test, Collections_get_their_picture_or_their_own_icon) {
    Set_trace_on(true);
    const struct {
        int collection;
        QRgb colour;
        int trace_lines;
    } cases[] = {{1, QColor(Qt::red).rgb(), 2}, {8, QColor(0, 8, 0).rgb(), 0}, {43, QColor(0, 43, 0).rgb(), 0}};
    for (const auto& c : cases) {
        // The trace is removed before each case, so that the line count belongs to this case
        // alone. A file that was not written again reads as empty text, which gives the 0 lines
        // expected for own icons.
        QFile::remove(env.file("trace.txt"));
        Set_collection_icon(c.collection, &form);
        EXPECT_EQ(Icon_colour(form.windowIcon()), c.colour) << c.collection;
        QFile trace(env.file("trace.txt"));
        const QString text = trace.open(QIODevice::ReadOnly) ? QString::fromUtf8(trace.readAll()) : QString();
        EXPECT_EQ(text.count('\n'), c.trace_lines) << c.collection;
        if (c.trace_lines) {
            EXPECT_TRUE(text.contains("- f_tagmap form_load loading me.icon\n"));
            EXPECT_TRUE(text.endsWith("- f_tagmap form_load loaded me.icon\n"));
        }
    }
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Icon_test, A_bad_user_icon_is_reported_and_the_window_keeps_its_icon) {
    // The fake source has no picture 19, and this collection has no icon of its own to fall back
    // on. The failure is told with the collection's name, and the white icon must stay.
    Set_collection_icon(19, &form);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0], "Icon for collection Recipes has probably a bad format. ");
    EXPECT_EQ(Icon_colour(form.windowIcon()), QColor(Qt::white).rgb());
}

TEST_F(Icon_test, An_mdi_view_and_its_sub_window_both_get_the_icon) {
    QMdiArea area;
    auto* view = new QWidget;
    QMdiSubWindow* sub = area.addSubWindow(view);
    Set_collection_icon(1, view);
    EXPECT_EQ(Icon_colour(view->windowIcon()), QColor(Qt::red).rgb());
    EXPECT_EQ(Icon_colour(sub->windowIcon()), QColor(Qt::red).rgb());
}

// State 1 alone takes picture 71; both 0 and 2 take 73, so any other state is not an error but
// gets the second picture.
TEST_F(Icon_test, Drag_icons_follow_the_drag_state) {
    const struct {
        int state;
        QRgb colour;
    } cases[] = {{1, QColor(Qt::yellow).rgb()}, {0, QColor(Qt::blue).rgb()}, {2, QColor(Qt::blue).rgb()}};
    for (const auto& c : cases) {
        QWidget control;
        Set_drag_icon(&control, c.state);
        EXPECT_EQ(control.cursor().pixmap().toImage().pixel(0, 0), c.colour) << c.state;
    }
}

// This test does without the fixture, so no source is registered. A missing source is passed over
// in silence, unlike a bad picture, and a null window is accepted. Whether a collection has its
// own icon can still be asked.
TEST(Icons, Without_an_icon_source_nothing_changes) {
    Scripted_answerer answers;
    QWidget form;
    form.setWindowIcon(Solid_icon(Qt::white));
    Set_collection_icon(19, &form);
    Set_collection_icon(1, nullptr);
    EXPECT_EQ(Icon_colour(form.windowIcon()), QColor(Qt::white).rgb());
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_TRUE(Has_own_icon(13));
    EXPECT_FALSE(Has_own_icon(19));
}

}  // namespace

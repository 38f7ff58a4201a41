// The captions of the two search windows are never cut at the font in use, whatever size the window was given.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QWidget>
#include <vector>

#include "core/program_state.h"
#include "items/edit_window_fixture.h"
#include "items/f_file_search.h"
#include "items/f_global_find.h"
#include "shell/view_frame.h"
#include "shell/view_openers.h"
#include "table/f_gentabx.h"

namespace {

class Search_captions : public Item_window_test {
protected:
    void SetUp() override {
        Item_window_test::SetUp();
        Register_table_windows();
    }
    void TearDown() override {
        Set_frame_measures(0, 0, GLB_nonclient_width, GLB_nonclient_height);
        Item_window_test::TearDown();
    }
};

// What a control's caption needs: the text in the control's own font, with the style's room beside it.
int Caption_need(const QWidget* w) {
    const QStyle* style = w->style();
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return QFontMetrics(w->font()).horizontalAdvance(label->text());
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    const int text = QFontMetrics(w->font()).horizontalAdvance(QString(button->text()).remove('&'));
    if (qobject_cast<const QCheckBox*>(w))
        return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w) + text;
    return text + style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w) +
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
}

TEST_F(Search_captions, EveryCaptionedControlIsAsWideAsItsCaptionNeedsAndInsideItsWindow) {
    // A stored size far below the designed one must not squeeze the global search.
    Set_frame_measures(-3000, -1000, GLB_nonclient_width, GLB_nonclient_height);
    QPointer<f_file_search> files = qobject_cast<f_file_search*>(Open_single_window(Single_kind::file_search));
    QPointer<f_global_find> global = qobject_cast<f_global_find*>(Open_single_window(Single_kind::global_find, true));
    ASSERT_TRUE(files);
    ASSERT_TRUE(global);
    Flush();
    struct Case {
        QWidget* window;
        QWidget* control;
    };
    const std::vector<Case> cases = {
        {files, files->lab_string1},
        {files, files->c_include_dir_names},
        {files, files->b_search_file},
        {files, files->b_browse},
        {files, files->lab_init_dir_for_search},
        {files, files->b_change_init_dir_for_search},
        {files, files->lab_search_results},
        {files, files->b_stop},
        {files, files->b_create_link},
        {files, files->b_open},
        {files, files->b_exit},
        {global, global->lab_string},
        {global, global->b_start_search},
        {global, global->b_exit},
    };
    for (const Case& c : cases) {
        const QString caption = qobject_cast<const QLabel*>(c.control)
                                    ? qobject_cast<const QLabel*>(c.control)->text()
                                    : qobject_cast<const QAbstractButton*>(c.control)->text();
        SCOPED_TRACE(caption.toStdString());
        EXPECT_GE(c.control->width(), Caption_need(c.control));
        EXPECT_GE(c.control->height(), QFontMetrics(c.control->font()).height());
        // The window shows the whole control: neither its own size nor its frame's cuts it.
        EXPECT_LE(c.control->geometry().right(), c.window->width() - 1);
        EXPECT_LE(c.control->geometry().bottom(), c.window->height() - 1);
        if (const QMdiSubWindow* frame = Frame_of(c.window)) {
            EXPECT_TRUE(
                frame->contentsRect().contains(QRect(c.control->mapTo(frame, QPoint(0, 0)), c.control->size())));
        }
    }
}

}  // namespace

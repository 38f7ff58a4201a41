#pragma once

// Tab through a window by the keyboard alone: from a multi-line text box, Tab goes on to the next control and
// Shift+Tab comes back, the box's text unchanged; Ctrl+Tab types a tab into a box that can be written.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

inline void Expect_tab_leaves_the_box(QPlainTextEdit* box) {
    ASSERT_NE(box, nullptr);
    QWidget* window = box->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    box->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), box);
    const QString text = box->toPlainText();
    QTest::keyClick(box, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    EXPECT_NE(next, box);
    EXPECT_TRUE(next && window->isAncestorOf(next));
    EXPECT_EQ(box->toPlainText(), text);
    if (next && next != box) QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), box);
    QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), box);
    EXPECT_EQ(box->toPlainText(), text);
    if (box->isReadOnly()) return;
    box->setFocus(Qt::OtherFocusReason);
    box->moveCursor(QTextCursor::End);
    QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(box->toPlainText(), text + "\t");
    EXPECT_EQ(QApplication::focusWidget(), box);
}

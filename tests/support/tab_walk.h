#pragma once

// Tab through a window by the keyboard alone: from a multi-line text box, Tab goes on to the next control and
// Shift+Tab comes back, the box's text unchanged; Ctrl+Tab types a tab into a box that can be written. next and
// previous, when given, are the controls Tab and Shift+Tab must reach from the box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

inline void Expect_tab_leaves_the_box(QPlainTextEdit* box, QWidget* next = nullptr, QWidget* previous = nullptr) {
    ASSERT_NE(box, nullptr);
    QWidget* window = box->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    box->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), box);
    const QString text = box->toPlainText();
    QTest::keyClick(box, Qt::Key_Tab);
    QWidget* reached = QApplication::focusWidget();
    EXPECT_NE(reached, box);
    EXPECT_TRUE(reached && window->isAncestorOf(reached));
    if (next) {
        EXPECT_EQ(reached, next) << (reached ? reached->objectName().toStdString() : "none");
    }
    EXPECT_EQ(box->toPlainText(), text);
    if (reached && reached != box) QTest::keyClick(reached, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), box);
    QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), box);
    if (previous) {
        EXPECT_EQ(QApplication::focusWidget(), previous);
    }
    EXPECT_EQ(box->toPlainText(), text);
    if (box->isReadOnly()) return;
    box->setFocus(Qt::OtherFocusReason);
    box->moveCursor(QTextCursor::End);
    QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(box->toPlainText(), text + "\t");
    EXPECT_EQ(QApplication::focusWidget(), box);
}

// The controls the focus reaches, one after the other, by steps Tabs from the control that has it.
inline QList<QWidget*> Tab_walk(int steps) {
    QList<QWidget*> reached;
    for (int i = 0; i < steps && QApplication::focusWidget(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    return reached;
}

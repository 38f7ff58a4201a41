#pragma once

// F1 pressed in a window as the user presses it: the window active, the focus inside it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include "core/help.h"

// The help file of the sources' data folder, for the tests of the help topics.
inline void Use_shipped_help() {
    Set_help_file(QStringLiteral(ORVANE_DATA_DIR) + "/ORVANE_HELP.HLP");
}

// The heading of the topic that F1 in window opens; "" when the help shows no topic.
inline QString Heading_after_f1(QWidget* window) {
    if (QTextBrowser* old = Help_browser()) old->window()->hide();
    window->window()->show();
    window->activateWindow();
    QApplication::setActiveWindow(window->window());
    // The window must have given the focus to something in it by itself: F1 is a shortcut of the focused child, and
    // a user's F1 reaches nothing else.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != window && !window->isAncestorOf(focus))) {
        ADD_FAILURE() << "nothing is focused in " << qPrintable(window->objectName()) << " ("
                      << window->metaObject()->className() << ")";
        return {};
    }
    QTest::keyClick(focus, Qt::Key_F1);
    QTextBrowser* browser = Help_browser();
    if (!browser || !browser->window()->isVisible()) return {};
    const QString anchor = browser->source().fragment();
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorNames().contains(anchor)) return block.text();
        }
    }
    return {};
}

// Closes the help window the tests opened.
inline void Close_help() {
    if (QTextBrowser* browser = Help_browser()) delete browser->window();
    Set_help_file(QString());
}

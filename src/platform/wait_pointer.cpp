/*
 * Puts at most one wait cursor on Qt's override stack: g_on makes repeated calls do nothing and
 * pairs each restore with its push.
 */
#include "platform/wait_pointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
bool g_on = false;
}  // namespace

void Set_wait_pointer(bool on) {
    if (on == g_on || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (on) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
    g_on = on;
}

bool Wait_pointer_on() {
    return g_on;
}

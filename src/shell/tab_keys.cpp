#include "shell/tab_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>

namespace {

const char kTyped_tab[] = "orvane_ctrl_tab_types_tab";

bool Is_ctrl_tab(const QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_Tab && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

// Seen before the windows' area, which would take Ctrl+Tab to the next window: the application's filters installed
// last come first.
class Ctrl_tab_typing : public QObject {
public:
    explicit Ctrl_tab_typing(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The windows' area takes its place in front of this when it is shown; a box taking the focus puts this
        // back in front.
        if (event->type() == QEvent::FocusIn && watched != qApp) {
            qApp->installEventFilter(this);
            return false;
        }
        if (!Is_ctrl_tab(event)) return false;
        auto* box = qobject_cast<QPlainTextEdit*>(watched);
        if (!box || !box->property(kTyped_tab).toBool() || box->isReadOnly() || !box->isEnabled()) return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        box->insertPlainText(QStringLiteral("\t"));
        return true;
    }
};

}  // namespace

void Tab_moves_focus(QPlainTextEdit* box) {
    static QPointer<Ctrl_tab_typing> typing;
    if (!typing && qApp) {
        typing = new Ctrl_tab_typing(qApp);
        qApp->installEventFilter(typing);
    }
    box->setTabChangesFocus(true);
    box->setProperty(kTyped_tab, true);
    if (typing) box->installEventFilter(typing);
}

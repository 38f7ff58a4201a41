#include "core/help.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "core/edition.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/twips.h"

namespace {

QString g_help_file;

bool Document_has_anchor(const QTextDocument* doc, const QString& name) {
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorNames().contains(name)) return true;
        }
    }
    return false;
}

class Help_window : public QWidget {
public:
    explicit Help_window(QWidget* owner) : QWidget(owner, Qt::Window) {
        // An open help window must not keep the program alive once the main window has gone.
        setAttribute(Qt::WA_QuitOnClose, false);
        setWindowTitle(Application_title() + " Help");
        browser = new QTextBrowser(this);
        browser->setOpenExternalLinks(false);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser);
        resize(Twips_to_px(7500), Twips_to_px(7500));
        // A topic is scrolled to again whenever the page is laid out anew (the window's first show, a size the
        // window manager gives it) until the user moves in the page.
        browser->viewport()->installEventFilter(this);
        browser->verticalScrollBar()->installEventFilter(this);
        browser->installEventFilter(this);
    }

    // The first time it opens, the help stands beside the main window so that both can be read.
    void place_beside_main_window() {
        if (placed_) return;
        placed_ = true;
        const QWidget* main = nullptr;
        for (const QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("MDIForm1") && w->isVisible()) main = w;
        if (!main) return;
        const QScreen* screen = main->screen();
        if (!screen) return;
        move(Beside(main->frameGeometry(), frameGeometry().size(), screen->availableGeometry()));
    }

    void show_topic(const QString& document, int context) {
        if (!QFileInfo(document).isFile()) {
            anchor_.clear();
            browser->setSource(QUrl());
            browser->setHtml(QStringLiteral("<p>The help file %1 cannot be found.</p>").arg(document.toHtmlEscaped()));
        } else {
            QUrl url = QUrl::fromLocalFile(document);
            if (browser->source().adjusted(QUrl::RemoveFragment) != url) browser->setSource(url);
            const QString anchor = Help_topic_anchor(context);
            if (context > 0 && Document_has_anchor(browser->document(), anchor)) {
                url.setFragment(anchor);
                browser->setSource(url);
                anchor_ = anchor;
            } else {
                browser->setSource(url);
                anchor_ = QStringLiteral("contents");
            }
        }
        place_beside_main_window();
        show();
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
        // Shown and laid out at its size now: the topic's place is known.
        Scroll_to_topic();
    }

    QTextBrowser* browser;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Resize:
                if (watched == browser->viewport() && !anchor_.isEmpty()) {
                    // After the page has been laid out at the new width.
                    QTimer::singleShot(0, this, [this] { Scroll_to_topic(); });
                }
                break;
            case QEvent::KeyPress: {
                // The user moves in the page: it stays where they take it.
                anchor_.clear();
                // A page that is only read has no cursor to take there: Ctrl+Home and Ctrl+End go to its top and
                // its end, as Home and End do.
                const auto* key = static_cast<QKeyEvent*>(event);
                if (watched == browser && key->modifiers() == Qt::ControlModifier &&
                    (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) {
                    browser->verticalScrollBar()->triggerAction(key->key() == Qt::Key_Home
                                                                    ? QAbstractSlider::SliderToMinimum
                                                                    : QAbstractSlider::SliderToMaximum);
                    return true;
                }
                break;
            }
            case QEvent::Wheel:
            case QEvent::MouseButtonPress:
                // The user moves in the page: it stays where they take it.
                anchor_.clear();
                break;
            default:
                break;
        }
        return QWidget::eventFilter(watched, event);
    }

    // Esc closes the help as it closes the program's other windows; the browser leaves the key to its window.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    void Scroll_to_topic() {
        if (anchor_.isEmpty() || !isVisible()) return;
        browser->scrollToAnchor(anchor_);
    }

    bool placed_ = false;
    // The topic the page is kept at until the user moves in it.
    QString anchor_;
};

QPointer<Help_window> g_window;

void Open_help(QWidget* form, int context) {
    // While a modal dialog waits, only its own windows take input.
    QWidget* owner = form ? QApplication::activeModalWidget() : nullptr;
    if (owner && form->window() != owner) owner = nullptr;
    if (!g_window) {
        g_window = new Help_window(owner);
    } else if (g_window->parentWidget() != owner) {
        g_window->setParent(owner, Qt::Window);
    }
    g_window->show_topic(Help_document(Help_file()), context);
}

}  // namespace

void Set_help_file(const QString& path) {
    g_help_file = path;
}

QString Help_file() {
    if (!g_help_file.isEmpty()) return g_help_file;
    return Program_file(GLB_full_edition ? "ORVANE_HELP.HLP" : "brdc_help.hlp");
}

QString Help_document(const QString& help_file) {
    const QFileInfo info(help_file);
    return info.path() + "/help/" + info.completeBaseName().toLower() + ".html";
}

QPoint Beside(const QRect& main, const QSize& size, const QRect& screen) {
    // Right of the main window when there is room, else left of it, else against the screen's right edge.
    int x = main.right() + 1;
    if (x + size.width() > screen.right() + 1) x = main.left() - size.width();
    if (x < screen.left()) x = screen.right() + 1 - size.width();
    x = std::max(x, screen.left());
    const int y = std::clamp(main.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

QString Help_topic_anchor(int context) {
    return QStringLiteral("topic%1").arg(context);
}

void Show_help_topic(QWidget* form, int context) {
    Open_help(form, context);
}

namespace {

// F1 is a shortcut of the window's focused child. A window that becomes active with nothing that takes the focus (a
// picture, a slide show, a fresh sheet of thumbnails) would have no focused child until a click: it takes the focus
// itself then, as it does when its focused child goes away while it stays active.
class Focus_keeper : public QObject {
public:
    explicit Focus_keeper(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (!now)
                QMetaObject::invokeMethod(
                    this, [this] { Keep(false); }, Qt::QueuedConnection);
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Sent before the application hands out the focus: it gives a remembered or a tab-focusable child the focus
        // by itself, but drops it when there is none.
        if (watched == window_ && event->type() == QEvent::WindowActivate) Keep(true);
        return false;
    }

private:
    bool Child_takes_focus() const {
        if (QWidget* remembered = window_->focusWidget(); remembered && remembered->isVisible()) return true;
        const QList<QWidget*> children = window_->findChildren<QWidget*>();
        return std::any_of(children.begin(), children.end(), [this](const QWidget* c) {
            return (c->focusPolicy() & Qt::TabFocus) && c->window() == window_ && c->isVisibleTo(window_) &&
                   c->isEnabled();
        });
    }

    void Keep(bool activating) {
        if (!window_->isWindow() || !window_->isVisible() || QApplication::activeWindow() != window_) return;
        if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return;
        const QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == window_ || window_->isAncestorOf(focus))) return;
        if (activating && Child_takes_focus()) return;
        window_->setFocus(Qt::ActiveWindowFocusReason);
    }

    QWidget* window_;
};

}  // namespace

void Answer_f1(QWidget* window, int context) {
    new Focus_keeper(window);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
    f1->setObjectName(QStringLiteral("help_f1"));
    f1->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(f1, &QShortcut::activated, window, [window, context] { Show_help_topic(window, context); });
}

void Show_help_contents() {
    Open_help(nullptr, 0);
}

void Show_user_manual() {
    Show_help_contents();
}

QTextBrowser* Help_browser() {
    return g_window ? g_window->browser : nullptr;
}

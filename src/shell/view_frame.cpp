#include "shell/view_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QMargins>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

#include "shell/mdiform.h"

namespace {
// Tells when a window has really closed: a close event that was accepted is followed at once by the window's
// hiding; one that was refused is not, and the mark is dropped on the next turn of the event loop.
class Close_watch : public QObject {
public:
    Close_watch(QWidget* watched, std::function<void()> on_closed)
        : QObject(watched), on_closed_(std::move(on_closed)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            close_seen_ = true;
            QTimer::singleShot(0, this, [this] { close_seen_ = false; });
        } else if (event->type() == QEvent::Hide && close_seen_ && !fired_) {
            fired_ = true;
            on_closed_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> on_closed_;
    bool close_seen_ = false;
    bool fired_ = false;
};

// The frame of a view inside the main window. A view may close itself: its frame then goes with it.
class View_frame : public QMdiSubWindow {
public:
    View_frame() { setAttribute(Qt::WA_DeleteOnClose); }
    ~View_frame() override {
        // The view dies with its frame; handlers of the view that use the frame must not run on a half-gone frame.
        if (QWidget* view = widget()) QObject::disconnect(view, nullptr, this, nullptr);
    }

    bool closing() const { return closing_; }

    void child_closed() {
        if (closing_) return;
        closing_ = true;
        // The view has had its close handling; take it out so that the frame does not ask it again.
        QWidget* view = widget();
        if (view) {
            setWidget(nullptr);
            view->deleteLater();
        }
        close();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        const bool was_closing = closing_;
        closing_ = true;
        QMdiSubWindow::closeEvent(event);
        if (!event->isAccepted()) closing_ = was_closing;
    }

private:
    bool closing_ = false;
};

constexpr char kStands_over_views[] = "stands_over_views";

bool Over_by_design(const QMdiSubWindow* frame) {
    return frame->property(kStands_over_views).toBool();
}

// Puts the view with the keys back in front of the views stacked over it, those that stand over the views by design
// staying over it.
void Bring_keys_in_front(QMdiArea* area) {
    QMdiSubWindow* keys = area->activeSubWindow();
    if (!keys || !keys->isVisible() || keys->isMinimized() || Over_by_design(keys)) return;
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != keys && !keys->isAncestorOf(focus))) return;
    const QObjectList stacking = area->viewport()->children();  // bottom to top
    bool covered = false;
    std::vector<QPointer<QMdiSubWindow>> kept_over;
    for (qsizetype i = stacking.indexOf(keys) + 1; i > 0 && i < stacking.size(); ++i) {
        auto* frame = qobject_cast<QMdiSubWindow*>(stacking.at(i));
        if (!frame || !frame->isVisible() || frame->isMinimized()) continue;
        if (Over_by_design(frame)) {
            kept_over.emplace_back(frame);
        } else {
            covered = true;
        }
    }
    if (!covered) return;
    keys->raise();
    for (const auto& frame : kept_over) {
        if (frame) frame->raise();
    }
}

// Watches the stacking of the area's frames: a raise, a frame shown, an activation.
class Keys_in_front : public QObject {
public:
    explicit Keys_in_front(QMdiArea* area) : QObject(area), area_(area), viewport_(area->viewport()) {
        viewport_->installEventFilter(this);
        for (QObject* child : viewport_->children()) child->installEventFilter(this);
        connect(area, &QMdiArea::subWindowActivated, this, [this] { Look(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Compared with the viewport kept: as the area goes, its frames' last events come from within its
        // destructor, where it is no area any more.
        if (watched == viewport_) {
            if (event->type() == QEvent::ChildAdded) {
                QObject* child = static_cast<QChildEvent*>(event)->child();
                if (qobject_cast<QMdiSubWindow*>(child)) child->installEventFilter(this);
            }
        } else if (event->type() == QEvent::ZOrderChange || event->type() == QEvent::Show) {
            Look();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Once the stacking has settled: an activation raises its frame only after it is announced.
    void Look() {
        if (pending_) return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            Bring_keys_in_front(area_);
        });
    }

    QMdiArea* area_;
    QWidget* viewport_;
    bool pending_ = false;
};

// on_closed at most once, whichever of the ways a window can go comes first.
std::function<void()> Once(std::function<void()> on_closed) {
    auto done = std::make_shared<bool>(false);
    return [done, on_closed = std::move(on_closed)] {
        if (*done) return;
        *done = true;
        on_closed();
    };
}
}  // namespace

QMdiArea* View_area() {
    return Load_mdiform()->mdi_area();
}

QMdiSubWindow* Frame_in_area(QWidget* view, std::function<void()> on_closed) {
    QMdiArea* area = View_area();
    auto* frame = new View_frame;
    frame->setWidget(view);
    frame->setWindowTitle(view->windowTitle());
    frame->setWindowIcon(view->windowIcon());
    QObject::connect(view, &QWidget::windowTitleChanged, frame, &QWidget::setWindowTitle);
    QObject::connect(view, &QWidget::windowIconChanged, frame, &QWidget::setWindowIcon);
    area->addSubWindow(frame);
    frame->hide();
    auto finish = Once(std::move(on_closed));
    QPointer<View_frame> guarded(frame);
    new Close_watch(view, [guarded, finish] {
        finish();
        if (guarded && !guarded->closing()) guarded->child_closed();
    });
    QObject::connect(view, &QObject::destroyed, frame, [guarded, finish] {
        finish();
        if (guarded && !guarded->closing()) guarded->deleteLater();
    });
    // A view destroyed together with the frame (the main window went) is over as well.
    QObject::connect(view, &QObject::destroyed, [finish] { finish(); });
    return frame;
}

void Track_window(QWidget* window, std::function<void()> on_closed) {
    auto finish = Once(std::move(on_closed));
    QPointer<QWidget> guarded(window);
    new Close_watch(window, [guarded, finish] {
        finish();
        if (guarded && !guarded->testAttribute(Qt::WA_DeleteOnClose)) guarded->deleteLater();
    });
    QObject::connect(window, &QObject::destroyed, [finish] { finish(); });
}

QMdiSubWindow* Frame_of(const QWidget* view) {
    if (!view) return nullptr;
    auto* frame = qobject_cast<QMdiSubWindow*>(view->parentWidget());
    return frame && frame->widget() == view ? frame : nullptr;
}

void Keep_frame_minimum(QWidget* view) {
    if (QMdiSubWindow* frame = Frame_of(view))
        frame->setMinimumSize(view->minimumSize().grownBy(frame->contentsMargins()));
}

bool Frame_closing(const QWidget* view) {
    auto* frame = view ? dynamic_cast<View_frame*>(view->parentWidget()) : nullptr;
    return frame && frame->closing();
}

namespace {
quint64 g_views_shown = 0;
}  // namespace

quint64 Views_shown() {
    return g_views_shown;
}

void Show_view(QWidget* view) {
    if (!view) return;
    ++g_views_shown;
    if (QMdiSubWindow* frame = Frame_of(view)) {
        frame->show();
    } else {
        view->show();
    }
    Bring_to_front(view);
}

void Bring_to_front(QWidget* view) {
    if (!view) return;
    if (QMdiSubWindow* frame = Frame_of(view)) {
        if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
        frame->raise();
    } else {
        view->raise();
        view->activateWindow();
    }
}

void Keep_keys_in_front(QMdiArea* area) {
    constexpr char kWatched[] = "keys_kept_in_front";
    if (!area || area->property(kWatched).toBool()) return;
    area->setProperty(kWatched, true);
    new Keys_in_front(area);
}

void Let_stand_over_views(QMdiSubWindow* frame) {
    if (frame) frame->setProperty(kStands_over_views, true);
}

bool Close_view(QWidget* view) {
    if (!view) return true;
    if (QMdiSubWindow* frame = Frame_of(view)) return frame->close();
    return view->close();
}

#include "core/shell/window_manager.h"

#include "core/utils/clock.h"
#include "core/utils/print_line.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {
WindowManager *installedWindowManager = nullptr;
} // namespace

WindowManager &WindowManager::instance() {
    static QtWindowManager real;
    return installedWindowManager ? *installedWindowManager : real;
}

void WindowManager::setInstance(WindowManager *manager) { installedWindowManager = manager; }

QtWindowManager::QtWindowManager(QObject *parent) : WindowManager(parent) {}

void QtWindowManager::attach(QWidget *anyWidgetInTheWindow) { anchor_ = anyWidgetInTheWindow; }

QWidget *QtWindowManager::window() const {
    if (!anchor_)
        throw std::runtime_error("window manager: no window attached");
    return anchor_->window();
}

void QtWindowManager::watch(QWidget *w) {
    if (watched_ == w)
        return;
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = w;
    watched_->installEventFilter(this);
}

QCoro::Task<void> QtWindowManager::ensureInitialized() {
    watch(window());
    co_return;
}

QCoro::Task<void> QtWindowManager::waitUntilReadyToShow() {
    // The host embeds the application's view right after the entry point returns;
    // one turn of the event loop later the view sits in its final window.
    co_await timers::delay(std::chrono::milliseconds(0));
    watch(window());
}

QCoro::Task<void> QtWindowManager::setMinimumSize(QSizeF size) {
    window()->setMinimumSize(size.toSize());
    co_return;
}

QCoro::Task<void> QtWindowManager::setMaximumSize(QSizeF size) {
    window()->setMaximumSize(size.toSize());
    co_return;
}

QCoro::Task<void> QtWindowManager::setMaximizable(bool maximizable) {
    QWidget *w = window();
    const bool visible = w->isVisible();
    w->setWindowFlag(Qt::WindowMaximizeButtonHint, maximizable);
    if (visible) // changing window flags hides a visible window
        w->show();
    co_return;
}

QCoro::Task<void> QtWindowManager::setSize(QSizeF size) {
    window()->resize(size.toSize());
    co_return;
}

QCoro::Task<void> QtWindowManager::setPosition(QPointF position) {
    QWidget *w = window();
    const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    w->move(origin + position.toPoint());
    co_return;
}

QCoro::Task<void> QtWindowManager::setAlwaysOnTop(bool onTop) {
    QWidget *w = window();
    const bool visible = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        w->show();
    co_return;
}

std::optional<bool> QtWindowManager::isAlwaysOnTop() const {
    if (!anchor_)
        return std::nullopt;
    return anchor_->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

QCoro::Task<void> QtWindowManager::setFullScreen(bool fullScreen) {
    QWidget *w = window();
    w->setWindowState(fullScreen ? (w->windowState() | Qt::WindowFullScreen)
                                 : (w->windowState() & ~Qt::WindowFullScreen));
    co_return;
}

QCoro::Task<void> QtWindowManager::setTitle(QString title) {
    window()->setWindowTitle(title);
    co_return;
}

QCoro::Task<void> QtWindowManager::setIcon(QString iconPath) {
    const QIcon icon(iconPath);
    // A missing icon is no reason to keep the agent from working: the window shows without it.
    if (icon.availableSizes().isEmpty()) {
        printLine(QStringLiteral("Window icon cannot be read: ") + iconPath);
        co_return;
    }
    window()->setWindowIcon(icon);
    // Dialogs, the task bar and the tray's fallback show the same icon.
    QGuiApplication::setWindowIcon(icon);
    co_return;
}

QCoro::Task<void> QtWindowManager::show() {
    QWidget *w = window();
    if (w->isMinimized())
        w->showNormal();
    w->show();
    w->raise();
    co_return;
}

QCoro::Task<void> QtWindowManager::hide() {
    window()->hide();
    co_return;
}

QCoro::Task<void> QtWindowManager::focus() {
    QWidget *w = window();
    w->raise();
    w->activateWindow();
    co_return;
}

bool QtWindowManager::isVisible() const { return anchor_ && anchor_->window()->isVisible(); }

bool QtWindowManager::isMaximizable() const {
    return anchor_ && anchor_->window()->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
}

QMarginsF QtWindowManager::frameMargins() const {
    const QWindow *handle = anchor_ ? anchor_->window()->windowHandle() : nullptr;
    return handle ? QMarginsF(handle->frameMargins()) : QMarginsF();
}

// A window without a frame yet (not on screen, or made again after a change of its flags) reports none; that is
// no news.
void QtWindowManager::noteFrame() {
    if (watched_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QMarginsF frame = frameMargins();
    if (frame.isNull() || frame == reportedFrame_)
        return;
    reportedFrame_ = frame;
    Q_EMIT frameChanged();
}

void QtWindowManager::setPreventClose(bool prevent) { preventClose_ = prevent; }

void QtWindowManager::close() {
    closingForReal_ = true;
    window()->close();
    closingForReal_ = false;
}

bool QtWindowManager::eventFilter(QObject *watched, QEvent *event) {
    if (watched != watched_)
        return WindowManager::eventFilter(watched, event);
    if (event->type() == QEvent::Close && preventClose_ && !closingForReal_) {
        event->ignore();
        Q_EMIT closeRequested();
        return true;
    }
    // A window manager frames the window once it maps it, and reports the frame with the move that follows.
    if (event->type() == QEvent::Move || event->type() == QEvent::Show)
        noteFrame();
    return WindowManager::eventFilter(watched, event);
}

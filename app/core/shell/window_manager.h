#pragma once

#include <QCoroTask>
#include <QMarginsF>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

#include <optional>

class QWidget;

// Desktop window control, in logical pixels. Every call acts on the application's main window.
class WindowManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<void> ensureInitialized() = 0;
    // Completes once the window exists and may be shown.
    virtual QCoro::Task<void> waitUntilReadyToShow() = 0;
    virtual QCoro::Task<void> setMinimumSize(QSizeF size) = 0;
    virtual QCoro::Task<void> setMaximumSize(QSizeF size) = 0;
    virtual QCoro::Task<void> setMaximizable(bool maximizable) = 0;
    virtual QCoro::Task<void> setSize(QSizeF size) = 0;
    virtual QCoro::Task<void> setPosition(QPointF position) = 0;
    virtual QCoro::Task<void> setAlwaysOnTop(bool onTop) = 0;
    // Whether the window stays above the others now; nullopt when there is no window to ask.
    virtual std::optional<bool> isAlwaysOnTop() const { return std::nullopt; }
    virtual QCoro::Task<void> setFullScreen(bool fullScreen) = 0;
    virtual QCoro::Task<void> setTitle(QString title) = 0;
    virtual QCoro::Task<void> setIcon(QString iconPath) = 0;
    // Restores a minimized window, shows and raises it.
    virtual QCoro::Task<void> show() = 0;
    virtual QCoro::Task<void> hide() = 0;
    virtual QCoro::Task<void> focus() = 0;
    virtual bool isVisible() const = 0;
    virtual bool isMaximizable() const = 0;
    // The frame (title bar and borders) the window system draws around the window, as it last reported it; none
    // before the window is first on screen.
    virtual QMarginsF frameMargins() const { return {}; }
    // While on, a close request emits closeRequested instead of closing the window.
    virtual void setPreventClose(bool prevent) = 0;
    virtual void close() = 0;

    static WindowManager &instance();
    // Tests install their own; not owned. nullptr restores the real one.
    static void setInstance(WindowManager *manager);

Q_SIGNALS:
    void closeRequested();
    // The window system reported a frame other than the one it reported before, on a window neither maximized nor
    // full screen (those it fits itself): the first time once the window is on screen.
    void frameChanged();
};

// The real window control over the top-level Qt window that holds the application's view.
class QtWindowManager : public WindowManager {
    Q_OBJECT
public:
    explicit QtWindowManager(QObject *parent = nullptr);

    // The widget whose top-level window is the main window.
    void attach(QWidget *anyWidgetInTheWindow);

    QCoro::Task<void> ensureInitialized() override;
    QCoro::Task<void> waitUntilReadyToShow() override;
    QCoro::Task<void> setMinimumSize(QSizeF size) override;
    QCoro::Task<void> setMaximumSize(QSizeF size) override;
    QCoro::Task<void> setMaximizable(bool maximizable) override;
    QCoro::Task<void> setSize(QSizeF size) override;
    QCoro::Task<void> setPosition(QPointF position) override;
    QCoro::Task<void> setAlwaysOnTop(bool onTop) override;
    std::optional<bool> isAlwaysOnTop() const override;
    QCoro::Task<void> setFullScreen(bool fullScreen) override;
    QCoro::Task<void> setTitle(QString title) override;
    QCoro::Task<void> setIcon(QString iconPath) override;
    QCoro::Task<void> show() override;
    QCoro::Task<void> hide() override;
    QCoro::Task<void> focus() override;
    bool isVisible() const override;
    bool isMaximizable() const override;
    QMarginsF frameMargins() const override;
    void setPreventClose(bool prevent) override;
    void close() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window() const;
    void watch(QWidget *window);
    void noteFrame();

    QPointer<QWidget> anchor_;
    QPointer<QWidget> watched_;
    bool preventClose_ = false;
    bool closingForReal_ = false;
    QMarginsF reportedFrame_;
};

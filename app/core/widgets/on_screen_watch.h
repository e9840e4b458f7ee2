#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

// Whether a widget can be seen: shown, in a window that is mapped, exposed and not minimised.
// Ambient animations run only while it can, so a hidden or minimised window costs nothing.
class OnScreenWatch : public QObject {
    Q_OBJECT
public:
    // Watches widget for as long as both live; the watch is a child of widget.
    explicit OnScreenWatch(QWidget *widget);

    bool isOnScreen() const { return onScreen_; }

Q_SIGNALS:
    void onScreenChanged(bool onScreen);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followWindow();
    void update();

    QWidget *widget_;
    QPointer<QWidget> topLevel_;
    QPointer<QWindow> window_;
    bool onScreen_ = false;
};

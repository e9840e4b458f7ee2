#pragma once

#include "core/widgets/app_toast.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class ProgressAnimation;
class QVariantAnimation;
class ToastCountdown;
class ToastShadow;

// The view of one toast: a card that slides in, counts its time down (holding while the pointer
// rests on it), and slides out when the time is up or its close button is clicked. It lives on
// the window beside the pages; its shadow is a separate view that lets clicks through.
class ToastStack : public QWidget {
    Q_OBJECT
public:
    ToastStack(QWidget *host, const ToastEntry &entry, std::function<void()> onDismissed);
    ~ToastStack() override;

    // Slides the toast out, then tells the owner. Ignored while already leaving or gone.
    void dismiss();

    bool isLeaving() const;
    bool isHovered() const { return hovered_; }
    QRectF closeButtonRect() const;
    ToastCountdown *countdown() const { return countdown_; }
    ProgressAnimation *entrance() const { return entrance_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct CardLayout {
        QRectF icon;
        QRectF title;
        QRectF message;
        QRectF close;
        QRectF progress;
        qreal height;
    };

    CardLayout layOut(qreal width) const;
    void place();
    void setHovered(bool hovered);
    void setCloseHovered(bool hovered);
    void paintCard(QPainter &painter, bool dark);

    ToastEntry entry_;
    ToastPalette palette_;
    std::function<void()> onDismissed_;
    QImage backdrop_; // the window under the card's place, blurred
    QPoint backdropOrigin_;
    QPointer<ToastShadow> shadow_; // a sibling: the window may delete it first
    ProgressAnimation *entrance_;
    ProgressAnimation *hover_;
    ProgressAnimation *closeHover_;
    ProgressAnimation *icon_;
    ToastCountdown *countdown_;
    QVariantAnimation *countdownFrames_; // repaints the countdown bar while it runs
    bool hovered_ = false;
    bool closeHovered_ = false;
    bool closePressed_ = false;
};

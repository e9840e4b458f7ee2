/*
 * Declares a self-painted button whose colours, shadow and arrow animate between rest, hover and
 * press. The owner drives it through setLoading() and listens to pressed(); the pointer handlers
 * do the rest.
 */
#pragma once

#include "Features/auth_feature/presentation/widgets/box_shadow.h"
#include "Features/auth_feature/presentation/widgets/style_transition.h"

#include <QWidget>

class QVariantAnimation;

// The full-width Sign In button. While loading it shows a spinner and a press does nothing (the pressed
// look still shows). Pointer only.
class WindowsSignInButton : public QWidget, public BoxShadowSource {
    Q_OBJECT
public:
    explicit WindowsSignInButton(bool loading, QWidget *parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return loading_; }
    bool isPressed() const { return pressed_; }

    // The animated values; the defaults match the distances of the resting look.
    struct Look {
        QColor gradientFrom;
        QColor gradientTo;
        QColor shadow;
        qreal shadowOffset = 6;
        qreal shadowBlur = 12;
        // How far the body is drawn below its normal place, in pixels.
        qreal sink = 0;
        qreal arrowShift = 0;
        bool operator==(const Look &) const = default;
        static Look lerp(const Look &a, const Look &b, double t);
    };
    // Static and free of widget state, so the constructor can call it for the first look.
    static Look lookFor(bool hovered, bool pressed);

    std::optional<BoxShadow> boxShadow() const override;
    QRectF shadowBox() const override;

Q_SIGNALS:
    // Sent when the left button is released over the widget, not when it goes down, and not while
    // loading.
    void pressed();

protected:
    const QWidget *shadowWidget() const override { return this; }
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refresh();

    QString label_;
    bool loading_;
    bool hovered_ = false;
    bool pressed_ = false;
    StyleTransition<Look> look_;
    // Runs only while loading_ is true.
    QVariantAnimation *spinner_;
};

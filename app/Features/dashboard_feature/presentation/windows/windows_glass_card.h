#pragma once

#include <QWidget>

class QPainter;
class QVBoxLayout;
namespace overview {
struct Look;
}

// The overview's card frame: a nearly opaque surface with 20-px corners, a thin border and a soft shadow,
// holding its content with the given inner spacing.
class WindowsGlassCard : public QWidget {
public:
    static constexpr qreal cornerRadius = 20;
    static constexpr int shadowMargin = 6; // room around the surface for the shadow

    explicit WindowsGlassCard(int padding, QWidget *parent = nullptr);

    QVBoxLayout *body() const { return body_; }

    // The frame alone, for views that paint their own cards.
    static void paintFrame(QPainter &painter, const QRectF &rect, const overview::Look &look,
                           qreal radius = cornerRadius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *body_;
};

#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;

// A soft shadow under a rounded box: colour, offset and blur as the screens' drawings give them.
struct BoxShadow {
    QColor color;
    QPointF offset;
    qreal blur = 0;
    qreal radius = 0;

    bool operator==(const BoxShadow &) const = default;
};

// Paints the shadow of box (the shape itself is not drawn). Blurred images are cached.
void paintBoxShadow(QPainter &painter, const QRectF &box, const BoxShadow &shadow);

// A widget that casts a shadow around itself; the nearest ShadowHost above paints it, since a widget
// cannot draw outside its own rectangle.
class BoxShadowSource {
public:
    virtual ~BoxShadowSource() = default;
    virtual std::optional<BoxShadow> boxShadow() const = 0;
    // The shadowed box in the widget's own coordinates (all of it unless overridden).
    virtual QRectF shadowBox() const;
    // Asks the host to repaint after the shadow changed.
    void shadowChanged();

protected:
    virtual const QWidget *shadowWidget() const = 0;
};

// Paints the shadows of the BoxShadowSource widgets below it (those whose nearest host it is) over its own
// background, before the children draw.
class ShadowHost : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Subclasses paint their background, then call this.
    void paintShadows(QPainter &painter) const;
    void paintEvent(QPaintEvent *event) override;
};

/*
 * Draws an SVG asset in one colour by rendering it to an off-screen image and recolouring that on
 * every paint.
 */
#include "core/widgets/svg_image_widget.h"

#include "core/app/app_environment.h"

#include <QPainter>

#include <cmath>

SvgImageWidget::SvgImageWidget(const QString &assetPath, std::optional<qreal> width, std::optional<qreal> height,
                               QColor color, QWidget *parent)
    : QWidget(parent), renderer_(AppEnvironment::assetPath(assetPath)), color_(std::move(color)) {
    setObjectName(QStringLiteral("SvgImageWidget"));
    setAttribute(Qt::WA_TranslucentBackground);
    const QSizeF own = renderer_.isValid() ? QSizeF(renderer_.defaultSize()) : QSizeF(0, 0);
    // A side left out comes from the icon's own size, not from its proportions: a 24 × 24 icon
    // given only a width of 48 becomes 48 × 24. An unreadable file counts as 0 × 0.
    setFixedSize(int(std::lround(width.value_or(own.width()))), int(std::lround(height.value_or(own.height()))));
}

void SvgImageWidget::setColor(const QColor &color) {
    color_ = color;
    update();
}

void SvgImageWidget::paintEvent(QPaintEvent *) {
    if (!renderer_.isValid() || width() <= 0 || height() <= 0)
        return;
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels to stay sharp on scaled displays: 24 units at a ratio of 1.5 make 36
    // pixels.
    QImage icon((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        renderer_.render(&p, QRectF(QPointF(0, 0), QSizeF(icon.size())));
        // Keeps the alpha of what was rendered and replaces its colours.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(icon.rect(), color_);
    }
    // Set only after rendering, which worked in raw pixels; from here the image measures the
    // widget's size again.
    icon.setDevicePixelRatio(dpr);
    QPainter(this).drawImage(QPointF(0, 0), icon);
}

/*
 * Draws check boxes itself and leaves the other primitives to Fusion. drawPrimitive looks up the
 * theme for the widget at each paint, so no colours are cached here, and pixelMetric reserves the
 * square that drawCheckIndicator fills.
 */
#include "core/theme/theme_proxy_style.h"

#include "core/theme/active_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

constexpr int indicatorSize = 18;

void drawCheckIndicator(const CheckboxThemeData &theme, const QStyleOption &option, QPainter &painter) {
    const bool checked = option.state & QStyle::State_On;
    const bool partial = option.state & QStyle::State_NoChange;
    const bool enabled = option.state & QStyle::State_Enabled;
    const qreal side = std::min(option.rect.width(), option.rect.height());
    // Centres a square in the rect with a 1 px margin: an 18 x 18 rect at the origin gives a 16 x
    // 16 box at (1, 1).
    const QRectF box(option.rect.x() + (option.rect.width() - side) / 2.0 + 1,
                     option.rect.y() + (option.rect.height() - side) / 2.0 + 1, side - 2, side - 2);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Fades fill, mark and outline alike, so no separate disabled colours are needed.
    if (!enabled)
        painter.setOpacity(0.38);
    if (checked || partial) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.checkedFill);
        painter.drawRoundedRect(box, theme.borderRadius, theme.borderRadius);
        // The stroke grows with the box but stays at least 1.6 wide; at 18 px it is 18 / 9 = 2.
        QPen mark(theme.checkedMark, std::max(1.6, side / 9.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(mark);
        painter.setBrush(Qt::NoBrush);
        // Partial is tested first, so it wins if both states are set.
        if (partial) {
            painter.drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
                             QPointF(box.right() - box.width() * 0.25, box.center().y()));
        } else {
            QPainterPath tick;
            // Fractions of the box keep the tick's shape at any size; in the 16 px box it runs
            // from about (4.8, 9.3) through (7.9, 12.2) to (13.3, 6.1).
            tick.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
            tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
            tick.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.32);
            painter.drawPath(tick);
        }
    } else {
        painter.setBrush(theme.uncheckedFill);
        painter.setPen(QPen(theme.outlineColor, 2));
        // A 2 px pen paints 1 px to either side of its path, so the inset keeps the outer edge on
        // the same box as the filled state.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), theme.borderRadius, theme.borderRadius);
    }
    painter.restore();
}

} // namespace

ThemeProxyStyle::ThemeProxyStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ThemeProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                    const QWidget *widget) const {
    // Covers stand-alone check boxes and those in item views; a null option or painter goes to the
    // base style.
    if (option && painter && (element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck)) {
        drawCheckIndicator(ActiveTheme::of(widget).checkboxTheme, *option, *painter);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int ThemeProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const {
    if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
        return indicatorSize;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

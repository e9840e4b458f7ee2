#pragma once

#include <QProxyStyle>

// The application's base style (Fusion) with the theme's check boxes: rounded, brand green and a
// white tick when checked. Colours come from ActiveTheme, so it follows every theme change.
class ThemeProxyStyle : public QProxyStyle {
    Q_OBJECT
public:
    ThemeProxyStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};

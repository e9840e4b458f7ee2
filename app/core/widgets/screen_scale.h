#pragma once

#include <QObject>
#include <QSizeF>

#include <algorithm>

// Lengths and font sizes scaled from the design size 360 × 690 to the size of the root view, for
// views laid out against that design (the compact screens). The root view gives its own size, not
// the display's, so a window sharing the screen scales by what it has; every resize recomputes it.
class ScreenScale : public QObject {
    Q_OBJECT
public:
    static constexpr QSizeF designSize{360, 690};

    static ScreenScale &instance();

    void setScreenSize(QSizeF size);
    QSizeF screenSize() const { return size_; }

    double scaleWidth() const { return size_.width() / designSize.width(); }
    double scaleHeight() const { return size_.height() / designSize.height(); }
    // Text follows the width, but never grows past what the height allows (minimum text adaptation).
    double scaleText() const { return std::min(scaleWidth(), scaleHeight()); }

    double w(double designWidth) const { return designWidth * scaleWidth(); }
    double h(double designHeight) const { return designHeight * scaleHeight(); }
    double sp(double designFontSize) const { return designFontSize * scaleText(); }

Q_SIGNALS:
    void changed();

private:
    ScreenScale() = default;
    QSizeF size_ = designSize;
};

#pragma once

#include <algorithm>

#include <QColor>

// The application's named colours. Both themes and every screen take their fixed colours from here.
struct CColors {
    static inline const QColor primary{0x5F, 0xB1, 0x41}; // brand green
    static inline const QColor white{0xFF, 0xFF, 0xFF};
    static inline const QColor black{0x00, 0x00, 0x00};
    static inline const QColor dark{0x23, 0x23, 0x23};
    static inline const QColor textPrimary{0x27, 0x27, 0x27};
    static inline const QColor textWhite{0xF6, 0xF6, 0xF6};
    static inline const QColor grey{0x93, 0x93, 0x93};
    static inline const QColor borderPrimary{0xD9, 0xD9, 0xD9};
    static inline const QColor disabled{0xE0, 0xE0, 0xE0};
    static inline const QColor buttonDisabledLight{0xC4, 0xC4, 0xC4};
    static inline const QColor buttonDisabledDark{0x4F, 0x4F, 0x4F};
    static inline const QColor error{0xD3, 0x2F, 0x2F};
    // White at 10 % opacity: containers drawn over the dark page.
    static inline const QColor darkContainer{0xFF, 0xFF, 0xFF, 0x1A};

    // color at the given opacity, kept within 0..1 (animated opacities may overshoot).
    static QColor withOpacity(QColor color, qreal opacity) {
        color.setAlphaF(std::clamp<qreal>(opacity, 0.0, 1.0));
        return color;
    }
};

#pragma once

#include <QColor>

class QWidget;

// The dial panel's colours in the theme in effect.
struct DialPanelLook {
    bool dark = false;
    QColor backgroundTop;
    QColor backgroundBottom;
    QColor surface;      // key and control fills
    QColor surfaceHover; // the same, hovered
    QColor border;
    QColor text;
    QColor mutedText;
    QColor icon; // icons without a colour of their own

    static inline const QColor brand{0x5F, 0xB1, 0x41};
    static inline const QColor emerald{0x10, 0xB9, 0x81};
    static inline const QColor orange{0xFF, 0x98, 0x00};
    static inline const QColor red{0xEF, 0x44, 0x44};
    static inline const QColor redDeep{0xDC, 0x26, 0x26};
    static inline const QColor violet{0x8B, 0x5C, 0xF6};
    static inline const QColor sky{0x0E, 0xA5, 0xE9};
    static inline const QColor teal{0x14, 0xB8, 0xA6};
    static inline const QColor whatsApp{0x25, 0xD3, 0x66};

    static DialPanelLook of(const QWidget *context);
};

/*
 * Fills a set of colours for the widget's dark or light theme and returns it by value, so a caller
 * must ask again after a theme change.
 */
#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"

#include "core/theme/t_helper_functions.h"

DialPanelLook DialPanelLook::of(const QWidget *context) {
    DialPanelLook look;
    look.dark = THelperFunctions::isDarkMode(context);
    if (look.dark) {
        look.backgroundTop = QColor(0x1E, 0x1E, 0x24);
        look.backgroundBottom = QColor(0x14, 0x14, 0x18);
        // The fourth number is alpha, so the fill tints what lies beneath: 0x14 is 20 of 255,
        // about 8 percent white, and hovering raises it to 36, about 14 percent.
        look.surface = QColor(0xFF, 0xFF, 0xFF, 0x14);
        look.surfaceHover = QColor(0xFF, 0xFF, 0xFF, 0x24);
        look.border = QColor(0xFF, 0xFF, 0xFF, 0x1F);
        look.text = QColor(0xF6, 0xF6, 0xF6);
        look.mutedText = QColor(0x9C, 0xA3, 0xAF);
        look.icon = QColor(0xD1, 0xD5, 0xDB);
    } else {
        look.backgroundTop = QColor(0xFF, 0xFF, 0xFF);
        look.backgroundBottom = QColor(0xF3, 0xF5, 0xF7);
        look.surface = QColor(0x0F, 0x17, 0x2A, 0x0B);
        look.surfaceHover = QColor(0x0F, 0x17, 0x2A, 0x16);
        look.border = QColor(0x0F, 0x17, 0x2A, 0x1F);
        look.text = QColor(0x1F, 0x29, 0x37);
        look.mutedText = QColor(0x6B, 0x72, 0x80);
        look.icon = QColor(0x47, 0x55, 0x69);
    }
    return look;
}

/*
 * Builds the workspace's palette for a theme: page and text come from the theme, brand from
 * CColors, and the rest depend on whether it is dark.
 */
#include "Features/layout/presentation/workspace_look.h"

#include "core/theme/c_colors.h"

WorkspaceLook WorkspaceLook::of(const ThemeData &theme) {
    WorkspaceLook look;
    const bool dark = theme.isDark();
    look.page = theme.scaffoldBackgroundColor;
    look.panel = dark ? QColor(0x1B, 0x1B, 0x1B) : QColor(0xF7, 0xF8, 0xFA);
    // The fourth value is alpha: 0x1F is 31 of 255, about 12% white.
    look.border = dark ? QColor(0xFF, 0xFF, 0xFF, 0x1F) : QColor(0x00, 0x00, 0x00, 0x14);
    look.text = theme.textColor();
    look.mutedText = dark ? QColor(0xA8, 0xA8, 0xA8) : QColor(0x6B, 0x6B, 0x6B);
    look.brand = CColors::primary;
    look.brandTint = CColors::withOpacity(CColors::primary, dark ? 0.18 : 0.12);
    look.hover = dark ? QColor(0xFF, 0xFF, 0xFF, 0x12) : QColor(0x00, 0x00, 0x00, 0x0A);
    return look;
}

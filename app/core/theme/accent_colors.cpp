/*
 * Maps between stored accent indexes and colours, falling back to the default colour or index 0
 * when there is no match.
 */
#include "core/theme/accent_colors.h"

#include "core/theme/c_colors.h"

namespace AccentColors {

const std::array<QColor, count> &all() {
    static const std::array<QColor, count> colors{
        QColor(0x5F, 0xB1, 0x41), QColor(0x63, 0x66, 0xF1), QColor(0x3B, 0x82, 0xF6), QColor(0x8B, 0x5C, 0xF6),
        QColor(0xEC, 0x48, 0x99), QColor(0xF5, 0x9E, 0x0B), QColor(0x06, 0xB6, 0xD4), QColor(0xEF, 0x44, 0x44),
    };
    return colors;
}

QColor defaultColor() { return CColors::primary; }

QColor colorAt(qint64 index) {
    // Checked on the full 64-bit value before the cast, so -1 or 8 never reaches the array.
    if (index < 0 || index >= count)
        return defaultColor();
    return all()[static_cast<size_t>(index)];
}

int indexOf(const QColor &color) {
    const auto &colors = all();
    for (int i = 0; i < count; ++i) {
        // rgba compares the 8-bit channels, whereas QColor's own equality also looks at the colour
        // model.
        if (colors[static_cast<size_t>(i)].rgba() == color.rgba())
            return i;
    }
    return 0;
}

} // namespace AccentColors

/*
 * Derives variants of a theme by changing a copy, so the shared base themes stay untouched and the
 * calls can be chained.
 */
#include "core/theme/theme_data.h"

ThemeData ThemeData::withAccent(const QColor &accent) const {
    ThemeData copy = *this;
    copy.primaryColor = accent;
    copy.colorScheme.primary = accent;
    copy.colorScheme.secondary = accent;
    return copy;
}

ThemeData ThemeData::withFontFamily(const QString &family) const {
    ThemeData copy = *this;
    copy.fontFamily = family;
    return copy;
}

/*
 * Registers fallback families in Qt's font substitution table, so text in the two theme families
 * still finds a font where they are not installed.
 */
#include "core/theme/app_fonts.h"

#include "core/theme/t_app_theme.h"

#include <QFont>
#include <QStringList>

namespace AppFonts {

void install() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Substitutes are consulted only when the family itself is missing.
    QFont::insertSubstitutions(TAppTheme::latinFontFamily, {QStringLiteral("Inter"), QStringLiteral("Noto Sans")});
    // Order matters: the families are tried from first to last.
    QFont::insertSubstitutions(TAppTheme::arabicFontFamily,
                               {QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Arabic"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

} // namespace AppFonts

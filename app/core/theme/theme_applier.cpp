#include "core/theme/theme_applier.h"

#include "core/theme/active_theme.h"
#include "core/theme/app_fonts.h"
#include "core/theme/theme_proxy_style.h"
#include "core/theme/theme_style_sheet.h"

#include <QApplication>
#include <QPointer>

namespace ThemeApplier {

void apply(const ThemeData &theme) {
    AppFonts::install();
    static QPointer<ThemeProxyStyle> style;
    if (!style) {
        style = new ThemeProxyStyle;
        QApplication::setStyle(style); // the application owns it from here
    }
    // ActiveTheme first: the style draws from it while the new palette and sheet repaint everything.
    ActiveTheme::instance().setTheme(theme);
    QApplication::setPalette(ThemeStyleSheet::palette(theme));
    QApplication::setFont(theme.textTheme.bodyMedium.font(theme.fontFamily));
    qApp->setStyleSheet(ThemeStyleSheet::build(theme));
}

} // namespace ThemeApplier

#include "core/theme/active_theme.h"

#include "core/theme/t_app_theme.h"

ActiveTheme::ActiveTheme() : theme_(TAppTheme::lightTheme()) {}

ActiveTheme &ActiveTheme::instance() {
    static ActiveTheme *active = new ActiveTheme; // lives as long as the process; views may read it late
    return *active;
}

const ThemeData &ActiveTheme::of(const QWidget *) { return instance().theme(); }

void ActiveTheme::setTheme(const ThemeData &theme) {
    if (theme == theme_)
        return;
    theme_ = theme;
    Q_EMIT changed();
}

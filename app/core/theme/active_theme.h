#pragma once

#include "core/theme/theme_data.h"

#include <QObject>

class QWidget;

// The theme in effect, for views that draw their own colours. The root view sets it whenever the
// theme mode, accent or language changes (the application's palette and style sheet follow at the
// same moment). Views that paint by hand read it in paintEvent and update on changed (or on
// QEvent::PaletteChange, which arrives together).
class ActiveTheme : public QObject {
    Q_OBJECT
public:
    static ActiveTheme &instance();

    const ThemeData &theme() const { return theme_; }
    bool isDark() const { return theme_.isDark(); }

    // The theme in effect for context (any widget, or none): the application's active theme.
    static const ThemeData &of(const QWidget *context = nullptr);

    // Announces changed when the theme really differs.
    void setTheme(const ThemeData &theme);

Q_SIGNALS:
    void changed();

private:
    ActiveTheme();
    ThemeData theme_;
};

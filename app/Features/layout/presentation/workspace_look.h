#pragma once

#include "core/theme/theme_data.h"

#include <QColor>

// The workspace's colours in either theme, from the theme in effect.
struct WorkspaceLook {
    QColor page;
    QColor panel;
    QColor border;
    QColor text;
    QColor mutedText;
    QColor brand;
    QColor brandTint;
    QColor hover;

    static WorkspaceLook of(const ThemeData &theme);
};

#pragma once

#include "core/theme/theme_data.h"

#include <QColor>
#include <QString>

class AppLocalizations;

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

// The translated text of a rail label or caption given in English (as the rail's model names them).
QString workspaceText(const AppLocalizations &texts, const QString &english);
// The rail's group caption, written in capitals ("CALL LOGS") where the language has them.
QString workspaceCaption(const AppLocalizations &texts, const QString &english);

#pragma once

#include "Features/layout/logic/workspace_icon.h"

#include <QColor>
#include <QPixmap>

// The icon at size × size logical pixels for a screen of the given pixel ratio; cached.
QPixmap workspaceIcon(WorkspaceIcon icon, int size, const QColor &color, qreal devicePixelRatio = 1.0,
                      qreal strokeWidth = 1.8);

#pragma once

#include "core/app/app_mode.h"
#include "core/shell/screen_retriever.h"

#include <QCoroTask>
#include <QPointF>
#include <QSizeF>

// The window's limits, size and position for one app mode.
struct WindowGeometry {
    QSizeF minimumSize;
    QSizeF maximumSize;
    bool maximizable = false;
    QSizeF size;
    QPointF position;
};

// Pure arithmetic of the layout of a mode on a display.
WindowGeometry windowGeometryFor(AppMode mode, const DisplayMetrics &display);

// Applies the mode's geometry to the main window through the window manager; shows the window
// at the end when asked.
QCoro::Task<void> applyWindowLayout(AppMode mode, bool showWindow = false);

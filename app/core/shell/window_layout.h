#pragma once

#include "core/app/app_mode.h"
#include "core/shell/screen_retriever.h"

#include <QCoroTask>
#include <QMarginsF>
#include <QPointF>
#include <QSizeF>

// The window's limits, size and position for one app mode. Sizes are the content's, without the frame; the
// position is the frame's top-left, from the display's top-left.
struct WindowGeometry {
    QSizeF minimumSize;
    QSizeF maximumSize;
    bool maximizable = false;
    QSizeF size;
    QPointF position;
};

// Pure arithmetic of the layout of a mode on a display, for a window whose frame (title bar and borders) is frame.
WindowGeometry windowGeometryFor(AppMode mode, const DisplayMetrics &display, const QMarginsF &frame = {});

// Applies the mode's geometry to the main window through the window manager; shows the window
// at the end when asked.
QCoro::Task<void> applyWindowLayout(AppMode mode, bool showWindow = false);

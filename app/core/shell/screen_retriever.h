#pragma once

#include <QPointF>
#include <QSizeF>

// The primary display, in logical pixels.
struct DisplayMetrics {
    QSizeF size;           // the whole display
    QSizeF visibleSize;    // the work area without the task bar; empty when not reported
    QPointF visibleOrigin; // where the work area starts, from the display's top-left: a top or left panel's size
};

class ScreenRetriever {
public:
    virtual ~ScreenRetriever() = default;
    virtual DisplayMetrics primaryDisplay() const = 0;

    static ScreenRetriever &instance();
    // Tests install their own; not owned. nullptr restores the real one.
    static void setInstance(ScreenRetriever *retriever);
};

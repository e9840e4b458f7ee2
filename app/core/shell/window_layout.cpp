#include "core/shell/window_layout.h"

#include "core/shell/window_manager.h"

#include <algorithm>

namespace {

// clamp that, unlike std::clamp, tolerates lo > hi by letting the lower bound win.
double clampTo(double value, double lo, double hi) { return std::max(lo, std::min(value, hi)); }

QPointF centred(double W, double H, QSizeF size) {
    return {clampTo((W - size.width()) / 2, 0, W), clampTo((H - size.height()) / 2, 0, H)};
}

} // namespace

WindowGeometry windowGeometryFor(AppMode mode, const DisplayMetrics &display, const QMarginsF &frame) {
    const bool visibleReported = !display.visibleSize.isEmpty();
    const QSizeF visible = visibleReported ? display.visibleSize : display.size;
    // The frame the window system draws around the content is part of the window: with it, the window's least,
    // largest and opening size lie in the visible area, and so does its place.
    const double W = std::max(0.0, visible.width() - frame.left() - frame.right());
    const double H = std::max(0.0, visible.height() - frame.top() - frame.bottom());
    const double F = display.size.height();

    WindowGeometry g;
    switch (mode) {
    case AppMode::phoneAndDashboard:
    case AppMode::dashboardOnly: {
        const double mw = clampTo(1100, 0, W);
        const double mh = clampTo(760, 0, H);
        g.minimumSize = {mw, mh};
        // Maximized, the window manager fits the window to the visible area itself, often with less of a frame.
        g.maximumSize = visible;
        g.maximizable = true;
        g.size = {clampTo(0.9 * W, mw, W), clampTo(0.9 * H, mh, H)};
        g.position = centred(W, H, g.size);
        break;
    }
    case AppMode::noPermission: {
        const QSizeF fixed(clampTo(680, 0, W), clampTo(920, 0, H));
        g.minimumSize = g.maximumSize = g.size = fixed;
        g.maximizable = false;
        g.position = centred(W, H, fixed);
        break;
    }
    case AppMode::phoneOnly: {
        const double mw = clampTo(480, 0, W);
        const double mh = clampTo(700, 0, H);
        g.minimumSize = {mw, mh};
        g.maximumSize = {clampTo(850, mw, W), H};
        g.maximizable = false;
        g.size = {600, clampTo(0.95 * F, mh, H)};
        g.position = {clampTo(W - 600, 0, W), 0};
        break;
    }
    }
    if (visibleReported)
        g.position += display.visibleOrigin;
    return g;
}

QCoro::Task<void> applyWindowLayout(AppMode mode, bool showWindow) {
    WindowManager &window = WindowManager::instance();
    const WindowGeometry g =
        windowGeometryFor(mode, ScreenRetriever::instance().primaryDisplay(), window.frameMargins());
    co_await window.setMinimumSize(g.minimumSize);
    co_await window.setMaximumSize(g.maximumSize);
    co_await window.setMaximizable(g.maximizable);
    co_await window.setSize(g.size);
    co_await window.setPosition(g.position);
    noteWindowLayoutApplied(mode);
    if (showWindow)
        co_await window.show();
}

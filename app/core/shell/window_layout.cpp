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

WindowGeometry windowGeometryFor(AppMode mode, const DisplayMetrics &display) {
    const QSizeF visible = display.visibleSize.isEmpty() ? display.size : display.visibleSize;
    const double W = visible.width();
    const double H = visible.height();
    const double F = display.size.height();

    WindowGeometry g;
    switch (mode) {
    case AppMode::phoneAndDashboard:
    case AppMode::dashboardOnly: {
        const double mw = clampTo(1100, 0, W);
        const double mh = clampTo(760, 0, H);
        g.minimumSize = {mw, mh};
        g.maximumSize = {W, H};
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
    return g;
}

QCoro::Task<void> applyWindowLayout(AppMode mode, bool showWindow) {
    const WindowGeometry g = windowGeometryFor(mode, ScreenRetriever::instance().primaryDisplay());
    WindowManager &window = WindowManager::instance();
    co_await window.setMinimumSize(g.minimumSize);
    co_await window.setMaximumSize(g.maximumSize);
    co_await window.setMaximizable(g.maximizable);
    co_await window.setSize(g.size);
    co_await window.setPosition(g.position);
    noteWindowLayoutApplied(mode);
    if (showWindow)
        co_await window.show();
}

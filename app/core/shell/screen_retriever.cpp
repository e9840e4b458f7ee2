/*
 * Reports the primary screen's size and work area through Qt, unless another retriever has been
 * installed in its place.
 */
#include "core/shell/screen_retriever.h"

#include <QGuiApplication>
#include <QScreen>

#include <stdexcept>

namespace {

class QtScreenRetriever : public ScreenRetriever {
public:
    DisplayMetrics primaryDisplay() const override {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            throw std::runtime_error("no display");
        const QRect whole = screen->geometry();
        const QRect visible = screen->availableGeometry();
        // The origin is relative to the screen's own corner, not to the virtual desktop. On a 1920
        // by 1080 screen with a 32 pixel top panel, the visible size is 1920 by 1048 and the
        // origin is (0, 32).
        return {QSizeF(whole.size()), QSizeF(visible.size()), QPointF(visible.topLeft() - whole.topLeft())};
    }
};

// Not owned, so an installed retriever must stay alive until it is replaced or reset to null.
ScreenRetriever *installedScreenRetriever = nullptr;

} // namespace

ScreenRetriever &ScreenRetriever::instance() {
    static QtScreenRetriever real;
    return installedScreenRetriever ? *installedScreenRetriever : real;
}

void ScreenRetriever::setInstance(ScreenRetriever *retriever) { installedScreenRetriever = retriever; }

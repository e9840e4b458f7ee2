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
        return {QSizeF(screen->geometry().size()), QSizeF(screen->availableGeometry().size())};
    }
};

ScreenRetriever *installedScreenRetriever = nullptr;

} // namespace

ScreenRetriever &ScreenRetriever::instance() {
    static QtScreenRetriever real;
    return installedScreenRetriever ? *installedScreenRetriever : real;
}

void ScreenRetriever::setInstance(ScreenRetriever *retriever) { installedScreenRetriever = retriever; }

#include "core/widgets/platform_utils.h"

#include <QWidget>

namespace PlatformUtils {

namespace {
bool compactForced = false;
}

bool isLargeScreen(const QWidget *view) {
    // The window's size is read even though the desktop answer does not depend on it: callers ask
    // from their resize handling, and a compact build decides by it.
    const QWidget *window = view ? view->window() : nullptr;
    Q_UNUSED(window);
    return !compactForced;
}

void forceCompactScreens(bool compact) { compactForced = compact; }

} // namespace PlatformUtils

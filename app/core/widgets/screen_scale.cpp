/*
 * Holds the current view size for the shared scale object and emits changed only when a non-empty,
 * different size arrives.
 */
#include "core/widgets/screen_scale.h"

ScreenScale &ScreenScale::instance() {
    static ScreenScale scale;
    return scale;
}

// An empty size is dropped, so the last usable size stays and the scale factors never fall to
// zero.
void ScreenScale::setScreenSize(QSizeF size) {
    if (size.isEmpty() || size == size_)
        return;
    size_ = size;
    Q_EMIT changed();
}

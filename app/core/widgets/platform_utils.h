#pragma once

class QWidget;

namespace PlatformUtils {

// Whether a view lays itself out for a large screen. Reads the metrics of the view's window, so a
// view that asks again on resize follows them; this desktop build always answers true.
bool isLargeScreen(const QWidget *view);

} // namespace PlatformUtils

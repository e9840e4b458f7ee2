#pragma once

class QWidget;

namespace PlatformUtils {

// Whether a view lays itself out for a large screen. Reads the metrics of the view's window, so a
// view that asks again on resize follows them; this desktop build answers true unless compact
// screens are forced.
bool isLargeScreen(const QWidget *view);

// Makes every view lay itself out as on a phone, so that the compact screens, which the desktop
// never shows, can be opened and tested.
void forceCompactScreens(bool compact);

} // namespace PlatformUtils

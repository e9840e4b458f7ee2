#pragma once

#include <chrono>
#include <functional>

class QWidget;

// Changes the look of area under a fading snapshot of how it looked before, so a theme switch
// blends over instead of jumping. The snapshot and its animation are children of area and are
// gone when the fade ends (or with area). Runs change at once when area is not visible.
void crossFade(QWidget *area, std::chrono::milliseconds duration, const std::function<void()> &change);

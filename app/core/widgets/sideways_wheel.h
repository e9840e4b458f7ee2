#pragma once

class QAbstractScrollArea;

// A table wider than its page scrolls sideways under the wheel with Shift or with Alt held (the window system may
// already have turned an Alt turn sideways; either way it is one gesture). A plain QAbstractScrollArea gives both to
// its rows, and Shift there pages them. Only a turn that reaches the area does this: a widget in it that takes the
// wheel keeps it, and one that leaves it alone (a drop-down that never steps its value under the wheel) still
// changes nothing. Without a sideways range the turn goes on as before.
void scrollSidewaysOnShiftOrAltWheel(QAbstractScrollArea *area);

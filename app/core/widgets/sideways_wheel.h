#pragma once

class QAbstractScrollArea;

// Whatever scrolls sideways (a table or a list wider than its page, a row of chips or bars) scrolls so under the
// wheel with Shift or with Alt held, as every such area of the program does (the window system may already have
// turned an Alt turn sideways; either way it is one gesture). A plain QAbstractScrollArea gives both to its rows,
// and Shift there pages them; over a row that only scrolls sideways they reach the page beneath. Only a turn that
// reaches the area does this: a widget in it that takes the wheel keeps it, and one that leaves it alone (a
// drop-down that never steps its value under the wheel) still changes nothing. Without a sideways range the turn
// goes on as before.
void scrollSidewaysOnShiftOrAltWheel(QAbstractScrollArea *area);

#pragma once

#include "support/screen_walk.h"

class ZambrelApp;

// The dialogs that the screen walk's openers do not reach: those behind a second step (a list shown as cards,
// a settings tab, a form's field), the pickers that wait for their answer in a loop of their own, and the
// report pages' date-range panel and agent picker, opened from filter chips that bear no opener's name. Each is
// opened as the agent would, visited as "<screen>/<what>" with the dialog as the screen, and closed unanswered
// (the calendar is confirmed, to reach the time that follows it).
namespace dialog_walk {

// The workspace ("/home") must be open, and the tenant's call-log form must hold a date-and-time field and a
// lead field. Leaves the settings panel's route on the navigator.
void dialogs(ZambrelApp *root, const screen_walk::Walk::Visit &visit, int waitMs);

} // namespace dialog_walk

#pragma once

#include "Features/auth_feature/data/models/saved_user.h"

#include <functional>

class OverlayPanel;
class QWidget;

// Asks before a saved account leaves the strip: "Remove" closes the dialog and then runs onRemove;
// "Cancel", a click beside it or Escape remove nothing.
class SavedUserDeleteDialog {
public:
    static OverlayPanel *ask(QWidget *anchor, const SavedUser &user, bool dark, std::function<void()> onRemove);
};

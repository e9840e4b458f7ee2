#pragma once

#include "Features/auth_feature/data/models/saved_user.h"

#include <functional>

class OverlayPanel;
class QWidget;

// The bottom sheet that asks before a swiped saved account is removed. Once it has closed, onRemove runs
// when "Remove" closed it and onKeep on every other way of closing.
struct DeleteConfirmSheet {
    static OverlayPanel *ask(QWidget *anchor, const SavedUser &user, bool dark, std::function<void()> onRemove,
                             std::function<void()> onKeep);
};

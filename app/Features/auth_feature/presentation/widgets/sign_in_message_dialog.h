#pragma once

#include "core/utils/completer.h"

#include <QString>

class QWidget;

// The outcome message of a sign-in (failure or welcome) over the window: icon, title, message and one
// button. Stands in for the application's message dialog until the sign-in screens can use it.
class SignInMessageDialog {
public:
    enum class Kind { error, success };

    // Completes when the dialog has closed: true when its button closed it, false for a click beside it
    // or Escape.
    static Completer<bool> show(QWidget *anchor, Kind kind, const QString &title, const QString &message, const QString &button);
};

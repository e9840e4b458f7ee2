#pragma once

#include "core/widgets/status_glyph.h"

#include <QColor>
#include <QCoroTask>
#include <QString>

#include <functional>

class QWidget;

// The kind of outcome a message dialog reports; it picks the dialog's colour and icon.
enum class AppDialogType { error, success, warning, info, help };

// The accent colour and icon of a kind.
struct DialogConfig {
    QColor accent;
    StatusGlyph icon;

    static DialogConfig of(AppDialogType type);
};

// One outcome message in a modal card over the window: icon, title, message and one button. It
// stays until the user closes it (button, click beside the card, Escape); the returned task
// completes once it is closed, whichever way, also when its window goes away.
class AppDialog {
public:
    static QCoro::Task<void> showError(QWidget *context, QString message, QString title);
    // onConfirm runs after the button closed the dialog, never on other ways of closing.
    static QCoro::Task<void> showSuccess(QWidget *context, QString title, QString message, QString buttonText,
                                         std::function<void()> onConfirm = {});

private:
    static QCoro::Task<void> showDialog(QString buttonText, QWidget *context, QString message,
                                        std::function<void()> onConfirm, QString title, AppDialogType type);
};

#include "core/widgets/permission_prompt_bar.h"

#include "core/services/desktop_permission_service.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"
#include "core/widgets/find_above.h"
#include "core/widgets/message_bar_area.h"

#include <QPointer>

void PermissionPromptBar::show(QWidget *context, const QString &message, DesktopPermissionService &service) {
    try {
        MessageBarHost *host = context ? findAbove<MessageBarHost>(context) : nullptr;
        if (!host)
            return;
        MessageBarRequest bar;
        bar.text = message;
        bar.background = QColor(QString::fromLatin1(color));
        bar.actionLabel = QStringLiteral("Settings");
        bar.actionColor = Qt::white;
        bar.action = [service = QPointer<DesktopPermissionService>(&service)] {
            if (service)
                service->openSystemPrivacySettings();
        };
        // Never kept past its time: the view above a showing bar is laid out short of it, so a bar
        // that stayed would keep the call's controls out of their place.
        bar.duration = duration;
        bar.dismissOnClick = true;
        host->showMessageBar(bar);
    } catch (...) {
        printLine(QStringLiteral("[DesktopPermissionService] Could not show permission SnackBar: ") +
                  errorText(std::current_exception(), nonStandardErrorText));
    }
}

/*
 * Turns each notice of the dial panel's controller into a bar on the window: a microphone
 * permission notice goes to the prompt bar along with the permission service, and any other kind
 * becomes a message request with the text, colour and icon that the dial texts give it.
 */
#include "Features/layout/presentation/mobile/compact_call_notices.h"

#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/desktop_dial_panel.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"
#include "core/di/service_locator.h"
#include "core/services/desktop_permission_service.h"
#include "core/widgets/find_above.h"
#include "core/widgets/message_bar_area.h"
#include "core/widgets/permission_prompt_bar.h"

CompactCallNotices::CompactCallNotices(QWidget *layout) : QObject(layout), layout_(layout) {
    setObjectName(QStringLiteral("compactCallNotices"));
    // With no controller registered there is nothing to follow, so the object stays idle instead
    // of asking the locator for one.
    if (!sl().isRegistered<DialPanelController>())
        return;
    connect(&sl().get<DialPanelController>(), &DialPanelController::notice, this, &CompactCallNotices::show);
}

void CompactCallNotices::show(const DialPanelNotice &notice) {
    // The pointer clears itself when the layout is destroyed, so a late notice is dropped.
    if (!layout_)
        return;
    // The window, not the layout's page: another page or a pop-up may be on top of it.
    QWidget *window = layout_->window();
    const QString text = dial_texts::noticeText(window, notice);
    if (notice.kind == DialPanelNoticeKind::microphonePermission) {
        if (!findAbove<MessageBarHost>(window))
            new CrmFloatingBar(window);
        PermissionPromptBar::show(window, text, DesktopPermissionService::instance());
        return;
    }
    MessageBarRequest request;
    request.text = text;
    request.background = dial_texts::noticeColor(notice.kind);
    request.icon = dial_texts::noticeIcon(notice.kind);
    request.duration = DesktopDialPanel::barDuration;
    crm_page::showRequest(window, request);
}

/*
 * Shows a call list as a layer filling its host window and lets the opener await its closing. A
 * display function builds the list's widget without a parent and hands it to showPopup, which puts
 * it in a popup and suspends until the popup's completer is fulfilled. Closing also schedules the
 * popup's deletion, and the content, being its child, goes with it. The answered list takes a side
 * panel instead when the host is wide enough.
 */
#include "Features/crm_features/shared/presentation/call_list_popups.h"

#include "Features/crm_features/answerd_features/presentation/mobile/mobile_answered_calls_view.h"
#include "Features/crm_features/answerd_features/presentation/windows/windows_answered_calls_view.h"
#include "Features/crm_features/missed_display/presentation/mobile/mobile_missed_calls_view.h"
#include "Features/crm_features/outbound_features/presentation/mobile/mobile_outbound_view.h"
#include "core/theme/active_theme.h"
#include "core/widgets/side_panel_dialog.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

CallListPopup::CallListPopup(QWidget *host, QWidget *content) : OverlayLayer(host), content_(content) {
    setObjectName(QStringLiteral("callListPopup"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content_->setParent(this);
    layout->addWidget(content_);
    hostResized();
}

CallListPopup *CallListPopup::openOver(const QWidget *context) {
    QWidget *host = OverlayLayer::hostOf(context);
    if (!host)
        return nullptr;
    // A closed popup stays a child of the host until its deferred deletion runs, so completed ones
    // are passed over.
    for (CallListPopup *popup : host->findChildren<CallListPopup *>(QString(), Qt::FindDirectChildrenOnly))
        if (!popup->closed_.isCompleted())
            return popup;
    return nullptr;
}

void CallListPopup::close() {
    // A second call must not complete closed_ again or repeat the teardown.
    if (closed_.isCompleted())
        return;
    hide();
    restoreFocus();
    deleteLater();
    // Completing comes last: whoever waits finds the popup hidden, focus restored and deletion
    // scheduled.
    closed_.complete(true);
}

void CallListPopup::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), ActiveTheme::of(this).scaffoldBackgroundColor);
}

void CallListPopup::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back)
        close();
    else
        OverlayLayer::keyPressEvent(event);
}

void CallListPopup::hostResized() {
    if (const QWidget *host = parentWidget())
        setGeometry(host->rect());
}

namespace call_popup_detail {

QCoro::Task<void> showPopup(QWidget *context, QWidget *content) {
    QWidget *host = OverlayLayer::hostOf(context);
    if (!host) {
        // No popup takes ownership here, so the parentless content is deleted and the caller's
        // await ends at once.
        delete content;
        co_return;
    }
    auto *popup = new CallListPopup(host, content);
    // Taken before waiting, so that the await does not read a member of a popup that deletes
    // itself on closing.
    Completer<bool> closed = popup->closed();
    popup->show();
    popup->raise();
    popup->setFocus(Qt::PopupFocusReason);
    co_await closed;
}

} // namespace call_popup_detail

using namespace call_popup_detail;

QCoro::Task<void> displayMissedCalls(QWidget *context) {
    auto *scope = new CallListScope<MissedCallsCubit>([](QWidget *parent) {
        auto *body = new MissedCallsViewBody(parent);
        body->attachPaging();
        return body;
    });
    QCoro::Task<void> showing = showPopup(context, scope);
    co_await std::move(showing);
}

QCoro::Task<void> displayOutboundCalls(QWidget *context) {
    auto *scope = new CallListScope<OutboundCubit>([](QWidget *parent) {
        auto *body = new OutboundCallsViewBody(parent);
        body->attachPaging();
        return body;
    });
    QCoro::Task<void> showing = showPopup(context, scope);
    co_await std::move(showing);
}

QCoro::Task<void> displayAnswerdCalls(QWidget *context) {
    QWidget *host = OverlayLayer::hostOf(context);
    // Without a host this falls through to showPopup, which deletes the new route and returns.
    if (host && side_panel_layout::showsSidePanel(host->width())) {
        auto *provider = new CallListProvider<AnswerdCallsCubit, WindowsAnsweredCallsView>(false);
        QCoro::Task<std::any> showing = showWindowsSidePanelDialog(provider, context, 900);
        co_await std::move(showing);
        co_return;
    }
    QCoro::Task<void> showing = showPopup(context, new AnsweredCallsRoute);
    co_await std::move(showing);
}

// Hand-offs from the running call to the CRM sections and the messaging service.
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"

#include "Features/crm_features/call_logs_features/logic/call_logs_view_handoffs.h"
#include "Features/crm_features/leads_features/logic/leads_view_handoffs.h"
#include "Features/crm_features/shared/logic/crm_api_access.h"
#include "Features/crm_features/shared/logic/crm_lookup_service.h"
#include "Features/layout/logic/current_permissions.h"
#include "Features/settings_feature/data/settings_service.h"
#include "core/networking/api_service.h"
#include "core/services/desktop_seams.h"
#include "core/utils/clock.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"

#include <QUrlQuery>

void DialPanelController::whatsAppFromCall() {
    const QString number = callNumber();
    // The chat page shows the number: not for an agent who may not see it.
    if (number.isEmpty() || !state().showCid)
        return;
    QString digits;
    // Only the digits 0 to 9 are kept, so a plus sign, spaces and letters drop out; an identity
    // without digits opens nothing.
    for (const QChar c : number) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    if (digits.isEmpty())
        return;
    // A leading 0 is taken as a national number: "01000000000" becomes "+201000000000". Digits
    // that already start with the country code, as in "201000000000", only get the plus and give
    // the same result.
    const QString international =
        (digits.startsWith(QLatin1Char('0')) ? QStringLiteral("+2") : QStringLiteral("+")) + digits;
    QUrl url(SettingsService::instance().clickToChatAddress());
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return;
    // The path and query replace whatever the configured address carried; only its scheme, host
    // and other parts remain.
    url.setPath(QStringLiteral("/send"));
    QUrlQuery query;
    query.setQueryItems({{QStringLiteral("phone"), international}});
    url.setQuery(query);
    DesktopSeams::openExternalUrl(url);
}

void DialPanelController::addCallLogFromCall() {
    const QString number = callNumber();
    if (number.isEmpty())
        return;
    std::optional<QString> direction = state().callDirection;
    // Once the state has no direction, the last call's direction is used, but only for the very
    // same number; another number goes without one.
    if (!direction && number == lastCallNumber_)
        direction = lastCallDirection_;
    runDetached(fetchLinkedIdThenHandOff(number, direction));
}

// Fetches the active call's linked id, then hands the call log over and asks for its section. The
// arguments are taken by value because they must survive the await.
QCoro::Task<void> DialPanelController::fetchLinkedIdThenHandOff(QString number, std::optional<QString> direction) {
    // The same session check as every CRM request: nothing is handed off without a token and a company.
    const std::shared_ptr<ApiService> api = openCrmApi();
    if (!api)
        co_return;
    QPointer<DialPanelController> self(this);
    // The sign-in number is taken before the await, so a sign-out during the request can be
    // noticed afterwards.
    const int signIn = signInRun_;
    CallLogHandoff handoff;
    handoff.phone = number;
    handoff.direction = std::move(direction);
    try {
        const HttpResponse response = co_await api->getActiveLinkedId();
        if (response.statusCode == 200) {
            const Json body = response.json();
            const Json *data = body.is_object() && body.contains("data") ? &body.at("data") : nullptr;
            // Each level is checked by type; a missing or non-string linkedid leaves the field
            // unset, and the hand-off still goes ahead.
            if (data && data->is_object() && data->contains("linkedid") && data->at("linkedid").is_string()) {
                const QString linkedId = QString::fromStdString(data->at("linkedid").get<std::string>());
                if (!linkedId.isEmpty())
                    handoff.linkedId = linkedId;
            }
        }
    } catch (...) {
        // The call log can be written without the linked id.
    }
    // self is tested first, since the controller may have been destroyed during the request; after
    // a sign-out the old agent's call must not reach the next one.
    if (!self || !self->isSameSignIn(signIn))
        co_return;
    // This is the time of the hand-off, after the request has finished, not the start of the call.
    handoff.callDate = Clock::instance().now().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // The hand-off is stored before the section is requested, so it is already there when the
    // section opens.
    CallLogsViewHandoffs::instance().handOff(std::move(handoff));
    Q_EMIT sectionRequested(DashboardSection::callLogs);
}

void DialPanelController::editLeadFromCall() {
    const std::optional<int> leadId = state().crmLeadId;
    if (!leadId)
        return;
    // Only the lead's id is handed over, again ahead of the section request.
    LeadsViewHandoffs::instance().pendingEditLead.setValue(Lead::withId(*leadId));
    Q_EMIT sectionRequested(DashboardSection::leads);
}

void DialPanelController::createLeadFromCall() {
    const QString number = callNumber();
    if (number.isEmpty())
        return;
    LeadsViewHandoffs::instance().pendingPrefillPhone.setValue(number);
    Q_EMIT sectionRequested(DashboardSection::leads);
}

void DialPanelController::onLeadCreatedFromLeadsView() {
    ValueNotifier<std::optional<QString>> &created = LeadsViewHandoffs::instance().leadCreatedForPhone;
    const std::optional<QString> phone = created.value();
    printLine(QStringLiteral("[DialPad] _onLeadCreatedFromLeadsView phone=") + shownNumber(phone));
    if (!phone)
        return;
    // Consumes the value so that one lead is handled once. If clearing it signals a change, the
    // nested run finds no phone and returns.
    created.setValue(std::nullopt);
    const std::optional<QString> number = state().callNum;
    // The match is exact and against callNum alone: a lead created for another number leaves the
    // shown party untouched.
    if (!number || *number != *phone) {
        printLine(QStringLiteral("[DialPad] Skipping re-lookup: condition not met"));
        return;
    }
    printLine(QStringLiteral("[DialPad] Re-running CRM lookup for ") + shownNumber(number));
    // The old name goes before the lookup starts, so it is not shown as current while the result
    // is awaited.
    update([](DialPanelState &next) { next.forgetPartyName(); });
    runDetached(lookUpCaller(currentCall_, *number));
}

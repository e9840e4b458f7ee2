/*
 * Connects the softphone controller to its event sources and holds the path by which its state is
 * published. The constructor sets the default microphone functions, subscribes to the audio
 * watches, preferences and shared services, and attaches to the current SIP user agent if there is
 * one. Setters go through update, which edits a copy of the state and emits it, or keeps it for
 * publishOnce to emit. The number helpers read that same state and mask numbers by showCid.
 */
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"

#include "Features/crm_features/leads_features/logic/leads_view_handoffs.h"
#include "Features/crm_features/shared/logic/crm_phone_visibility.h"
#include "Features/dial_features/dial_panel/logic/transfer_manager.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/services/desktop_permission_service.h"
#include "core/services/dialpad_service.h"
#include "core/services/shared_pref.h"
#include "core/services/spy_call_service.h"
#include "core/utils/clock.h"

#include "libs/sip/ua/user_agent.h"

#include <QScopeGuard>

namespace sip = kivora::sip;

DialPanelController::DialPanelController(QObject *parent) : Cubit(DialPanelState{}, parent) {
    openStream_ = [] { return MediaEngineProvider::engine().getUserMedia(); };
    microphonePermission_ = []() -> QCoro::Task<bool> {
        const DesktopPermissionStatus status =
            co_await DesktopPermissionService::instance().requestMicrophonePermission();
        // An unknown status passes like a granted one: the dial goes on, and a microphone that
        // then fails to open is reported by getLocalMediaStream.
        co_return status == DesktopPermissionStatus::unknown || status == DesktopPermissionStatus::granted;
    };
    connect(&sentMicrophone_, &SentMicrophoneWatch::standIn, this, [this](const QString &label) {
        Q_EMIT notice(DialPanelNotice{DialPanelNoticeKind::microphoneStandIn, label});
    });
    // The engine's own words when a call finds no microphone at all.
    connect(&sentMicrophone_, &SentMicrophoneWatch::lost, this, [this] {
        Q_EMIT notice(soundServerNotice() ? DialPanelNotice{*soundServerNotice(), QString()}
                                          : DialPanelNotice{DialPanelNoticeKind::microphoneFailed,
                                                            QStringLiteral("no microphone is connected")});
    });
    connect(&sentMicrophone_, &SentMicrophoneWatch::microphoneChanged, this,
            &DialPanelController::onSentMicrophoneChanged);
    connect(&farEndPlayback_, &FarEndPlaybackWatch::unheardChanged, this, [this](bool unheard) {
        update([unheard](DialPanelState &next) { next.callAudio.farEndUnheard = unheard; });
    });
    refreshShowCid();
    connect(&SharedPref::preferences(), &SharedPref::changed, this, [this](const QString &key) {
        // A change signalled without a key may concern the rule too, so it also causes a fresh
        // read.
        if (key.isEmpty() || key == QLatin1String("showCid"))
            refreshShowCid();
    });
    // The user agent is made when the agent's account first registers; until then there is nothing
    // to listen to.
    attachTo(SipServiceFactory::currentUserAgent());
    connect(&SipServiceFactory::userAgentEvents(), &SipUserAgentEvents::userAgentCreated, this,
            [this](sip::UserAgent *agent) { attachTo(agent); });
    connect(&DialpadService::instance(), &DialpadService::numberRequested, this, &DialPanelController::onDialpadNumber);
    connect(&DialpadService::instance(), &DialpadService::callRequested, this, &DialPanelController::placeCallTo);
    connect(&SpyCallService::instance(), &SpyCallService::eventRaised, this, &DialPanelController::onSpyEvent);
    connect(&TransferManager::instance(), &TransferManager::changed, this,
            &DialPanelController::onTransferStateChanged);
    connect(&LeadsViewHandoffs::instance().leadCreatedForPhone, &ValueNotifierBase::changed, this,
            &DialPanelController::onLeadCreatedFromLeadsView);
}

DialPanelController::~DialPanelController() {
    // Going away neither hangs up a running call nor writes a call record.
    stopIncomingRingtone();
    cancelDeferredCallTimers();
    stopSpyTimers();
    stopCallTimer();
    cleanupLocalStream();
    // The shared agent can outlive this controller and must not go on calling it. agent_ is a
    // QPointer, so it reads null if the agent went first.
    if (agent_)
        agent_->removeListener(this);
}

// Moves the listener registration from the old agent to the new one; a null agent only detaches.
void DialPanelController::attachTo(sip::UserAgent *agent) {
    if (agent == agent_)
        return;
    if (agent_)
        agent_->removeListener(this);
    agent_ = agent;
    if (agent_)
        agent_->addListener(this);
    // The new agent may be registered already, and a null one counts as unregistered; no
    // registration event need follow to tell the views.
    update([this](DialPanelState &next) { next.isRegistered = isRegistered(); });
}

bool DialPanelController::isRegistered() const { return agent_ && agent_->isRegistered(); }

void DialPanelController::update(const std::function<void(DialPanelState &)> &change) {
    // Inside publishOnce, state() is the pending copy, so successive updates build on each other
    // instead of each starting from the last published state.
    DialPanelState next = state();
    change(next);
    if (batched_)
        *batched_ = std::move(next);
    else
        emit(std::move(next));
}

void DialPanelController::publishOnce(const std::function<void()> &steps) {
    // A nested call joins the outer batch, so only the outermost one publishes.
    if (batched_) {
        steps();
        return;
    }
    batched_ = Cubit::state();
    // The guard publishes on every way out of steps, an exception included, so batched_ cannot
    // stay set and hold back later updates.
    const auto publish = qScopeGuard([this] {
        DialPanelState result = std::move(*batched_);
        // The batch is closed before emitting: a view that reacts by changing the state again then
        // publishes normally, instead of writing into a batch already taken.
        batched_.reset();
        emit(std::move(result));
    });
    steps();
}

void DialPanelController::refreshShowCid() {
    const bool showCid = crmShouldShowPhones();
    update([showCid](DialPanelState &next) { next.showCid = showCid; });
}

QString DialPanelController::callNumber() const {
    const DialPanelState &current = state();
    // An empty callNum counts as absent, so the remote identity is used; with neither, the result
    // is an empty string.
    if (current.callNum && !current.callNum->isEmpty())
        return *current.callNum;
    return current.remoteIdentity.value_or(QString());
}

QString DialPanelController::shownNumber(const std::optional<QString> &number) const {
    // Absence is tested before the masking rule: a missing number reads "Unknown" even while
    // numbers are hidden, and "1002" then reads "Customer".
    if (!number || number->isEmpty())
        return QStringLiteral("Unknown");
    return state().showCid ? *number : QStringLiteral("Customer");
}

std::string DialPanelController::breadcrumbNumber(const std::optional<QString> &number) const {
    return !number || number->isEmpty() ? std::string("null") : shownNumber(number).toStdString();
}

void DialPanelController::setNumber(const QString &text) {
    update([&text](DialPanelState &next) {
        next.numberText = text;
        // An emptied field clears callNum, which lets callNumber fall back to the remote identity.
        next.callNum = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        next.callerDisplayName.reset(); // an edited number is no longer the one a CRM view named
    });
}

void DialPanelController::setShowInCallKeypad(bool shown) {
    update([shown](DialPanelState &next) { next.showInCallKeypad = shown; });
}

void DialPanelController::setShowCallHistory(bool shown) {
    update([shown](DialPanelState &next) { next.showCallHistory = shown; });
}

void DialPanelController::onDialpadNumber(const QString &number) {
    // During a call the request is dropped: callNumber prefers callNum, so setNumber would make
    // the call's CRM hand-offs use the wrong number.
    if (!state().isInCall)
        setNumber(number);
}

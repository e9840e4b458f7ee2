// How the controller follows the user agent's call and registration events: which call it tracks,
// the busy rule, ringing, auto-answer and naming the caller from the CRM.
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"

#include "Features/crm_features/shared/logic/crm_lookup_service.h"
#include "Features/dial_features/dial_panel/logic/call_failure.h"
#include "Features/dial_features/dial_panel/logic/transfer_manager.h"
#include "Features/layout/logic/current_permissions.h"
#include "Features/settings_feature/data/settings_service.h"
#include "core/services/desktop_seams.h"
#include "core/utils/clock.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"
#include "services/diagnostics/caught_error.h"
#include "services/error_log_service.h"
#include "services/sip_registration_starter.h"

#include "libs/sip/ua/call.h"

namespace sip = kivora::sip;

namespace {

QString flagText(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }

// How many finished calls are remembered: far more than can still send events.
constexpr int finishedCallsKept = 32;

} // namespace

bool DialPanelController::isConsultationLeg(const sip::CallPtr &call) const {
    // Only the consultation the transfer placed itself: any call that comes in meanwhile, or that a
    // REFER makes us place, is a call like any other.
    return TransferManager::instance().isConsultationCall(call);
}

bool DialPanelController::wasFinished(const sip::CallPtr &call) const {
    return call && finishedCallIds_.contains(call->id());
}

void DialPanelController::rememberFinished(const sip::CallPtr &call) {
    if (!call || wasFinished(call))
        return;
    finishedCallIds_.append(call->id());
    while (finishedCallIds_.size() > finishedCallsKept)
        finishedCallIds_.removeFirst();
}

std::optional<DialPanelController::BusyReason> DialPanelController::busyReason(const sip::CallPtr &call) const {
    if (call->direction() != sip::CallDirection::Incoming || call == currentCall_)
        return std::nullopt;
    // A call that began with the right is the tracked one and carries on; a new one finds no phone.
    if (!currentUserHasPhone())
        return BusyReason::noPhone;
    if (currentCall_ && currentCall_ != call)
        return BusyReason::otherCall;
    const DialPanelState &current = state();
    // A dial under way counts as a call: from the click until its INVITE is out.
    if (dialInFlight_ || current.isPlacingCall)
        return BusyReason::otherCall;
    if (current.callDirection == QStringLiteral("outgoing") && (current.isInCall || current.isConnecting))
        return BusyReason::otherCall;
    return std::nullopt;
}

void DialPanelController::rejectAsBusy(const sip::CallPtr &call, sip::CallState callState, BusyReason reason) {
    const bool noPhone = reason == BusyReason::noPhone;
    printLine((noPhone ? QStringLiteral("📞 BUSY: REJECTING incoming call from ")
                       : QStringLiteral("📞 BUSY: REJECTING 2nd incoming call from ")) +
              shownNumber(call->remoteIdentity()) + QStringLiteral(" (state: ") + sip::callStateName(callState) +
              (noPhone ? QStringLiteral(", no phone on this account)") : QStringLiteral(", active call exists)")));
    // Its later events are the rejection's own: they must never reach the tracked call.
    rememberFinished(call);
    try {
        if (!call->hangup(486))
            printLine(QStringLiteral("Error rejecting 2nd incoming call: the call cannot be rejected now"));
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Error rejecting 2nd incoming call: ") + QString::fromUtf8(e.what()));
    }
}

void DialPanelController::callStateChanged(const sip::CallPtr &call, const sip::CallStateEvent &event) {
    if (!call)
        return;
    const QString direction = sip::callDirectionName(call->direction());
    try {
        breadcrumb(QStringLiteral("desktop_dial_panel.call_state_changed"),
                   Json{{"callState", sip::callStateName(event.state).toStdString()},
                        {"direction", direction.toStdString()},
                        {"remoteIdentity", breadcrumbNumber(call->remoteIdentity())},
                        {"isInCall", flagText(state().isInCall).toStdString()},
                        {"isCleaningUp", flagText(isCleaningUp_).toStdString()}});
        // A call already cleaned up (or refused) is over for this panel, whatever arrives late.
        if (wasFinished(call))
            return;
        switch (takeover_.see(currentCall_, call, event)) {
        case sip::CallTakeover::Step::Pending:
            return;
        case sip::CallTakeover::Step::Dropped:
            rememberFinished(call);
            return;
        case sip::CallTakeover::Step::HandedOver: {
            // The old call's end: its successor already carries the place on.
            const sip::CallPtr successor = takeover_.successor();
            takeover_.reset();
            takeOverPlace(successor);
            return;
        }
        case sip::CallTakeover::Step::TookOver:
            takeOverPlace(call);
            break;
        case sip::CallTakeover::Step::None:
            break;
        }
        const bool consultation = isConsultationLeg(call);
        if (consultation) {
            consultationLeg_ = call;
        } else if (call != currentCall_ && call == consultationLeg_.lock()) {
            // The transfer it served is over: the consultation never becomes the tracked call.
            return;
        }
        if (!consultation) {
            if (const std::optional<BusyReason> reason = busyReason(call)) {
                rejectAsBusy(call, event.state, *reason);
                return;
            }
        }
        printLine(QStringLiteral("Desktop Dial Panel - Call state: ") + sip::callStateName(event.state) +
                  QStringLiteral(", Direction: ") + direction);
        if (!consultation) {
            currentCall_ = call;
            const QString identity = call->remoteIdentity();
            const sip::CallState callState = event.state;
            // A call that took the place over keeps the place's direction (and its record's).
            const bool continuesPlace = !call->takesOverFrom().isEmpty();
            update([&](DialPanelState &next) {
                next.remoteIdentity = identity.isEmpty() ? std::nullopt : std::optional<QString>(identity);
                if (callState != sip::CallState::Muted && callState != sip::CallState::Unmuted &&
                    callState != sip::CallState::Hold && callState != sip::CallState::Unhold &&
                    callState != sip::CallState::HoldFailed && callState != sip::CallState::UnholdFailed)
                    next.currentCallState = callState;
                if (!continuesPlace || !next.callDirection)
                    next.callDirection = direction;
            });
        } else if (event.state != sip::CallState::Ended && event.state != sip::CallState::Failed) {
            // The consultation drives only the transfer overlay (through the transfer manager) and
            // its own end: the held call's number, name, timer and flags stay as they are.
            return;
        }
        handleCallStateUpdate(call, event);
    } catch (...) {
        const DialPanelState &current = state();
        runDetached(ErrorLogService::instance().logCrash(
            CaughtError::fromCurrentException(), QStringLiteral("CRASH in callStateChanged"),
            Json{{"callState", sip::callStateName(event.state).toStdString()},
                 {"direction", direction.toStdString()},
                 {"remoteIdentity", breadcrumbNumber(call->remoteIdentity())},
                 {"isInCall", flagText(current.isInCall).toStdString()},
                 {"isRinging", flagText(current.isRinging).toStdString()},
                 {"showCallHistory", flagText(current.showCallHistory).toStdString()}}));
    }
}

void DialPanelController::handleCallStateUpdate(const sip::CallPtr &call, const sip::CallStateEvent &event) {
    using sip::CallState;
    switch (event.state) {
    case CallState::Ended:
    case CallState::Failed: {
        const bool placedByAgent = call == currentCall_ && call->direction() == sip::CallDirection::Outgoing;
        if (call == currentCall_)
            holdRequested_.reset();
        // A call that never went out is no call to record; one that failed says why.
        const bool neverLeft = placedByAgent && callNeverLeftTheMachine(event);
        const std::optional<DialPanelNotice> failure = placedByAgent ? callFailureNotice(event) : std::nullopt;
        // A call that ends by itself does not leave the screen without a word.
        const std::optional<DialPanelNotice> ended = call == currentCall_ ? callEndNotice(event) : std::nullopt;
        // The agent reads words; the status behind them is kept here.
        if ((failure || ended) && (event.statusCode || !event.cause.isEmpty()))
            printLine(QStringLiteral("Desktop Dial Panel - Call ") + sip::callStateName(event.state) +
                      QStringLiteral(": ") + sipStatusLine(event.statusCode, event.cause));
        publishOnce([&] {
            performCallCleanup(call, neverLeft ? CallRecording::skip : CallRecording::write);
            adoptConsultationOf(call);
        });
        if (failure)
            Q_EMIT notice(*failure);
        else if (ended)
            Q_EMIT notice(*ended);
        return;
    }
    case CallState::Accepted:
        // Answered, here or by the user agent: nothing rings any more.
        stopIncomingRingtone();
        return;
    case CallState::None:
    case CallState::Refer:
        return;
    case CallState::Stream:
        update([](DialPanelState &next) {
            if (next.callDirection == QStringLiteral("incoming") && !next.hasUserAcceptedCall) {
                next.isRinging = true;
                next.isConnecting = false;
                next.isInCall = true;
            } else if (next.hasUserAcceptedCall) {
                if (!next.callConfirmed)
                    next.isConnecting = true;
                next.isRinging = false;
                next.isInCall = true;
            }
        });
        return;
    case CallState::Unmuted:
    case CallState::Muted: {
        const bool muted = event.state == CallState::Muted;
        update([muted](DialPanelState &next) { next.isMuted = muted; });
        return;
    }
    case CallState::Connecting:
    case CallState::Progress:
        handleProgress(call);
        return;
    case CallState::Confirmed: {
        // A call that took the place over confirms a place whose count goes on.
        const bool placeConfirmed = state().callConfirmed;
        stopIncomingRingtone();
        update([](DialPanelState &next) {
            next.isInCall = true;
            next.isConnecting = false;
            next.isRinging = false;
            next.callConfirmed = true;
        });
        if (!placeConfirmed)
            startCallTimer();
        else if (!callTimer_ && !state().isOnHold)
            startCallTimer(state().callSeconds);
        if (state().isSpyMode && !state().spyDtmfSent)
            QMetaObject::invokeMethod(this, &DialPanelController::scheduleSpyDtmfAfterConfirm, Qt::QueuedConnection);
        return;
    }
    case CallState::Hold:
    case CallState::Unhold:
    case CallState::HoldFailed:
    case CallState::UnholdFailed:
        handleHoldOutcome(call, event);
        return;
    case CallState::CallInitiation:
        if (call->direction() == sip::CallDirection::Incoming) {
            if (!state().hasUserAcceptedCall)
                startIncomingCall(call);
        } else {
            startOutgoingCall(call);
        }
        return;
    }
}

void DialPanelController::handleProgress(const sip::CallPtr &call) {
    // Incoming PROGRESS is not debounced after a clean-up: late events of the call cleaned up were
    // dropped by its identity, so this is a call that really rings.
    const bool outgoing = call->direction() == sip::CallDirection::Outgoing;
    std::optional<QString> pendingName;
    if (outgoing && !state().showCid && !state().hasUserAcceptedCall && !namedCall_.expired() &&
        namedCall_.lock() == call) {
        pendingName = namedCallName_;
        namedCall_.reset();
    }
    update([&](DialPanelState &next) {
        if (next.hasUserAcceptedCall && !next.callConfirmed) {
            next.isConnecting = true;
            next.isRinging = false;
        } else if (next.callConfirmed) {
            // Only isInCall below.
        } else if (outgoing) {
            next.isConnecting = true;
            next.isRinging = false;
            if (pendingName)
                next.callerDisplayName = pendingName;
        } else {
            next.isRinging = true;
            next.isConnecting = false;
        }
        next.isInCall = true;
    });
}

void DialPanelController::startIncomingCall(const sip::CallPtr &call) {
    refreshShowCid();
    startIncomingRingtone();
    const QString number = numberFromIdentity(call->remoteIdentity());
    update([&](DialPanelState &next) {
        next.isRinging = true;
        next.isConnecting = false;
        next.isInCall = true;
        next.callNum = number;
        next.forgetPartyName();
    });
    Q_EMIT incomingCallStarted();
    runDetached(lookUpCaller(call, number));
    DesktopSeams::showWindowForIncomingCall();

    const bool autoAnswer = SettingsService::instance().autoAnswerEnabled();
    printLine(QStringLiteral("Auto-answer enabled: ") + flagText(autoAnswer));
    if (autoAnswer)
        startAutoAnswerTimer();
}

void DialPanelController::takeOverPlace(const sip::CallPtr &call) {
    printLine(QStringLiteral("Desktop Dial Panel - Call continues in a new dialog"));
    // The old call's end is late from now on: it must not end the place or stop its stream.
    rememberFinished(currentCall_);
    currentCall_ = call;
    stopIncomingRingtone();
    // A hold or resume asked of the old dialog has no answer to come.
    holdRequested_.reset();
    const bool muted = call->isMuted();
    const bool held = call->isOnHold();
    const bool remoteHold = call->isRemoteHold();
    // The party on the new dialog is who the agent talks to now (the customer a colleague handed
    // over, the target a REFER sent us to): the old party's name and CRM record go.
    refreshShowCid();
    const QString identity = call->remoteIdentity();
    const QString number = numberFromIdentity(identity);
    update([&](DialPanelState &next) {
        next.isRinging = false;
        next.isInCall = true;
        next.isMuted = muted;
        next.isOnHold = held;
        next.isRemoteHold = remoteHold;
        // Neither hold of the old dialog carries over, nor its refusal.
        next.callAudio.refused = CallAudio::Refusal::none;
        next.remoteIdentity = identity.isEmpty() ? std::nullopt : std::optional<QString>(identity);
        next.callNum = number.isEmpty() ? std::nullopt : std::optional<QString>(number);
        next.forgetPartyName();
    });
    // The count paused by the agent's hold of the old dialog goes on in the new one.
    if (!held && !callTimer_ && state().callConfirmed)
        startCallTimer(state().callSeconds);
    runDetached(lookUpCaller(call, number));
}

void DialPanelController::startAutoAnswerTimer() {
    replaceDeferredTimer(autoAnswerTimer_, autoAnswerDelay, [this] {
        printLine(QStringLiteral("Auto-answer triggered - mounted: true, isRinging: ") + flagText(state().isRinging));
        autoAnswerTimer_ = nullptr;
        if (state().isRinging && !state().hasUserAcceptedCall) {
            printLine(QStringLiteral("Auto-answering call..."));
            answerIncomingCall();
        }
    });
}

void DialPanelController::startOutgoingCall(const sip::CallPtr &call) {
    refreshShowCid();
    const QString number = numberFromIdentity(call->remoteIdentity());
    update([&](DialPanelState &next) {
        if (!number.isEmpty())
            next.callNum = number;
        next.forgetPartyName();
    });
    runDetached(lookUpCaller(call, number));
}

QCoro::Task<void> DialPanelController::lookUpCaller(sip::CallPtr call, QString number) {
    const QStringList permissions = currentUserPermissions().value();
    QPointer<DialPanelController> self(this);
    const int signIn = signInRun_;
    const CrmLookupResult result = co_await CrmLookupService::instance().searchByPhone(
        number, permissions.contains(QStringLiteral("contacts.browse")),
        permissions.contains(QStringLiteral("leads.browse")));
    // Only the call it was asked for takes the answer, and only for the agent who asked: a look-up
    // without a call (a lead created after it) would otherwise name the last agent's customer in
    // the next one's dialer.
    if (!self || self->isClosed() || !self->isSameSignIn(signIn) || self->currentCall_ != call)
        co_return;
    self->applyLookup(result);
}

void DialPanelController::applyLookup(const CrmLookupResult &result) {
    update([&result](DialPanelState &next) {
        if (result.found && result.name) {
            if (!next.showCid)
                next.callerDisplayName = result.name;
            next.crmRecordType =
                result.type == QStringLiteral("lead") ? QStringLiteral("Lead") : QStringLiteral("Contact");
            next.crmLeadId = result.type == QStringLiteral("lead") ? result.id : std::nullopt;
        } else {
            if (!next.showCid)
                next.callerDisplayName = QStringLiteral("Customer");
            next.crmRecordType = QStringLiteral("Customer");
            next.crmLeadId.reset();
        }
    });
}

void DialPanelController::registrationStateChanged(const sip::RegistrationStateEvent &event) {
    if (event.state == sip::RegistrationState::RegistrationFailed ||
        event.state == sip::RegistrationState::Unregistered) {
        ValueNotifier<std::optional<QString>> &firewall = lastFirewallError();
        if (firewall.value()) {
            const QString message = *firewall.value();
            firewall.setValue(std::nullopt);
            Q_EMIT notice(DialPanelNotice{DialPanelNoticeKind::firewall, message});
        }
    }
    update([this](DialPanelState &next) { next.isRegistered = isRegistered(); });
}

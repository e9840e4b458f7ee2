// What the agent does with the running call: hang up, hold, mute and the transfer entry points.
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"

#include "Features/dial_features/dial_panel/logic/call_failure.h"
#include "Features/dial_features/dial_panel/logic/transfer_manager.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_ua_service.h"
#include "core/utils/clock.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"
#include "services/error_log_service.h"

#include "libs/sip/ua/call.h"

namespace sip = kivora::sip;

namespace {

QString inCallFlag(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }

std::string stateTextOf(const sip::CallPtr &call) {
    return call ? sip::callStateName(call->state()).toStdString() : std::string("null");
}

bool isCallValidForHold(sip::CallState state) {
    switch (state) {
    case sip::CallState::Ended:
    case sip::CallState::Failed:
    case sip::CallState::None:
    case sip::CallState::Connecting:
    case sip::CallState::Progress:
        return false;
    default:
        return true;
    }
}

} // namespace

void DialPanelController::hangup() {
    const sip::CallPtr captured = currentCall_;
    if (dialInFlight_) {
        // Hang-up while "Connecting...": the dial stops at its next step and places nothing.
        ++dialRun_;
        dialInFlight_ = false;
        update([](DialPanelState &next) {
            next.isPlacingCall = false;
            next.isConnecting = false;
        });
    }
    breadcrumb(QStringLiteral("desktop_dial_panel.handle_hangup.start"),
               Json{{"callState", stateTextOf(captured)},
                    {"isInCall", inCallFlag(state().isInCall).toStdString()},
                    {"isCleaningUp", inCallFlag(isCleaningUp_).toStdString()},
                    {"hasLocalStream", inCallFlag(localStream_ != nullptr).toStdString()}});
    try {
        // A call being made to take this one's place (a REFER we follow) ends with it.
        const sip::CallPtr successor = takeover_.successor();
        takeover_.reset();
        if (successor && !successor->isEnded())
            successor->hangup();
        if (captured && !captured->isEnded()) {
            if (state().isOnHold && !captured->unhold())
                printLine(QStringLiteral("Error unholding before hangup: the call cannot be resumed now"));
            runDetached(ErrorLogService::instance().logAction(
                QStringLiteral("Hangup requested"),
                Json{{"callState", stateTextOf(captured)},
                     {"hasLocalStream", inCallFlag(localStream_ != nullptr).toStdString()}},
                true, true, true));
            if (!captured->hangup(603)) {
                printLine(QStringLiteral("Error hanging up: the call refused status 603"));
                captured->hangup();
            }
        }
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Error in _handleHangup: ") + QString::fromUtf8(e.what()));
    }
    // Whatever the far end does, the panel is back at the dial view after a while.
    replaceDeferredTimer(hangupSafetyTimer_, hangupSafetyDelay, [this, captured] { runHangupSafety(captured); });
    breadcrumb(QStringLiteral("desktop_dial_panel.handle_hangup.end"),
               Json{{"callState", stateTextOf(captured)},
                    {"isInCall", inCallFlag(state().isInCall).toStdString()},
                    {"isCleaningUp", inCallFlag(isCleaningUp_).toStdString()}});
}

void DialPanelController::runHangupSafety(const sip::CallPtr &captured) {
    hangupSafetyTimer_ = nullptr;
    if (!state().isInCall || isCleaningUp_ || (currentCall_ && currentCall_ != captured))
        return;
    printLine(QStringLiteral("[_handleHangup] Safety cleanup - ENDED callback not received within 3s"));
    try {
        performCallCleanup(captured);
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Error in hangup safety fallback: ") + QString::fromUtf8(e.what()));
    }
}

void DialPanelController::toggleHold() {
    const sip::CallPtr call = currentCall_;
    if (!call && !state().isInCall)
        return;
    const bool hold = !state().isOnHold;
    if (call && !isCallValidForHold(call->state())) {
        printLine(QStringLiteral("Cannot toggle hold: call is not in a valid state (") +
                  sip::callStateName(call->state()) + QLatin1Char(')'));
        return;
    }
    if (!call) {
        update([hold](DialPanelState &next) { next.isOnHold = hold; });
        return;
    }
    if (holdRequested_) {
        printLine(QStringLiteral("Hold: the last request is still waiting for its answer"));
        return;
    }
    if (!(hold ? call->hold() : call->unhold())) {
        printLine(QStringLiteral("Error toggling hold: the call refused it"));
        setRefusal(hold ? CallAudio::Refusal::hold : CallAudio::Refusal::resume);
        Q_EMIT notice(DialPanelNotice{hold ? DialPanelNoticeKind::holdFailed : DialPanelNoticeKind::resumeFailed,
                                      QString(), CallProblem::notNow});
        return;
    }
    // "On Hold" and the paused count wait for the far end to take it (handleHoldOutcome).
    holdRequested_ = hold;
}

void DialPanelController::handleHoldOutcome(const sip::CallPtr &call, const sip::CallStateEvent &event) {
    using sip::CallState;
    // A consultation leg's hold is not the agent's call's.
    if (call != currentCall_)
        return;
    const bool held = event.state == CallState::Hold || event.state == CallState::UnholdFailed;
    if (event.originator == sip::Originator::Remote &&
        (event.state == CallState::Hold || event.state == CallState::Unhold)) {
        // The far end's hold: shown as theirs; the agent's own hold and timer are untouched.
        update([held](DialPanelState &next) { next.isRemoteHold = held; });
        return;
    }
    const bool asked = holdRequested_.has_value();
    holdRequested_.reset();
    if (event.state == CallState::HoldFailed || event.state == CallState::UnholdFailed) {
        printLine(QStringLiteral("Error toggling hold: refused (") + sipStatusLine(event.statusCode, event.cause) +
                  QLatin1Char(')'));
        // A hold the transfer asked for is the transfer's to report. A refused resume, whoever asked
        // (a cancelled transfer too), leaves the caller held: the agent is told, and the call says so
        // until a hold or resume is taken.
        if (!asked && event.state == CallState::HoldFailed)
            return;
        setRefusal(event.state == CallState::HoldFailed ? CallAudio::Refusal::hold : CallAudio::Refusal::resume);
        Q_EMIT notice(DialPanelNotice{event.state == CallState::HoldFailed ? DialPanelNoticeKind::holdFailed
                                                                           : DialPanelNoticeKind::resumeFailed,
                                      QString(), holdRefusalProblem(event)});
        return;
    }
    // Holding pauses the count; resuming goes on from it. A hold the transfer asked for leaves it.
    if (held && asked)
        stopCallTimer(false);
    else if (!held && !callTimer_ && state().isInCall && state().callConfirmed)
        startCallTimer(state().callSeconds);
    update([held](DialPanelState &next) {
        next.isOnHold = held;
        next.callAudio.refused = CallAudio::Refusal::none;
    });
}

void DialPanelController::toggleMute() {
    const sip::CallPtr call = currentCall_;
    if (!call && !state().isInCall)
        return;
    const bool mute = !state().isMuted;
    if (call && !(mute ? call->mute() : call->unmute())) {
        printLine(QStringLiteral("Error toggling mute: the call refused it"));
        return;
    }
    update([mute](DialPanelState &next) { next.isMuted = mute; });
}

void DialPanelController::transferCall() {
    if (!currentCall_) {
        Q_EMIT notice(DialPanelNotice{DialPanelNoticeKind::noCallToTransfer, QString()});
        return;
    }
    transferDialogCall_ = currentCall_;
    Q_EMIT transferDialogRequested();
}

bool DialPanelController::isTransferDialogCallCurrent() const {
    const sip::CallPtr call = transferDialogCall_.lock();
    return call && call == currentCall_ && !call->isEnded();
}

void DialPanelController::transferFromDialog(const QString &target, bool attended) {
    // The dialog may have outlived its call, or another call may be tracked by now (auto-answer):
    // nobody but the call it was opened for is transferred.
    const bool current = isTransferDialogCallCurrent();
    transferDialogCall_.reset();
    if (!current) {
        Q_EMIT notice(DialPanelNotice{DialPanelNoticeKind::noCallToTransfer, QString()});
        return;
    }
    // Still the tracked call: the entry points below take that one.
    if (attended)
        handleAttendedTransfer(target);
    else
        handleBlindTransfer(target);
}

void DialPanelController::handleBlindTransfer(const QString &target) {
    if (currentCall_)
        runDetached(blindTransfer(target));
}

QCoro::Task<void> DialPanelController::blindTransfer(QString target) {
    QPointer<DialPanelController> self(this);
    const int signIn = signInRun_;
    // Success shows as the call ending; a failure leaves the call up and says why.
    const kivora::Result<> done = co_await TransferManager::instance().blindTransfer(currentCall_, target);
    if (self && self->isSameSignIn(signIn) && !done)
        Q_EMIT self->notice(
            DialPanelNotice{DialPanelNoticeKind::transferFailed, done.error(), CallProblem(done.failureKind())});
}

void DialPanelController::handleAttendedTransfer(const QString &target) {
    if (!currentCall_)
        return;
    // "On Hold" comes with the hold's confirmation, as for the agent's own hold.
    update([&target](DialPanelState &next) {
        next.attendedTransferTarget = target;
        next.isAttendedTransferActive = true;
    });
    runDetached(attendedTransfer(target));
}

QCoro::Task<void> DialPanelController::attendedTransfer(QString target) {
    QPointer<DialPanelController> self(this);
    const int signIn = signInRun_;
    const kivora::Result<> started = co_await TransferManager::instance().startAttendedTransfer(currentCall_, target);
    if (!self || !self->isSameSignIn(signIn) || started)
        co_return;
    // The hold state is the call's own: a refused hold never showed, a taken one is resumed by the
    // cancel that followed.
    self->update([](DialPanelState &next) {
        next.attendedTransferTarget.reset();
        next.isAttendedTransferActive = false;
    });
    // A microphone the sound server could not give is the server's failure: the microphone is there.
    if (started.error() == TransferManager::microphoneFailure) {
        if (const std::optional<DialPanelNoticeKind> server = self->soundServerNotice()) {
            Q_EMIT self->notice(DialPanelNotice{*server, QString()});
            co_return;
        }
    }
    Q_EMIT self->notice(
        DialPanelNotice{DialPanelNoticeKind::transferFailed, started.error(), CallProblem(started.failureKind())});
}

void DialPanelController::adoptConsultationOf(const sip::CallPtr &endedOriginal) {
    std::optional<ConsultationHandover> leg = TransferManager::instance().takeConsultationAfter(endedOriginal);
    if (!leg)
        return;
    const sip::CallPtr consultation = leg->consultationCall;
    if (!consultation || consultation->isEnded() || currentCall_) {
        cleanupMediaStream(leg->consultationStream);
        return;
    }
    printLine(QStringLiteral("Desktop Dial Panel - The held caller left; the consultation call goes on"));
    currentCall_ = consultation;
    cleanupLocalStream();
    localStream_ = leg->consultationStream;
    const QString identity = consultation->remoteIdentity();
    const QString number = numberFromIdentity(identity);
    const bool confirmed = consultation->isEstablished();
    const sip::CallState callState = consultation->state();
    const bool remoteHold = consultation->isRemoteHold();
    update([&](DialPanelState &next) {
        next.attendedTransferTarget.reset();
        next.isAttendedTransferActive = false;
        next.isInCall = true;
        next.isConnecting = !confirmed;
        next.isRinging = false;
        next.isOnHold = false;
        next.isRemoteHold = remoteHold;
        next.callAudio.refused = CallAudio::Refusal::none;
        next.callConfirmed = confirmed;
        next.callDirection = QStringLiteral("outgoing");
        next.currentCallState = callState;
        next.remoteIdentity = identity.isEmpty() ? std::nullopt : std::optional<QString>(identity);
        next.callNum = number;
        next.forgetPartyName();
    });
    // The count is the consultation's own, from when the target answered.
    if (confirmed) {
        const qint64 since = leg->connectedAt.isValid() ? leg->connectedAt.secsTo(Clock::instance().now()) : 0;
        startCallTimer(int(std::max<qint64>(0, since)));
    }
    // The phone's published state follows the agent's call into the consultation.
    if (SipServiceFactory::hasInstance())
        SipServiceFactory::desktopService().followCall(consultation);
    runDetached(lookUpCaller(consultation, number));
}

void DialPanelController::completeAttendedTransfer() { runDetached(finishAttendedTransfer(true)); }

void DialPanelController::cancelAttendedTransfer() { runDetached(finishAttendedTransfer(false)); }

QCoro::Task<void> DialPanelController::finishAttendedTransfer(bool complete) {
    QPointer<DialPanelController> self(this);
    TransferManager &manager = TransferManager::instance();
    if (complete)
        co_await manager.completeAttendedTransfer();
    else
        co_await manager.cancelAttendedTransfer();
    if (self)
        self->onTransferStateChanged();
}

void DialPanelController::onTransferStateChanged() {
    // The overlay stays while a session lives, a failed one too: the caller is on hold and only
    // Cancel brings them back.
    if (!state().isAttendedTransferActive || TransferManager::instance().currentSession())
        return;
    // "On Hold" goes with the resume's confirmation, which the manager waits for.
    update([](DialPanelState &next) {
        next.attendedTransferTarget.reset();
        next.isAttendedTransferActive = false;
    });
}

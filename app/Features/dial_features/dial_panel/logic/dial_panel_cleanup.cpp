// The end of a call: clean-up with the local call record, the call timer, the ringtone and the
// release of the local stream.
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"

#include "Features/call_history_feature/data/repositories/call_history_repository.h"
#include "Features/dial_features/dial_panel/logic/transfer_manager.h"
#include "core/utils/clock.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"
#include "services/diagnostics/caught_error.h"
#include "services/error_log_service.h"
#include "services/ringtone_service.h"
#include "services/windows_native_crash_service.h"

#include "libs/sip/ua/call.h"

namespace sip = kivora::sip;
namespace media = kivora::media;

namespace {

std::string cleanupFlag(bool flag) { return flag ? "true" : "false"; }

std::string cleanupCallState(const sip::CallPtr &call) {
    return call ? sip::callStateName(call->state()).toStdString() : std::string("null");
}

// Minutes and seconds, each padded to two digits: 125 gives "02:05". Minutes do not roll over into
// hours, so 3725 gives "62:05".
QString durationText(int seconds) {
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// Both ends of a call come here: the tracked call's and the transfer's consultation. For the
// tracked call the order is timers, ringtone, state, local stream, then the history record. A
// consultation only has the deferred timers cancelled and is remembered as finished, so the held
// call's state, stream and count stay.
void DialPanelController::performCallCleanup(const sip::CallPtr &call, CallRecording recording) {
    // A clean-up begun while this one still runs, for instance from something the steps below set
    // off, must not write a second record.
    if (isCleaningUp_) {
        printLine(QStringLiteral("[desktop_dial_panel] Already cleaning up, skipping duplicate cleanup"));
        return;
    }
    isCleaningUp_ = true;
    // Whatever this call still reports is late from now on.
    rememberFinished(call);
    // A listen-in call that ends takes the mode with it; its record then carries the remote number.
    if (state().isSpyMode && !isConsultationLeg(call))
        resetSpyState();
    breadcrumb(QStringLiteral("desktop_dial_panel.perform_cleanup.start"),
               Json{{"callState", cleanupCallState(call)},
                    {"hasLocalStream", cleanupFlag(localStream_ != nullptr)},
                    {"callSeconds", std::to_string(state().callSeconds)}});
    // Taken before the reset below: stopCallTimer sets callSeconds to 0 and the update clears
    // callDirection, and the record needs both.
    const std::optional<QString> direction = state().callDirection;
    const QString number = callNumber();
    const int seconds = state().callSeconds;
    if (!isConsultationLeg(call)) {
        lastCallNumber_ = number;
        lastCallDirection_ = direction;
    }
    const std::string capturedNumber = breadcrumbNumber(number);
    try {
        cancelDeferredCallTimers();
        if (isConsultationLeg(call)) {
            printLine(QStringLiteral("Desktop Dial Panel - Consultation call ended, keeping original call state"));
        } else {
            stopIncomingRingtone();
            stopCallTimer();
            // A caller look-up still under way compares its call with currentCall_, so from here
            // on its answer is dropped.
            currentCall_ = nullptr;
            digitsNotSent_.clear();
            update([](DialPanelState &next) {
                next.isInCall = false;
                next.isConnecting = false;
                next.isRinging = false;
                next.isMuted = false;
                next.isOnHold = false;
                next.isRemoteHold = false;
                next.showInCallKeypad = false;
                next.hasUserAcceptedCall = false;
                next.callConfirmed = false;
                next.isPlacingCall = false;
                next.dtmfDigits.clear();
                next.currentCallState.reset();
                next.callDirection.reset();
                next.crmRecordType.reset();
                // The history goes back to what historyOpenBeforeCall holds. The number, the
                // caller's name and crmLeadId are not reset in this update.
                next.showCallHistory = next.historyOpenBeforeCall;
                next.callAudio = CallAudio{};
            });
            breadcrumb(QStringLiteral("desktop_dial_panel.perform_cleanup.before_local_stream_cleanup"),
                       Json{{"callState", cleanupCallState(call)},
                            {"capturedNumber", capturedNumber},
                            {"hasLocalStream", cleanupFlag(localStream_ != nullptr)}});
            cleanupLocalStream();
            breadcrumb(QStringLiteral("desktop_dial_panel.perform_cleanup.after_local_stream_cleanup"),
                       Json{{"callState", cleanupCallState(call)}, {"capturedNumber", capturedNumber}});
            if (!number.isEmpty() && recording == CallRecording::write) {
                // A call without a direction is recorded as Outgoing.
                const QString recordDirection =
                    direction == QStringLiteral("incoming") ? QStringLiteral("Incoming") : QStringLiteral("Outgoing");
                // The count alone decides, not callConfirmed: 0 gives NO ANSWER, 1 or more gives
                // ANSWERED.
                const QString status = seconds < 1 ? QStringLiteral("NO ANSWER") : QStringLiteral("ANSWERED");
                // A record that cannot be added is only logged; the call's state and stream are
                // already cleared by now.
                try {
                    CallHistoryRepository::instance().addLocalCall(
                        CallHistoryRepository::buildLocalItem(recordDirection, seconds, number, status));
                } catch (const std::exception &e) {
                    printLine(QStringLiteral("Error adding call to local history: ") + QString::fromUtf8(e.what()));
                }
            }
        }
    } catch (...) {
        runDetached(ErrorLogService::instance().logCrash(CaughtError::fromCurrentException(),
                                                         QStringLiteral("CRASH during ENDED/FAILED cleanup")));
    }
    // Reached after an exception in the block above too. Were the flag left set, every later
    // clean-up would return at the guard.
    isCleaningUp_ = false;
    lastCleanupTime_ = Clock::instance().now();
    breadcrumb(QStringLiteral("desktop_dial_panel.perform_cleanup.end"), Json{{"capturedNumber", capturedNumber}});
}

// Starts the count at fromSeconds: 0 for a new call, the present callSeconds when a paused one
// goes on. From 65 the panel shows "01:05" at once and "01:06" a second later.
void DialPanelController::startCallTimer(int fromSeconds) {
    // The old timer goes first, or two would tick and the count would run at double speed.
    stopCallTimer(false);
    update([fromSeconds](DialPanelState &next) {
        next.callSeconds = fromSeconds;
        next.callDuration = durationText(fromSeconds);
    });
    callTimer_ = timers::periodic(this, std::chrono::seconds(1), [this] {
        update([](DialPanelState &next) {
            next.callSeconds += 1;
            next.callDuration = durationText(next.callSeconds);
        });
    });
}

// With reset false the count stays on show, ready to go on. callTimer_ must become null either
// way, as the Confirmed and take-over steps read a null timer as a count that is not running.
void DialPanelController::stopCallTimer(bool reset) {
    if (callTimer_) {
        callTimer_->stop();
        callTimer_->deleteLater();
        callTimer_ = nullptr;
    }
    if (reset) {
        update([](DialPanelState &next) {
            next.callSeconds = 0;
            next.callDuration = QStringLiteral("00:00");
        });
    }
}

// The auto-answer timer checks only that something rings, not which call, so one left over from
// this call could answer the next.
void DialPanelController::cancelDeferredCallTimers() {
    for (QPointer<ClockTimer> *timer : {&dialGuardTimer_, &hangupSafetyTimer_, &autoAnswerTimer_})
        dropDeferredTimer(*timer);
}

// Takes the slot by reference so that the member itself ends up null. An empty slot is fine.
void DialPanelController::dropDeferredTimer(QPointer<ClockTimer> &slot) {
    if (slot) {
        slot->stop();
        slot->deleteLater();
    }
    slot = nullptr;
}

// Keeps at most one timer pending per slot: arming it again starts the delay anew.
void DialPanelController::replaceDeferredTimer(QPointer<ClockTimer> &slot, std::chrono::milliseconds delay,
                                               std::function<void()> action) {
    dropDeferredTimer(slot);
    slot = timers::singleShot(this, delay, std::move(action));
}

void DialPanelController::startIncomingRingtone() {
    if (isRingtonePlaying_)
        return;
    // Set before the coroutine starts, since playRingtone reads it after its wait to learn whether
    // the ringing is still wanted.
    isRingtonePlaying_ = true;
    runDetached(playRingtone());
}

QCoro::Task<void> DialPanelController::playRingtone() {
    // The controller may be destroyed during the wait, so it is checked through a QPointer before
    // its members are read.
    QPointer<DialPanelController> self(this);
    RingtoneService &ringtone = RingtoneService::instance();
    co_await ringtone.init();
    // The call may have been answered or ended while the ringtone got ready.
    if (!self || !self->isRingtonePlaying_)
        co_return;
    co_await ringtone.playRingtone();
}

// Can be called at each step that ends the ringing (accepted, confirmed, clean-up): only the first
// call after a start asks the service to stop.
void DialPanelController::stopIncomingRingtone() {
    if (!isRingtonePlaying_)
        return;
    isRingtonePlaying_ = false;
    runDetached(RingtoneService::instance().stopRingtone());
}

void DialPanelController::cleanupLocalStream() {
    // The tracks end here with the call: no replacement of them to follow, no audio of it to play.
    sentMicrophone_.stop();
    farEndPlayback_.stop();
    // The member is emptied first, so a second call finds no stream and cannot dispose of it
    // twice.
    const media::MediaStreamPtr stream = std::exchange(localStream_, nullptr);
    if (!stream)
        return;
    try {
        for (const media::MediaStreamTrackPtr &track : stream->getTracks()) {
            // Caught per track, so that one failure does not leave the remaining tracks running.
            try {
                track->stop();
            } catch (const std::exception &) {
                // A track that cannot stop is left to the disposal.
            }
        }
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Error stopping tracks: ") + QString::fromUtf8(e.what()));
    }
    // The timer's action keeps its own pointer to the stream, so a new call may fill localStream_
    // before the delay is over.
    timers::singleShot(this, streamDisposeDelay, [stream] { cleanupMediaStream(stream); });
}

void DialPanelController::cleanupMediaStream(const media::MediaStreamPtr &stream) {
    if (!stream)
        return;
    // This runs from a timer, and Qt does not support exceptions passing through its event loop.
    try {
        stream->dispose();
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Error disposing local stream: ") + QString::fromUtf8(e.what()));
    }
}

// Not awaited: the caller goes on without waiting for the write to finish.
void DialPanelController::breadcrumb(const QString &event, const Json &values) const {
    runDetached(WindowsNativeCrashService::writeBreadcrumb(event, values));
}

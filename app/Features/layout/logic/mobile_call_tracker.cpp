/*
 * Follows one call of the SIP user agent and turns its state events into the timer, mute, hold and
 * speaker values. The object listens to the agent from construction to destruction. For each event
 * callStateChanged first settles which call is followed, then updates the notifiers, emits
 * refreshed and, where due, asks for the call screen.
 */
#include "Features/layout/logic/mobile_call_tracker.h"

#include "Features/dial_features/dial_panel/logic/transfer_manager.h"
#include "core/platform/platform_detector.h"
#include "core/utils/clock.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"
#include "services/wake_lock_service.h"

#include "libs/sip/ua/call.h"
#include "libs/sip/ua/user_agent.h"

using kivora::sip::CallState;

MobileCallTracker::MobileCallTracker(kivora::sip::UserAgent *agent, QObject *parent)
    : QObject(parent), agent_(agent), opensCallScreen_(!platformDetector().isWindows()) {
    if (agent)
        agent->addListener(this);
}

MobileCallTracker::~MobileCallTracker() {
    stopCallTimer();
    // The QPointer is null when the agent was destroyed first, so there is then nothing to
    // unregister from.
    if (agent_)
        agent_->removeListener(this);
}

QString MobileCallTracker::durationText(int seconds) {
    // Minutes are not carried into hours: 3661 seconds give "61:01".
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
}

bool MobileCallTracker::isTimerRunning() const { return callTimer_ && callTimer_->isActive(); }

void MobileCallTracker::callStateChanged(const kivora::sip::CallPtr &call, const kivora::sip::CallStateEvent &event) {
    const CallState state = event.state;
    const QString identity = call->remoteIdentity().isEmpty() ? QStringLiteral("Unknown") : call->remoteIdentity();
    printLine(QStringLiteral("Home call state: ") + kivora::sip::callStateName(state) + QStringLiteral(" ") + identity);
    const bool transferPending = TransferManager::instance().currentSession().has_value();
    const bool outgoing = call->direction() == kivora::sip::CallDirection::Outgoing;
    // An outgoing call counts as a consultation leg only beside a followed call with another id.
    // With no call followed yet, it is adopted below like any other.
    const bool consultationLeg = transferPending && outgoing && currentCall_ && call->id() != currentCall_->id();
    if (!consultationLeg && (!currentCall_ || call->id() == currentCall_->id()))
        currentCall_ = call;

    // The shared hold flag is the agent's own hold of its call: the call screen turns a change of it
    // into a hold request. The far end's hold, and a consultation leg's, are not that.
    const bool ownCall = currentCall_ && call->id() == currentCall_->id();
    // ownCall was worked out after the adoption above, so the first event of a newly followed call
    // already counts as its own.
    switch (state) {
    case CallState::Muted:
    case CallState::Unmuted:
        audioMutedNotifier.setValue(state == CallState::Muted);
        break;
    case CallState::Hold:
    case CallState::Unhold:
        if (ownCall && event.originator == kivora::sip::Originator::Local)
            holdNotifier.setValue(state == CallState::Hold);
        break;
    case CallState::HoldFailed:
    case CallState::UnholdFailed:
        // A refused request leaves the call as it was.
        if (ownCall)
            holdNotifier.setValue(state == CallState::UnholdFailed);
        break;
    case CallState::Confirmed:
        if (!consultationLeg) {
            currentCall_ = call;
            // A repeated Confirmed must not restart a running timer, as that would set the elapsed
            // time back to zero.
            if (!isTimerRunning())
                startCallTimer();
        }
        break;
    case CallState::Ended:
    case CallState::Failed:
        if (!consultationLeg) {
            currentCall_.reset();
            durationNotifier.setValue(QStringLiteral("00:00"));
            audioMutedNotifier.setValue(false);
            holdNotifier.setValue(false);
            speakerNotifier.setValue(false);
            stopCallTimer();
            runDetached(WakeLockService::instance().releaseWakeLock());
        }
        break;
    default:
        break;
    }
    // Comes after the notifiers are set, so receivers read the new values. It is emitted for
    // consultation legs and unhandled states too.
    Q_EMIT refreshed();

    if (!opensCallScreen_)
        return;
    if (outgoing && transferPending) {
        printLine(QStringLiteral("Skipping call screen navigation - attended transfer consultation call"));
        return;
    }
    // One state per direction asks for the screen: Connecting for an outgoing call, CallInitiation
    // for an incoming one.
    const bool due = outgoing ? state == CallState::Connecting : state == CallState::CallInitiation;
    if (due)
        Q_EMIT callScreenWanted(call);
}

void MobileCallTracker::startCallTimer() {
    // Any earlier timer is stopped first so that two never count into elapsed_ together. The first
    // tick, one second in, shows "00:01".
    stopCallTimer();
    elapsed_ = 0;
    callTimer_ = timers::periodic(this, std::chrono::seconds(1), [this] {
        ++elapsed_;
        durationNotifier.setValue(durationText(elapsed_));
    });
}

void MobileCallTracker::stopCallTimer() {
    if (callTimer_)
        callTimer_->stop();
}

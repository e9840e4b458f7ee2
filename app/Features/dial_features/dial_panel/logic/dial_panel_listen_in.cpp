// Listen-in: a call to the PBX's listen-in service, then the monitored extension as DTMF once the
// countdown after the call's confirmation is over. The listen-in hub hears every phase.
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"

#include "Features/layout/logic/current_permissions.h"
#include "Features/settings_feature/data/settings_service.h"
#include "core/services/dialpad_service.h"
#include "core/utils/clock.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"

#include <algorithm>

namespace {

bool isSpyDtmfCharacter(QChar c) { return (c >= u'0' && c <= u'9') || c == u'*' || c == u'#'; }

} // namespace

void DialPanelController::onSpyEvent(const SpyCallEvent &event) {
    if (event.type == SpyEventType::start && event.target)
        beginSpyCall(*event.target);
    else if (event.type == SpyEventType::stopRequested)
        endSpyCall();
}

void DialPanelController::beginSpyCall(const SpyTarget &target) {
    // Without a phone the request reaches no one: nothing is dialled and the hub stays idle.
    if (!currentUserHasPhone()) {
        printLine(QStringLiteral("Spy: no phone on this account, ignoring"));
        return;
    }
    const DialPanelState &current = state();
    if (current.isInCall || current.isConnecting || current.isRinging || current.isSpyMode) {
        Q_EMIT notice(DialPanelNotice{DialPanelNoticeKind::spyBusy, QString()});
        return;
    }
    if (!isRegistered()) {
        Q_EMIT notice(DialPanelNotice{DialPanelNoticeKind::spyNotRegistered, QString()});
        return;
    }
    ++spyRun_;
    spyDelivering_ = false;
    spyDigits_.reset();
    const QString serviceNumber = SettingsService::instance().listenInServiceNumber();
    update([&](DialPanelState &next) {
        next.isSpyMode = true;
        next.spyTarget = target;
        next.spyDtmfSent = false;
        next.spyCountdown = 0;
        next.numberText = serviceNumber;
        next.callNum = serviceNumber;
        next.callerDisplayName = QStringLiteral("Spy on ") + target.callerNumber;
    });
    publishSpyPhase(SpyPhase::dialing);
    // A listen-in start is no double click (a second one is refused above): the dial debounce would
    // drop a restart soon after a stop and leave the listen-in waiting for a call never placed.
    lastCallAttempt_.reset();
    placeCall();
}

void DialPanelController::publishSpyPhase(SpyPhase phase, int countdown) {
    const std::optional<SpyTarget> target = state().spyTarget;
    update([phase](DialPanelState &next) { next.spyPhase = phase; });
    SpyCallService::instance().updateState(SpyState{phase, target, std::clamp(countdown, 0, 99)});
}

void DialPanelController::stopSpyTimers() {
    dropDeferredTimer(spyDtmfTimer_);
    dropDeferredTimer(spyCountdownTimer_);
}

void DialPanelController::scheduleSpyDtmfAfterConfirm() {
    if (!state().isSpyMode || state().spyDtmfSent || spyDelivering_)
        return;
    stopSpyTimers();
    update([](DialPanelState &next) { next.spyCountdown = spyCountdownSeconds; });
    publishSpyPhase(SpyPhase::armed, spyCountdownSeconds);
    spyCountdownTimer_ = timers::periodic(this, std::chrono::seconds(1), [this] {
        if (!state().isSpyMode) {
            dropDeferredTimer(spyCountdownTimer_);
            return;
        }
        const int left = state().spyCountdown - 1;
        if (left <= 0)
            dropDeferredTimer(spyCountdownTimer_);
        update([left](DialPanelState &next) { next.spyCountdown = left; });
        publishSpyPhase(SpyPhase::armed, left);
    });
    replaceDeferredTimer(spyDtmfTimer_, std::chrono::seconds(spyCountdownSeconds), [this] {
        spyDtmfTimer_ = nullptr;
        if (state().isSpyMode)
            sendSpyExtension();
    });
}

void DialPanelController::sendSpyExtension() {
    if (!state().isSpyMode || !state().spyTarget || spyDelivering_)
        return;
    const QString extension = state().spyTarget->extension;
    if (extension.isEmpty())
        return;
    // Sent now, by hand or at the end of the countdown: nothing sends it again by itself.
    stopSpyTimers();
    spyDelivering_ = true;
    publishSpyPhase(SpyPhase::delivering);
    runDetached(deliverSpyExtension(extension, spyRun_));
}

QCoro::Task<void> DialPanelController::deliverSpyExtension(QString extension, int run) {
    QPointer<DialPanelController> self(this);
    const auto stillRunning = [&self, run] { return self && self->spyRun_ == run && self->state().isSpyMode; };
    QList<int> sent;
    for (qsizetype i = 0; i < extension.size(); ++i) {
        if (!stillRunning())
            co_return;
        if (isSpyDtmfCharacter(extension.at(i)))
            sent << typeDtmfDigit(extension.at(i));
        if (i + 1 < extension.size())
            co_await timers::delay(spyDigitGap);
    }
    if (!stillRunning())
        co_return;
    spyDigits_ = sent;
    finishSpyDelivery();
}

void DialPanelController::finishSpyDelivery() {
    if (!spyDigits_ || !spyDelivering_ || !state().isSpyMode)
        return;
    // Live only once the service took every digit: one that did not go has been named in a bar, and
    // the extension can be sent again.
    bool delivered = !spyDigits_->contains(0);
    for (const DtmfDigit &digit : state().dtmfDigits) {
        if (!spyDigits_->contains(digit.id))
            continue;
        if (digit.status == DtmfDigitStatus::pending)
            return;
        delivered = delivered && digit.status == DtmfDigitStatus::sent;
    }
    spyDigits_.reset();
    spyDelivering_ = false;
    update([delivered](DialPanelState &next) { next.spyDtmfSent = delivered; });
    publishSpyPhase(SpyPhase::active);
}

void DialPanelController::endSpyCall() {
    stopSpyTimers();
    if (state().isInCall || state().isConnecting)
        hangup();
    resetSpyState();
}

void DialPanelController::resetSpyState() {
    ++spyRun_;
    spyDelivering_ = false;
    spyDigits_.reset();
    stopSpyTimers();
    if (state().isSpyMode) {
        update([](DialPanelState &next) {
            next.isSpyMode = false;
            next.spyTarget.reset();
            next.spyPhase = SpyPhase::idle;
            next.spyDtmfSent = false;
            next.spyCountdown = 0;
            next.numberText.clear();
            next.callNum.reset();
            next.callerDisplayName.reset();
        });
        DialpadService::instance().clearNumber();
    }
    SpyCallService::instance().reset();
}

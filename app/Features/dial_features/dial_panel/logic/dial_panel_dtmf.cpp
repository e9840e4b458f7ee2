// Digits typed during the call: each shows at once as pending and counts as sent only once the far
// end took its INFO; one that did not go is named to the agent.
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"

#include "core/utils/print_line.h"

#include "libs/sip/ua/call.h"

#include <utility>

namespace sip = kivora::sip;

namespace {

void setDigitStatus(DialPanelState &state, int id, DtmfDigitStatus status) {
    for (DtmfDigit &digit : state.dtmfDigits) {
        if (digit.id == id)
            digit.status = status;
    }
}

} // namespace

void DialPanelController::sendDtmf(QChar digit) { typeDtmfDigit(digit); }

int DialPanelController::typeDtmfDigit(QChar digit) {
    const sip::CallPtr call = currentCall_;
    if (!call && !state().isInCall)
        return 0;
    const int id = ++dtmfSerial_;
    update([id, digit](DialPanelState &next) { next.dtmfDigits.append(DtmfDigit{id, digit}); });
    if (state().isRinging || state().isConnecting) {
        printLine(QStringLiteral("DTMF: Call not yet connected, skipping DTMF send"));
        dtmfDigitNotSent(id, digit, DtmfNotSentCause::callNotUp);
        return id;
    }
    if (!call || call->state() != sip::CallState::Confirmed) {
        printLine(QStringLiteral("DTMF: Call state is ") +
                  (call ? sip::callStateName(call->state()) : QStringLiteral("null")) +
                  QStringLiteral(", not CONFIRMED. Skipping DTMF."));
        dtmfDigitNotSent(id, digit, DtmfNotSentCause::callNotUp);
        return id;
    }
    // The call may end, or another take its place, before the answer: the outcome names its call.
    const std::weak_ptr<sip::Call> sentOn = call;
    QPointer<DialPanelController> self(this);
    const bool queued = call->sendDtmf(digit, 100, [self, sentOn, id, digit](const kivora::Result<> &outcome) {
        if (self)
            self->settleDtmfDigit(sentOn.lock(), id, digit, outcome);
    });
    if (!queued) {
        printLine(QStringLiteral("DTMF: Failed to send digit ") + digit + QStringLiteral(": the call refused it"));
        dtmfDigitNotSent(id, digit, DtmfNotSentCause::callNotUp);
    }
    return id;
}

void DialPanelController::settleDtmfDigit(const sip::CallPtr &call, int id, QChar digit,
                                          const kivora::Result<> &outcome) {
    if (outcome) {
        printLine(QStringLiteral("DTMF: Sent digit ") + digit + QStringLiteral(" via SIP INFO"));
        if (call && call == currentCall_)
            digitsNotSent_.taken(id);
        update([id](DialPanelState &next) { setDigitStatus(next, id, DtmfDigitStatus::sent); });
        digitSettled();
        return;
    }
    // The status stays in the line; the agent reads words.
    printLine(QStringLiteral("DTMF: Failed to send digit ") + digit + QStringLiteral(": ") + outcome.error());
    if (!call || call != currentCall_) {
        // A call no longer tracked: its end has been said, and its strip is gone.
        update([id](DialPanelState &next) { setDigitStatus(next, id, DtmfDigitStatus::notSent); });
        digitSettled();
        return;
    }
    dtmfDigitNotSent(id, digit, dtmfNotSentCauseOf(outcome));
}

void DialPanelController::dtmfDigitNotSent(int id, QChar digit, DtmfNotSentCause cause) {
    update([id](DialPanelState &next) { setDigitStatus(next, id, DtmfDigitStatus::notSent); });
    digitsNotSent_.failed(id, digit, cause);
    digitSettled();
    if (std::exchange(digitsNotSentReportQueued_, true))
        return;
    QMetaObject::invokeMethod(this, &DialPanelController::reportDigitsNotSent, Qt::QueuedConnection);
}

void DialPanelController::reportDigitsNotSent() {
    digitsNotSentReportQueued_ = false;
    if (digitsNotSent_.isEmpty())
        return;
    Q_EMIT notice(DialPanelNotice{DialPanelNoticeKind::digitsNotSent, digitsNotSent_.digits(), CallProblem::none,
                                  digitsNotSent_.cause()});
}

void DialPanelController::digitSettled() {
    // Heard from inside the call's own report: the listen-in moves on after it.
    if (spyDigits_)
        QMetaObject::invokeMethod(this, &DialPanelController::finishSpyDelivery, Qt::QueuedConnection);
}

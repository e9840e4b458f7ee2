#include "Features/dial_features/dial_panel/logic/call_failure.h"

namespace sip = kivora::sip;

namespace {

const QString noNetwork = QStringLiteral("No network connection");

// A media failure without a kind of its own names its cause in the media engine's words; a lost
// microphone gets the agent's words.
QString mediaFailureReason(const QString &cause) {
    if (cause.contains(QStringLiteral("microphone"), Qt::CaseInsensitive) ||
        cause.contains(QStringLiteral("audio track"), Qt::CaseInsensitive))
        return QStringLiteral("Microphone unavailable");
    return cause;
}

DialPanelNotice said(DialPanelNoticeKind kind, const QString &detail) { return DialPanelNotice{kind, detail}; }

DialPanelNotice named(DialPanelNoticeKind kind, CallProblem problem) {
    return DialPanelNotice{kind, QString(), problem};
}

} // namespace

std::optional<DialPanelNotice> callFailureNotice(const sip::CallStateEvent &event) {
    if (event.state != sip::CallState::Failed)
        return std::nullopt;
    // Cancelled by the agent's own hang-up.
    if (event.originator == sip::Originator::Local && event.statusCode == 487)
        return std::nullopt;
    const DialPanelNoticeKind kind = DialPanelNoticeKind::callFailed;
    switch (event.failureKind) {
    case sip::CallFailureKind::ServerSilent:
    case sip::CallFailureKind::NoConnection:
    case sip::CallFailureKind::NoNetworkAddress:
        return said(kind, noNetwork);
    case sip::CallFailureKind::Media:
        return said(kind, mediaFailureReason(event.cause));
    case sip::CallFailureKind::None:
        break;
    }
    if (event.originator == sip::Originator::Remote && event.statusCode >= 300)
        return named(kind, callProblemOfStatus(event.statusCode));
    return said(kind, event.cause.isEmpty() ? noNetwork : event.cause);
}

std::optional<DialPanelNotice> callEndNotice(const sip::CallStateEvent &event) {
    if (event.state != sip::CallState::Ended || event.originator != sip::Originator::System)
        return std::nullopt;
    const DialPanelNoticeKind kind = DialPanelNoticeKind::callEnded;
    if (event.failureKind == sip::CallFailureKind::NoConnection ||
        event.failureKind == sip::CallFailureKind::ServerSilent)
        return named(kind, CallProblem::noConnection);
    // A call that was up and no longer gets answers (the session timer ran out, no ACK, a refresh
    // timed out) has not been refused: its far end went quiet.
    if (event.statusCode == 408)
        return named(kind, CallProblem::stoppedAnswering);
    if (event.statusCode >= 300)
        return named(kind, callProblemOfStatus(event.statusCode));
    if (!event.cause.isEmpty())
        return said(kind, event.cause);
    return named(kind, CallProblem::noConnection);
}

CallProblem holdRefusalProblem(const sip::CallStateEvent &event) {
    // Never sent (no connection to the server: a transport failure counts as a 503), or no offer
    // could be made for it.
    if (event.originator == sip::Originator::System)
        return event.statusCode ? CallProblem::noConnection : CallProblem::notNow;
    const CallProblem problem = callProblemOfStatus(event.statusCode);
    return problem == CallProblem::none ? CallProblem::refused : problem;
}

bool callNeverLeftTheMachine(const sip::CallStateEvent &event) {
    return event.state == sip::CallState::Failed && event.originator == sip::Originator::Local && event.statusCode == 0;
}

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

} // namespace

std::optional<QString> callFailureReason(const sip::CallStateEvent &event) {
    if (event.state != sip::CallState::Failed)
        return std::nullopt;
    // Cancelled by the agent's own hang-up.
    if (event.originator == sip::Originator::Local && event.statusCode == 487)
        return std::nullopt;
    switch (event.failureKind) {
    case sip::CallFailureKind::ServerSilent:
    case sip::CallFailureKind::NoConnection:
    case sip::CallFailureKind::NoNetworkAddress:
        return noNetwork;
    case sip::CallFailureKind::Media:
        return mediaFailureReason(event.cause);
    case sip::CallFailureKind::None:
        break;
    }
    if (event.originator == sip::Originator::Remote && event.statusCode >= 300)
        return event.cause.isEmpty() ? QString::number(event.statusCode) : event.cause;
    return event.cause.isEmpty() ? noNetwork : event.cause;
}

std::optional<QString> callEndReason(const sip::CallStateEvent &event) {
    if (event.state != sip::CallState::Ended || event.originator != sip::Originator::System)
        return std::nullopt;
    if (!event.cause.isEmpty())
        return event.cause;
    return event.statusCode ? QString::number(event.statusCode) : noNetwork;
}

bool callNeverLeftTheMachine(const sip::CallStateEvent &event) {
    return event.state == sip::CallState::Failed && event.originator == sip::Originator::Local && event.statusCode == 0;
}

#include "Features/dial_features/dial_panel/logic/call_failure.h"

namespace sip = kivora::sip;

namespace {

const QString noNetwork = QStringLiteral("No network connection");

// A media error names its cause in the media engine's words; the two the agent can act on get the
// agent's words.
QString mediaFailureReason(const QString &cause) {
    if (cause.contains(QStringLiteral("no network address"), Qt::CaseInsensitive))
        return noNetwork;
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
    if (event.originator == sip::Originator::Remote && event.statusCode >= 300)
        return event.cause.isEmpty() ? QString::number(event.statusCode) : event.cause;
    if (event.cause.startsWith(QStringLiteral("Media error")))
        return mediaFailureReason(event.cause);
    // The connection to the server went, or the server never answered.
    if ((event.originator == sip::Originator::System && event.statusCode == 0) || event.statusCode == 408)
        return noNetwork;
    return event.cause.isEmpty() ? noNetwork : event.cause;
}

bool callNeverLeftTheMachine(const sip::CallStateEvent &event) {
    return event.state == sip::CallState::Failed && event.originator == sip::Originator::Local && event.statusCode == 0;
}

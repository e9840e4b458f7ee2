/*
 * Translates between typed C++ values and the variant maps of the platform channels. Commands go
 * out through invokeMethod on one method channel, and each coroutine resumes with its outcome.
 * Events come in on three event channels connected by the constructor: a reader turns each value
 * into a struct for a typed signal, or throws, and the matching error signal goes out instead. The
 * registration and call readers check types strictly, while the service-state reader replaces
 * unsuitable values with defaults.
 */
#include "core/platform/webrtc_sip_plugin.h"

#include "core/platform/platform_channels.h"
#include "core/utils/print_line.h"

#include <QMetaType>

#include <cmath>
#include <stdexcept>

namespace {

// The enum's integer value is the index into these tables, so their order must follow the
// enumerators in the header: ok is 2 and gives "ok". An enumerator added without its entry here
// would read past the end.
const char *const regStateNames[] = {"none", "progress", "ok", "failed", "cleared"};
const char *const callStateNames[] = {"idle",      "outgoing", "incoming",   "earlyMedia",
                                      "connected", "ended",    "unsupported"};
const char *const audioRouteNames[] = {"earpiece", "speaker", "bluetooth"};

// Absent text prints as the word null, so in a printed line it looks the same as a text that
// really reads "null".
QString optionalText(const std::optional<QString> &text) { return text ? *text : QStringLiteral("null"); }

// The type is tested first because toMap() on a string, for example, gives an empty map, and the
// event would then pass as one full of defaults.
QVariantMap requireMap(const QVariant &value) {
    if (value.metaType().id() != QMetaType::QVariantMap)
        throw std::invalid_argument("plug-in event is not a map");
    return value.toMap();
}

// A key that must hold text when present.
std::optional<QString> typedText(const QVariantMap &map, const QString &key) {
    const QVariant value = map.value(key);
    // A missing key and an explicit null both count as absent. Only a present value of another
    // type is an error.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.metaType().id() != QMetaType::QString)
        throw std::invalid_argument(("\"" + key + "\" is not text").toStdString());
    return value.toString();
}

// Bool and floating-point values do not count as integers, so a strict reader refuses 200.0 or
// true as a code.
bool isInteger(const QVariant &value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Only a real bool can be true. The number 1 and the text "true" both give false, although
// toBool() would accept them.
bool lenientFlag(const QVariant &value) { return value.metaType().id() == QMetaType::Bool && value.toBool(); }

qint64 lenientInteger(const QVariant &value) {
    if (isInteger(value))
        return value.toLongLong();
    // The fraction is cut off towards zero: 1234.9 gives 1234 and -1.5 gives -1. Text falls
    // through to 0, even when it holds digits.
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
        return qint64(std::trunc(value.toDouble()));
    return 0;
}

// Other types are converted instead of refused: the number 5 becomes "5", and a value without a
// text form, such as a map, becomes an empty string.
std::optional<QString> lenientText(const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// Empty text is turned into absent here, so a service state has one form for "no value", whether
// the key was missing, null or empty.
std::optional<QString> lenientOptionalText(const QVariant &value) {
    std::optional<QString> text = lenientText(value);
    return text && !text->isEmpty() ? text : std::nullopt;
}

} // namespace

QString toText(WebrtcRegState state) {
    return QStringLiteral("WebrtcRegState.") + QString::fromLatin1(regStateNames[int(state)]);
}
QString toText(WebrtcCallState state) { return QStringLiteral("WebrtcCallState.") + nameOf(state); }
QString toText(WebrtcAudioRoute route) {
    return QStringLiteral("WebrtcAudioRoute.") + QString::fromLatin1(audioRouteNames[int(route)]);
}
QString nameOf(WebrtcCallState state) { return QString::fromLatin1(callStateNames[int(state)]); }

// The match is exact, including case: "OK" gives ok, but "ok" gives none, like any unknown text.
WebrtcRegState parseRegState(const QString &text) {
    if (text == u"PROGRESS")
        return WebrtcRegState::progress;
    if (text == u"OK")
        return WebrtcRegState::ok;
    if (text == u"FAILED")
        return WebrtcRegState::failed;
    if (text == u"CLEARED")
        return WebrtcRegState::cleared;
    return WebrtcRegState::none;
}

// "UNSUPPORTED" has no branch here and falls to idle. readCallEvent handles that word before
// calling this; readServiceState does not, so there it reads as idle.
WebrtcCallState parseCallState(const QString &text) {
    if (text == u"OUTGOING")
        return WebrtcCallState::outgoing;
    if (text == u"INCOMING")
        return WebrtcCallState::incoming;
    if (text == u"EARLY_MEDIA")
        return WebrtcCallState::earlyMedia;
    if (text == u"CONNECTED")
        return WebrtcCallState::connected;
    if (text == u"ENDED")
        return WebrtcCallState::ended;
    return WebrtcCallState::idle;
}

WebrtcAudioRoute parseAudioRoute(const QString &text) {
    if (text == u"SPEAKER")
        return WebrtcAudioRoute::speaker;
    if (text == u"BLUETOOTH")
        return WebrtcAudioRoute::bluetooth;
    return WebrtcAudioRoute::earpiece;
}

QString WebrtcRegistrationEvent::toString() const {
    // The reason is filled in last because each arg() call searches the whole string again: a "%1"
    // inside the reason would otherwise be replaced by a later call.
    return QStringLiteral("RegEvent(%1, %2, %3)").arg(toText(state)).arg(code).arg(optionalText(reason));
}

QString WebrtcCallEvent::toString() const {
    // Both texts go into one arg() call, which replaces them in a single pass, so percent escapes
    // in a URI are left as they are.
    return QStringLiteral("CallEvent(%1, %2)").arg(toText(state), optionalText(remoteUri));
}

// Prints a selection only: the held and incoming parties, the display name, hasCall, speakerOn and
// the registration reason are left out.
QString WebrtcServiceState::toString() const {
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("WebrtcServiceState(reg=") + toText(registrationState) + QStringLiteral(", ws=") +
           flag(webSocketConnected) + QStringLiteral(", call=") + toText(callState) + QStringLiteral(", remote=") +
           optionalText(remoteUri) + QStringLiteral(", muted=") + flag(micMuted) + QStringLiteral(", hold=") +
           flag(onHold) + QStringLiteral(", audioRoute=") + toText(audioRoute) + QStringLiteral(", durationMs=") +
           QString::number(callDurationMs) + QStringLiteral(")");
}

// A map with state "FAILED", code 403 and no reason gives failed, 403 and an absent reason.
// Without a code the field keeps its 0, and without a state the empty text parses to none.
WebrtcRegistrationEvent readRegistrationEvent(const QVariant &value) {
    const QVariantMap map = requireMap(value);
    WebrtcRegistrationEvent event;
    event.state = parseRegState(typedText(map, QStringLiteral("state")).value_or(QString()));
    const QVariant code = map.value(QStringLiteral("code"));
    if (code.isValid() && !code.isNull()) {
        if (!isInteger(code))
            throw std::invalid_argument("\"code\" is not an integer");
        event.code = code.toInt();
    }
    event.reason = typedText(map, QStringLiteral("reason"));
    return event;
}

WebrtcCallEvent readCallEvent(const QVariant &value) {
    const QVariantMap map = requireMap(value);
    const std::optional<QString> state = typedText(map, QStringLiteral("state"));
    WebrtcCallEvent event;
    event.remoteUri = typedText(map, QStringLiteral("remoteUri"));
    // The result is dropped, but the call still matters: it throws when remoteDisplay holds
    // something other than text.
    typedText(map, QStringLiteral("remoteDisplay"));
    // An absent state compares unequal to the word, so it takes the else branch and ends as idle.
    if (state == u"UNSUPPORTED") {
        event.state = WebrtcCallState::unsupported;
        event.feature = typedText(map, QStringLiteral("feature"));
    } else {
        event.state = parseCallState(state.value_or(QString()));
    }
    return event;
}

// Only the outer value is strict: a non-map still throws. Inside, {"callState": "CONNECTED",
// "micMuted": 1, "callDurationMs": 61500.7} gives connected, micMuted false and 61500.
WebrtcServiceState readServiceState(const QVariant &value) {
    const QVariantMap map = requireMap(value);
    // A missing key yields an invalid QVariant, which each lenient helper turns into its default.
    const auto at = [&](const char *key) { return map.value(QString::fromLatin1(key)); };
    WebrtcServiceState s;
    s.registrationState = parseRegState(lenientText(at("registrationState")).value_or(QString()));
    s.registrationReason = lenientOptionalText(at("registrationReason"));
    s.webSocketConnected = lenientFlag(at("webSocketConnected"));
    s.hasCall = lenientFlag(at("hasCall"));
    s.callState = parseCallState(lenientText(at("callState")).value_or(QString()));
    s.remoteUri = lenientOptionalText(at("remoteUri"));
    s.remoteDisplay = lenientOptionalText(at("remoteDisplay"));
    s.heldRemoteUri = lenientOptionalText(at("heldRemoteUri"));
    s.heldRemoteDisplay = lenientOptionalText(at("heldRemoteDisplay"));
    s.incomingCallerUri = lenientOptionalText(at("incomingCallerUri"));
    s.incomingCallerDisplay = lenientOptionalText(at("incomingCallerDisplay"));
    s.micMuted = lenientFlag(at("micMuted"));
    s.speakerOn = lenientFlag(at("speakerOn"));
    s.audioRoute = parseAudioRoute(lenientText(at("audioRoute")).value_or(QString()));
    s.onHold = lenientFlag(at("onHold"));
    s.callDurationMs = lenientInteger(at("callDurationMs"));
    return s;
}

WebrtcSipPlugin::WebrtcSipPlugin(QObject *parent) : QObject(parent) {
    PlatformChannels &channels = PlatformChannels::instance();
    // Each event channel is one stream: a reading failure goes to listeners as an error, later events go on.
    const auto listen = [this](PlatformEventChannel &channel, auto read, auto deliver, auto fail) {
        // The reader and the signal pointers are captured by value, since this helper has returned
        // by the time an event arrives. With this as context, the connection ends when the plug-in
        // object is destroyed.
        connect(&channel, &PlatformEventChannel::event, this, [this, read, deliver, fail](const QVariant &value) {
            try {
                Q_EMIT(this->*deliver)(read(value));
            } catch (const std::exception &error) {
                Q_EMIT(this->*fail)(QString::fromUtf8(error.what()));
            }
        });
        // The channel's own errors leave by the same signal as reading failures, so a listener has
        // one error signal per stream.
        connect(&channel, &PlatformEventChannel::error, this, [this, fail](const QString &message) {
            Q_EMIT(this->*fail)(message);
        });
    };
    listen(channels.eventChannel(registrationChannel), &readRegistrationEvent, &WebrtcSipPlugin::registrationEvent,
           &WebrtcSipPlugin::registrationError);
    listen(channels.eventChannel(callChannel), &readCallEvent, &WebrtcSipPlugin::callEvent,
           &WebrtcSipPlugin::callError);
    listen(channels.eventChannel(serviceStateChannel), &readServiceState, &WebrtcSipPlugin::serviceState,
           &WebrtcSipPlugin::serviceStateError);
}

QVariantMap WebrtcSipPlugin::registerArguments(const WebrtcRegisterRequest &request) {
    QVariantMap arguments{
        {QStringLiteral("wsUrl"), request.wsUrl},     {QStringLiteral("username"), request.username},
        {QStringLiteral("domain"), request.domain},   {QStringLiteral("password"), request.password},
        {QStringLiteral("stunUrls"), QVariantList()}, {QStringLiteral("userAgent"), request.userAgent}};
    // An absent token or base URL leaves its key out of the map, instead of sending it as null or
    // empty text.
    if (request.loginToken)
        arguments.insert(QStringLiteral("loginToken"), *request.loginToken);
    if (request.baseUrl)
        arguments.insert(QStringLiteral("baseUrl"), *request.baseUrl);
    arguments.insert(QStringLiteral("showCallerNameOnly"), request.showCallerNameOnly);
    return arguments;
}

// The request is taken by value so that the coroutine holds its own copy while it is suspended.
QCoro::Task<void> WebrtcSipPlugin::registerAccount(WebrtcRegisterRequest request) {
    printLine(QStringLiteral("[WebrtcSip] register ") + request.username + QStringLiteral("@") + request.domain +
              QStringLiteral(" via ") + request.wsUrl);
    co_await PlatformChannels::instance().invokeMethod(methodChannel, QStringLiteral("register"),
                                                       registerArguments(request));
}

QCoro::Task<void> WebrtcSipPlugin::call(QString target, std::optional<QString> displayName) {
    printLine(QStringLiteral("[WebrtcSip] call ") + target);
    QVariantMap arguments{{QStringLiteral("target"), target}};
    if (displayName)
        arguments.insert(QStringLiteral("displayName"), *displayName);
    co_await PlatformChannels::instance().invokeMethod(methodChannel, QStringLiteral("call"), arguments);
}

QCoro::Task<void> WebrtcSipPlugin::hangup() {
    co_await PlatformChannels::instance().invokeMethod(methodChannel, QStringLiteral("hangup"));
}

QCoro::Task<void> WebrtcSipPlugin::unregister() {
    co_await PlatformChannels::instance().invokeMethod(methodChannel, QStringLiteral("unregister"));
}

QCoro::Task<bool> WebrtcSipPlugin::canAppearOnTop() {
    const QVariant answer =
        co_await PlatformChannels::instance().invokeMethod(methodChannel, QStringLiteral("canAppearOnTop"));
    // No answer counts as yes here, so the permission is reported missing only on a reply that
    // converts to false.
    co_return answer.isNull() || !answer.isValid() ? true : answer.toBool();
}

QCoro::Task<bool> WebrtcSipPlugin::requestAppearOnTopPermission() {
    const QVariant answer = co_await PlatformChannels::instance().invokeMethod(
        methodChannel, QStringLiteral("requestAppearOnTopPermission"));
    // The opposite default to canAppearOnTop: a request without an answer counts as not granted.
    co_return answer.isValid() && !answer.isNull() && answer.toBool();
}

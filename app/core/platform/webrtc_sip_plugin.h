#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

enum class WebrtcRegState { none, progress, ok, failed, cleared };
enum class WebrtcCallState { idle, outgoing, incoming, earlyMedia, connected, ended, unsupported };
enum class WebrtcAudioRoute { earpiece, speaker, bluetooth };

QString toText(WebrtcRegState state);   // "WebrtcRegState.ok"
QString toText(WebrtcCallState state);  // "WebrtcCallState.earlyMedia"
QString toText(WebrtcAudioRoute route); // "WebrtcAudioRoute.speaker"
QString nameOf(WebrtcCallState state);  // "earlyMedia"
WebrtcRegState parseRegState(const QString &text);
WebrtcCallState parseCallState(const QString &text);
WebrtcAudioRoute parseAudioRoute(const QString &text);

struct WebrtcRegistrationEvent {
    WebrtcRegState state = WebrtcRegState::none;
    int code = 0;
    std::optional<QString> reason;
    QString toString() const;
};

struct WebrtcCallEvent {
    WebrtcCallState state = WebrtcCallState::idle;
    std::optional<QString> remoteUri;
    std::optional<QString> feature; // only for unsupported
    QString toString() const;
};

struct WebrtcServiceState {
    WebrtcRegState registrationState = WebrtcRegState::none;
    std::optional<QString> registrationReason;
    bool webSocketConnected = false;
    bool hasCall = false;
    WebrtcCallState callState = WebrtcCallState::idle;
    std::optional<QString> remoteUri;
    std::optional<QString> remoteDisplay;
    std::optional<QString> heldRemoteUri;
    std::optional<QString> heldRemoteDisplay;
    std::optional<QString> incomingCallerUri;
    std::optional<QString> incomingCallerDisplay;
    bool micMuted = false;
    bool speakerOn = false;
    WebrtcAudioRoute audioRoute = WebrtcAudioRoute::earpiece;
    bool onHold = false;
    qint64 callDurationMs = 0;
    QString toString() const;
};

// The event maps of the plug-in's channels. The registration and call readers throw
// std::invalid_argument on a value that is no map or a key of the wrong type; the service-state
// reader never fails on a value's type.
WebrtcRegistrationEvent readRegistrationEvent(const QVariant &value);
WebrtcCallEvent readCallEvent(const QVariant &value);
WebrtcServiceState readServiceState(const QVariant &value);

struct WebrtcRegisterRequest {
    QString wsUrl;
    QString username;
    QString domain;
    QString password;
    QString userAgent;
    std::optional<QString> loginToken;
    std::optional<QString> baseUrl;
    bool showCallerNameOnly = false;
};

// The application side of the native SIP engine plug-in "zambrel_sip_plugin": commands on its method
// channel and typed events from its three event channels. A channel error reaches the caller as an
// exception; an event that cannot be read reaches listeners as a stream error.
class WebrtcSipPlugin : public QObject {
    Q_OBJECT
public:
    static inline const QString methodChannel = QStringLiteral("zambrel_sip_plugin");
    static inline const QString registrationChannel = QStringLiteral("zambrel_sip_plugin/registration");
    static inline const QString callChannel = QStringLiteral("zambrel_sip_plugin/call");
    static inline const QString serviceStateChannel = QStringLiteral("zambrel_sip_plugin/service_state");

    explicit WebrtcSipPlugin(QObject *parent = nullptr);

    // The password is sent, never printed.
    QCoro::Task<void> registerAccount(WebrtcRegisterRequest request);
    QCoro::Task<void> call(QString target, std::optional<QString> displayName = std::nullopt);
    QCoro::Task<void> hangup();
    QCoro::Task<void> unregister();
    QCoro::Task<bool> canAppearOnTop();
    QCoro::Task<bool> requestAppearOnTopPermission();

    // The argument map of "register", in the plug-in's key order.
    static QVariantMap registerArguments(const WebrtcRegisterRequest &request);

Q_SIGNALS:
    void registrationEvent(const WebrtcRegistrationEvent &event);
    void registrationError(const QString &error);
    void callEvent(const WebrtcCallEvent &event);
    void callError(const QString &error);
    void serviceState(const WebrtcServiceState &state);
    void serviceStateError(const QString &error);
};

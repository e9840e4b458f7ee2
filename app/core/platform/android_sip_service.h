#pragma once

#include "core/platform/sip_service_interface.h"
#include "core/platform/webrtc_sip_plugin.h"

#include <QDateTime>
#include <QPointer>

#include <chrono>
#include <functional>

class ClockTimer;

// Whether the platform lets the SIP engine run: granted, or why not. The message is words alone: a view
// that shows it draws the sign of the outcome from its own icons, since no text may need an emoji font.
struct SipPermissionResult {
    bool granted = false;
    QString message;
    bool permanentlyDenied = false;
    // Asking itself failed (an error, not a refusal).
    bool failed = false;
};

enum class RuntimePermission { granted, denied, permanentlyDenied };

// The pieces of the mobile SIP service's set-up that the platform answers.
namespace mobile_sip {
// The host of a register URI: a web URL's host, else the text after the last "@" up to "/", ";" or ":".
QString extractHostFromRegisterUri(const QString &registerUri);
// Trimmed, web schemes removed, a "sip:" prefix kept.
QString normalizeRegisterUri(const QString &registerUri);
QString defaultSocketUrlFor(const QString &host, const QString &transport);
QString normalizeSocketUrl(const QString &socketUrl, const QString &transport);
} // namespace mobile_sip

// The telephony facade over the native SIP engine plug-in: registration and calls go to the plug-in
// and its events become the published SipState. One instance at a time; dispose forgets it.
class AndroidSipService : public QObject, public SipServiceInterface {
    Q_OBJECT
public:
    // Asks the platform for the notification and microphone permissions, in that order.
    using PermissionAsker = std::function<QCoro::Task<std::pair<RuntimePermission, RuntimePermission>>()>;

    static constexpr std::chrono::milliseconds callSettleDelay{1000};
    static constexpr std::chrono::milliseconds postCallSettle{1500};

    static AndroidSipService &instance();
    static bool exists();

    // Tests and platforms answer the runtime permissions; by default both are granted.
    static void setPermissionAsker(PermissionAsker asker);

    QCoro::Task<void> registerAccount(QString extension, QString password, std::optional<QString> socketUrl,
                                      QString transport, QString registerUri,
                                      std::optional<QString> loginToken = std::nullopt,
                                      std::optional<QString> baseUrl = std::nullopt) override;
    QCoro::Task<void> unregister() override;
    QCoro::Task<void> makeCall(QString number, std::optional<QString> displayName = std::nullopt) override;
    QCoro::Task<void> endCall() override;
    void dispose() override;

    bool isRegistered() const override { return isRegistered_; }
    bool isRegisteredAs(const QString &extension, const QString &password, const std::optional<QString> &socketUrl,
                        const QString &registerUri) const override {
        return isRegistered_ && account_ == accountKey(extension, password, socketUrl, registerUri);
    }
    bool hasActiveCall() const override { return hasActiveCall_; }
    SipState sipState() const override { return sipState_; }
    QString callState() const override { return callStateName_; }

    QCoro::Task<SipPermissionResult> ensurePermissions();
    WebrtcSipPlugin &plugin() { return plugin_; }
    // The caller's or callee's name of the current call as the engine reports it, when it does.
    std::optional<QString> peerDetails() const;

    static QString androidUserAgent();

private:
    // One account on one server, however its register URI is spelt.
    static QStringList accountKey(const QString &extension, const QString &password,
                                  const std::optional<QString> &socketUrl, const QString &registerUri);
    AndroidSipService();

    void handleRegistrationEvent(const WebrtcRegistrationEvent &event);
    void handleCallEvent(const WebrtcCallEvent &event);
    void handleServiceState(const WebrtcServiceState &state);
    void handleCallEnded();
    void updateConnection(SipConnectionStatus status, std::optional<QString> error = std::nullopt);
    void updateCall(UnifiedCallState state, CallDirection direction);
    bool canStartNewCall() const;
    std::optional<std::chrono::milliseconds> remainingPostCallSettleDelay() const;
    void cancelSettleTimer();

    WebrtcSipPlugin plugin_;
    bool isRegistered_ = false;
    // The account the engine was last asked to register.
    QStringList account_;
    bool hasActiveCall_ = false;
    QString callStateName_ = QStringLiteral("none");
    bool registering_ = false;
    bool onHold_ = false;
    CallDirection direction_ = CallDirection::none;
    SipState sipState_;
    std::optional<QDateTime> lastCallEnd_;
    QPointer<ClockTimer> settleTimer_;
    std::optional<WebrtcServiceState> lastSnapshot_;
};

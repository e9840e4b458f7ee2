#pragma once

#include "libs/sip/message/digest_auth.h"
#include "libs/sip/message/sip_message.h"
#include "libs/sip/transaction/transaction_layer.h"
#include "libs/sip/transport/websocket_transport.h"
#include "libs/sip/ua/call.h"
#include "libs/sip/ua/ua_settings.h"
#include "libs/sip/ua/user_agent_listener.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivora::sip {

class CallSession;
class Registration;

// Extra headers a call starts with (a transfer's Replaces and Referred-By).
struct OutgoingCallOptions {
    std::optional<std::string> replaces;
    std::optional<std::string> referredBy;
    // A call made for a REFER: the id of the call it continues (Call::takesOverFrom) and its mute.
    QString takesOverFrom;
    bool muted = false;
};

// What listeners are told of a NOTIFY.
NotifyEvent notifyEventOf(const SipMessage &notify);

// The insides of UserAgent: owns the transport, transactions, registration and calls, and
// gives calls what they need of the stack.
class UserAgentCore : public QObject {
    Q_OBJECT
public:
    using ResponseHandler = std::function<void(const SipMessage &response, const SipMessage &sent)>;

    explicit UserAgentCore(MediaEngine &media);
    ~UserAgentCore() override;

    void start(const UaSettings &settings);
    void stop();
    bool isStarted() const { return m_started; }
    const UaSettings &settings() const { return m_settings; }

    Registration &registration() { return *m_registration; }
    TransportState transportState() const { return m_transport.state(); }
    bool isConnected() const { return m_transport.isConnected(); }
    // Cuts a reconnection's back-off short: someone is waiting for the connection now.
    void reconnectNow() { m_transport.reconnectNow(); }
    MediaEngine &media() { return m_media; }
    TransactionLayer &transactions() { return *m_transactions; }

    // Our address of record and the other things every request carries.
    const Uri &accountUri() const { return m_account; }
    NameAddress localAddress() const;
    std::string contact() const;
    const std::string &contactHost() const { return m_contactHost; }
    std::string instanceId() const { return m_instanceId; }
    void addCommonHeaders(SipMessage &message) const;
    std::optional<Uri> normalizeTarget(const QString &target) const;

    // Sends a request, answering a digest challenge once (again only for a stale nonce) while
    // `stillWanted` says so. `onResponse` gets every response with the request it answers
    // (its CSeq may have grown).
    void send(SipMessage request, ResponseHandler onResponse, std::function<bool()> stillWanted = {});
    void respond(const SipMessage &request, int statusCode, const std::string &toTag = {},
                 std::function<void(SipMessage &)> fill = {});

    CallPtr placeCall(const Uri &target, std::shared_ptr<LocalMediaStream> stream,
                      const OutgoingCallOptions &options = {});
    QList<CallPtr> calls() const;
    std::shared_ptr<CallSession> findDialog(std::string_view callId, std::string_view localTag,
                                            std::string_view remoteTag) const;
    void callEnded(CallSession *call);
    // The registrar has our contact again; after a lost connection each call asks whether its
    // far end is still there.
    void registered();

    QString lastError() const { return m_lastError; }
    void setLastError(const QString &error) { m_lastError = error; }

    // Listener fan-out.
    void addListener(UserAgentListener *listener);
    void removeListener(UserAgentListener *listener);
    void notifyListeners(const std::function<void(UserAgentListener &)> &event);

private:
    void onTransportState(TransportState state, const QString &cause);
    void onMessage(const QByteArray &bytes);
    void handleRequest(const SipMessage &request);
    void handleNewInvite(const SipMessage &invite);
    void handleStrayResponse(const SipMessage &response);
    void sendAttempt(SipMessage request, ResponseHandler onResponse, std::function<bool()> stillWanted, int attempt);
    bool answerChallenge(SipMessage &request, const SipMessage &response, int attempt);

    MediaEngine &m_media;
    UaSettings m_settings;
    Uri m_account;
    std::string m_contactHost;
    std::string m_instanceId;
    WebSocketTransport m_transport;
    std::unique_ptr<TransactionLayer> m_transactions;
    std::unique_ptr<Registration> m_registration;
    std::unique_ptr<DigestAuthenticator> m_wwwAuth;
    std::unique_ptr<DigestAuthenticator> m_proxyAuth;
    std::vector<std::shared_ptr<CallSession>> m_calls;
    std::vector<UserAgentListener *> m_listeners;
    QString m_lastError;
    bool m_started = false;
    bool m_flowUp = false; // connected since the last drop
    // A connection was lost since the last registration: in-dialog requests to us (a BYE) may
    // have been lost with it.
    bool m_dialogsUnheard = false;
};

} // namespace kivora::sip

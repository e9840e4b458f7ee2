#pragma once

#include "libs/sip/transport/reconnect_backoff.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <vector>

class QWebSocket;

namespace kivora::sip {

enum class TransportState { None, Connecting, Connected, Disconnected };

struct TransportOptions {
    QUrl url;            // ws:// or wss://
    QString extraCaFile; // PEM file of CAs trusted besides the system ones; empty for none
    QString userAgent;   // sent as the handshake's User-Agent
    std::chrono::milliseconds reconnectInitialDelay = std::chrono::seconds(2);
    std::chrono::milliseconds reconnectMaximumDelay = std::chrono::seconds(30);
    std::chrono::milliseconds keepAliveInterval = std::chrono::seconds(25);
    // Until the WebSocket handshake is done; a peer that accepts TCP but never answers is
    // otherwise waited for forever.
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(10);
    // While a dropped connection is being restored, what is sent waits this long for it instead
    // of failing at once (0: fails at once). Messages wait only across a drop, not before the
    // first connection.
    std::chrono::milliseconds holdWhileReconnecting{0};
};

// SIP over one WebSocket (subprotocol "sip"): text frames in and out, reconnection with back-off
// while started, and WebSocket pings to notice a dead peer. TLS peers are always verified.
class WebSocketTransport : public QObject {
    Q_OBJECT
public:
    explicit WebSocketTransport(QObject *parent = nullptr);
    ~WebSocketTransport() override;

    void start(const TransportOptions &options);
    void stop();
    // Connect again at once, e.g. after the network came back.
    void reconnectNow();

    // False when the message can neither go out nor wait for the reconnection. `mayWait` false:
    // it goes out now or fails, never held for a reconnection.
    bool send(const QByteArray &message, bool mayWait = true);
    TransportState state() const { return m_state; }
    bool isConnected() const { return m_state == TransportState::Connected; }
    QString lastError() const { return m_lastError; }
    bool isSecure() const { return m_options.url.scheme() == QLatin1String("wss"); }

Q_SIGNALS:
    // `cause` says why the transport went down (empty when stopped on purpose).
    void stateChanged(kivora::sip::TransportState state, const QString &cause);
    void messageReceived(const QByteArray &message);

private:
    void open();
    void onConnected();
    void onDisconnected();
    void scheduleReconnect();
    void setState(TransportState state, const QString &cause = {});
    void sendKeepAlive();
    void giveUpConnecting();
    // Graceful: what was sent still goes out before the close frame.
    void dropSocket(bool graceful = false);
    void sendHeld();

    struct HeldMessage {
        QByteArray bytes;
        QDeadlineTimer deadline;
    };

    TransportOptions m_options;
    QPointer<QWebSocket> m_socket;
    ReconnectBackoff m_backoff;
    QTimer m_reconnectTimer;
    QTimer m_keepAliveTimer;
    QTimer m_connectTimer;
    bool m_started = false;
    bool m_awaitingPong = false;
    bool m_everConnected = false;
    std::vector<HeldMessage> m_held;
    TransportState m_state = TransportState::None;
    QString m_lastError;
    QString m_tlsError;
};

QString transportStateName(TransportState state);

} // namespace kivora::sip

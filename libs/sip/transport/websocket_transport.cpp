/*
 * Keeps one WebSocket to the server open between start() and stop() and passes SIP messages
 * through it. open() makes a fresh socket for each attempt, and the attempt ends in onConnected(),
 * onDisconnected() or giveUpConnecting(). The failure paths drop the socket, report Disconnected
 * and then let scheduleReconnect() start the timer that leads back to open(). m_socket names the
 * current socket, m_state gates sending, and m_started decides whether a retry is planned.
 * Messages sent during a drop wait in m_held until sendHeld().
 */
#include "libs/sip/transport/websocket_transport.h"

#include "libs/base/result.h"

#include <QFile>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

#include <utility>

namespace kivora::sip {

namespace {

// The certificates of the extra CA file; none when no file is set.
Result<QList<QSslCertificate>> extraCertificates(const QString &file) {
    if (file.isEmpty())
        return QList<QSslCertificate>();
    auto certificates = QSslCertificate::fromPath(file, QSsl::Pem);
    // fromPath() reports trouble only by an empty list, so a configured file that yields nothing
    // becomes an error here instead of quietly leaving just the system CAs.
    if (certificates.isEmpty())
        return Failure(QStringLiteral("No CA certificate could be read from %1").arg(file));
    return certificates;
}

} // namespace

QString transportStateName(TransportState state) {
    switch (state) {
    case TransportState::None:
        return QStringLiteral("NONE");
    case TransportState::Connecting:
        return QStringLiteral("CONNECTING");
    case TransportState::Connected:
        return QStringLiteral("CONNECTED");
    case TransportState::Disconnected:
        return QStringLiteral("DISCONNECTED");
    }
    return {};
}

WebSocketTransport::WebSocketTransport(QObject *parent) : QObject(parent) {
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &WebSocketTransport::open);
    connect(&m_keepAliveTimer, &QTimer::timeout, this, &WebSocketTransport::sendKeepAlive);
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &WebSocketTransport::giveUpConnecting);
}

WebSocketTransport::~WebSocketTransport() {
    // The socket is aborted without a closing handshake, and no state change is emitted from the
    // destructor.
    m_started = false;
    dropSocket();
}

void WebSocketTransport::start(const TransportOptions &options) {
    // Ends an earlier run first, so that none of its timers, its socket or its held messages mix
    // with the new options.
    stop();
    m_options = options;
    m_backoff = ReconnectBackoff(options.reconnectInitialDelay, options.reconnectMaximumDelay);
    m_started = true;
    m_everConnected = false;
    open();
}

void WebSocketTransport::stop() {
    // Read before the lines below clear both values it depends on.
    const bool wasActive = m_started || m_socket;
    m_started = false;
    m_held.clear();
    m_reconnectTimer.stop();
    dropSocket(true);
    if (wasActive && m_state != TransportState::Disconnected && m_state != TransportState::None)
        setState(TransportState::Disconnected);
}

void WebSocketTransport::reconnectNow() {
    // An attempt already under way is left to finish rather than restarted.
    if (!m_started || m_state == TransportState::Connected || m_state == TransportState::Connecting)
        return;
    // Otherwise the pending retry would fire later and replace the socket opened here.
    m_reconnectTimer.stop();
    open();
}

bool WebSocketTransport::send(const QByteArray &message, bool mayWait) {
    if (m_socket && m_state == TransportState::Connected)
        return m_socket->sendTextMessage(QString::fromUtf8(message)) > 0;
    // Holding needs a started transport that has been connected at least once since start(), and a
    // positive hold time.
    if (!mayWait || !m_started || !m_everConnected ||
        m_options.holdWhileReconnecting <= std::chrono::milliseconds::zero())
        return false;
    // Expired messages are purged with each new one, so the list does not grow through a long
    // outage beyond what was sent within one hold time.
    std::erase_if(m_held, [](const HeldMessage &held) { return held.deadline.hasExpired(); });
    m_held.push_back({message, QDeadlineTimer(m_options.holdWhileReconnecting)});
    return true;
}

void WebSocketTransport::sendHeld() {
    // Oldest first, as they were sent; what waited too long is dropped, its sender has given up.
    const auto held = std::exchange(m_held, {});
    for (const auto &message : held) {
        // Checked before each message, because the connection can go while the list is being sent;
        // the rest is then not put back.
        if (!m_socket || m_state != TransportState::Connected)
            return;
        if (!message.deadline.hasExpired())
            m_socket->sendTextMessage(QString::fromUtf8(message.bytes));
    }
}

void WebSocketTransport::open() {
    // Also stops the connect and keep-alive timers of the previous socket, which must not act on
    // the new one.
    dropSocket();
    m_tlsError.clear();
    setState(TransportState::Connecting);

    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    QNetworkRequest request(m_options.url);
    if (!m_options.userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, m_options.userAgent);

    if (isSecure()) {
        auto tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        const Result<QList<QSslCertificate>> extra = extraCertificates(m_options.extraCaFile);
        // An unusable CA file fails the attempt before anything is sent. The retry reads the file
        // again, so a corrected one is picked up without a new start().
        if (!extra) {
            m_lastError = extra.error();
            dropSocket();
            setState(TransportState::Disconnected, m_lastError);
            scheduleReconnect();
            return;
        }
        tls.addCaCertificates(*extra);
        socket->setSslConfiguration(tls);
    }

    connect(socket, &QWebSocket::connected, this, &WebSocketTransport::onConnected);
    connect(socket, &QWebSocket::disconnected, this, &WebSocketTransport::onDisconnected);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this](const QString &text) { Q_EMIT messageReceived(text.toUtf8()); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, &WebSocketTransport::messageReceived);
    connect(socket, &QWebSocket::pong, this, [this] { m_awaitingPong = false; });
    connect(socket, &QWebSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        // Never ignored: the handshake fails and the cause is reported.
        QStringList texts;
        for (const auto &error : errors)
            texts << error.errorString();
        m_tlsError = QStringLiteral("TLS certificate rejected: ") + texts.join(QStringLiteral("; "));
    });

    QWebSocketHandshakeOptions handshake;
    handshake.setSubprotocols({QStringLiteral("sip")});
    // Covers the whole way to onConnected(), which stops it; dropSocket() stops it too when the
    // attempt fails earlier.
    m_connectTimer.start(m_options.connectTimeout);
    socket->open(request, handshake);
}

void WebSocketTransport::giveUpConnecting() {
    if (!m_socket || m_state != TransportState::Connecting)
        return;
    m_lastError = QStringLiteral("Connection timed out");
    dropSocket();
    setState(TransportState::Disconnected, m_lastError);
    scheduleReconnect();
}

void WebSocketTransport::onConnected() {
    m_connectTimer.stop();
    // Without the agreed subprotocol the connection is closed and onDisconnected() does the
    // reporting and the retry. Returning before the back-off is reset lets the delays go on
    // growing against such a server.
    if (m_socket->subprotocol() != QLatin1String("sip")) {
        m_lastError = QStringLiteral("Server did not accept the WebSocket subprotocol \"sip\"");
        m_socket->close(QWebSocketProtocol::CloseCodeProtocolError);
        return;
    }
    // Only an accepted connection starts the delays over from the initial one.
    m_backoff.reset();
    m_lastError.clear();
    m_awaitingPong = false;
    m_keepAliveTimer.start(m_options.keepAliveInterval);
    m_everConnected = true;
    setState(TransportState::Connected);
    // After the Connected listeners, so that a re-registration goes out before what waited.
    sendHeld();
}

void WebSocketTransport::onDisconnected() {
    auto *socket = qobject_cast<QWebSocket *>(sender());
    // A signal from a socket that has since been replaced must not take down its successor.
    if (socket != m_socket)
        return;
    // The certificate errors come first because they say more than the socket's general handshake
    // error.
    QString cause = m_tlsError;
    if (cause.isEmpty() && !m_lastError.isEmpty())
        cause = m_lastError;
    if (cause.isEmpty())
        cause = socket->errorString();
    if (cause.isEmpty() || cause == QLatin1String("Unknown error"))
        cause = QStringLiteral("Connection closed");
    m_lastError = cause;
    dropSocket();
    setState(TransportState::Disconnected, cause);
    scheduleReconnect();
}

void WebSocketTransport::scheduleReconnect() {
    if (!m_started)
        return;
    m_reconnectTimer.start(m_backoff.next());
}

void WebSocketTransport::sendKeepAlive() {
    if (!m_socket || m_state != TransportState::Connected)
        return;
    if (m_awaitingPong) {
        // The last ping went unanswered for a whole interval: the peer is gone.
        m_lastError = QStringLiteral("Keep-alive timed out");
        // Aborting makes the socket report its disconnection, and onDisconnected() then passes on
        // the error set above and plans the retry.
        m_socket->abort();
        return;
    }
    m_awaitingPong = true;
    m_socket->ping();
}

void WebSocketTransport::dropSocket(bool graceful) {
    m_keepAliveTimer.stop();
    m_connectTimer.stop();
    if (!m_socket)
        return;
    QWebSocket *socket = m_socket;
    // Cleared and disconnected before the socket is closed, so that closing it cannot call back
    // into onDisconnected() and plan a retry for a deliberate drop.
    m_socket = nullptr;
    socket->disconnect(this);
    if (graceful && socket->state() == QAbstractSocket::ConnectedState) {
        // Deleted once the peer has closed too, or after a grace period.
        socket->setParent(nullptr);
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        // The socket is the timer's context object, so nothing fires if it was already deleted
        // after the peer's close.
        QTimer::singleShot(2000, socket, &QObject::deleteLater);
        socket->close();
        return;
    }
    socket->abort();
    socket->deleteLater();
}

void WebSocketTransport::setState(TransportState state, const QString &cause) {
    // Listeners hear changes only; a repeated state is swallowed together with its cause.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state, cause);
}

} // namespace kivora::sip

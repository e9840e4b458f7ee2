/*
 * Accepts WebSocket connections on loopback and answers REGISTER requests from a list of scripted
 * outcomes. A frame is logged first, then parsed; a REGISTER takes the next outcome, is recorded
 * with it, and gets a 200, a 500 or nothing. Everything runs on the event loop, so the test must
 * keep it turning.
 */
#include "scripted_registrar.h"

#include "libs/sip/message/message_factory.h"

#include <QWebSocket>
#include <QWebSocketServer>

namespace kivora::sip::testing {

ScriptedRegistrar::ScriptedRegistrar()
    : m_server(new QWebSocketServer(QStringLiteral("scripted registrar"), QWebSocketServer::NonSecureMode, this)) {
    m_server->setSupportedSubprotocols({QStringLiteral("sip")});
    connect(m_server, &QWebSocketServer::newConnection, this, [this] {
        // Takes all waiting connections, not just one per signal.
        while (QWebSocket *socket = m_server->nextPendingConnection()) {
            ++m_accepted;
            m_sockets << socket;
            socket->setParent(this);
            connect(socket, &QWebSocket::textMessageReceived, this,
                    [this, socket](const QString &text) { onMessage(socket, text); });
            // Deletion clears the QPointer in m_sockets but leaves its entry, hence the null
            // checks in the loops over it.
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

ScriptedRegistrar::~ScriptedRegistrar() = default;

// The system picks the port, so url() is useful only after this succeeds.
bool ScriptedRegistrar::listen() { return m_server->listen(QHostAddress::LocalHost, 0); }

QUrl ScriptedRegistrar::url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_server->serverPort())); }

int ScriptedRegistrar::openConnections() const {
    int open = 0;
    for (const auto &socket : m_sockets) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    return open;
}

void ScriptedRegistrar::dropConnections() {
    for (const auto &socket : m_sockets) {
        // abort() skips the WebSocket closing handshake.
        if (socket)
            socket->abort();
    }
}

void ScriptedRegistrar::onMessage(QWebSocket *socket, const QString &text) {
    received << text;
    const QByteArray bytes = text.toUtf8();
    auto request = SipMessage::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!request || !request->isRequest() || request->method() != "REGISTER")
        return;
    // With ServerError, Silence scripted, three REGISTERs get 500, no answer and 200. Other
    // requests use up no step.
    const Answer answer = m_script.isEmpty() ? Answer::Ok : m_script.takeFirst();
    registers.emplace_back(*request, answer);
    if (answer == Answer::Silence)
        return;
    const bool ok = answer == Answer::Ok;
    SipMessage response = makeResponse(*request, ok ? 200 : 500, "registrar");
    // Echoes only the first contact, with ";expires=1" by default; a REGISTER without contacts
    // gets a bare 200.
    if (ok && !request->contacts().empty()) {
        response.addHeader(HeaderId::Contact, '<' + request->contacts().front().uri.toString() +
                                                  ">;expires=" + std::to_string(grantedExpiry.count()));
    }
    socket->sendTextMessage(QString::fromStdString(response.toString()));
}

} // namespace kivora::sip::testing

/*
 * Forwards bytes between clients and one loopback server port, with a socket pair per connection.
 * Data moves when a socket reports readyRead; anything not yet forwarded stays in the socket it
 * arrived on, which is how early client data and held replies keep their order. listen() has to
 * succeed before wsUrl() names a usable port.
 */
#include "tcp_relay.h"

#include <QTcpSocket>

namespace kivora::sip::testing {

TcpRelay::TcpRelay(quint16 targetPort) : m_targetPort(targetPort) {
    connect(&m_server, &QTcpServer::newConnection, this, &TcpRelay::relay);
}

bool TcpRelay::listen() {
    // m_port is 0 at first, so the system picks a free port; after a cut the remembered port is
    // asked for again, which keeps the URL clients already hold valid.
    if (!m_server.listen(QHostAddress::LocalHost, m_port))
        return false;
    m_port = m_server.serverPort();
    return true;
}

QUrl TcpRelay::wsUrl() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_port)); }

void TcpRelay::cut() {
    m_server.close();
    // Every relayed socket is a child of this object.
    const auto sockets = findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly);
    for (QTcpSocket *socket : sockets) {
        // abort() drops the connection at once without flushing pending data, so nothing written
        // earlier trickles through after the cut.
        socket->abort();
        socket->deleteLater();
    }
    m_pairs.clear();
}

bool TcpRelay::restore() { return listen(); }

void TcpRelay::releaseReplies() {
    m_holdingReplies = false;
    // The flag alone would not move what has already arrived, since readyRead fires for new data
    // only; each pair is drained here by hand.
    for (const auto &[upstream, client] : m_pairs) {
        if (upstream && client && client->state() == QAbstractSocket::ConnectedState)
            client->write(upstream->readAll());
    }
}

void TcpRelay::relay() {
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        client->setParent(this);
        auto *upstream = new QTcpSocket(this);
        const auto pipe = [this](QTcpSocket *from, QTcpSocket *to, bool replies) {
            connect(from, &QTcpSocket::readyRead, to, [this, from, to, replies] {
                // Held replies wait in the server side's socket.
                if (replies && m_holdingReplies)
                    return;
                if (to->state() == QAbstractSocket::ConnectedState)
                    to->write(from->readAll());
            });
            connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
        };
        pipe(client, upstream, false);
        pipe(upstream, client, true);
        m_pairs.append(qMakePair(QPointer<QTcpSocket>(upstream), QPointer<QTcpSocket>(client)));
        // What the client sends before the server side is up waits in the client socket.
        connect(upstream, &QTcpSocket::connected, client, [client, upstream] { upstream->write(client->readAll()); });
        upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
    }
}

} // namespace kivora::sip::testing

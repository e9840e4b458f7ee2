#include "tcp_relay.h"

#include <QTcpSocket>

namespace kivora::sip::testing {

TcpRelay::TcpRelay(quint16 targetPort) : m_targetPort(targetPort) {
    connect(&m_server, &QTcpServer::newConnection, this, &TcpRelay::relay);
}

bool TcpRelay::listen() {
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
        socket->abort();
        socket->deleteLater();
    }
}

bool TcpRelay::restore() { return listen(); }

void TcpRelay::relay() {
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        client->setParent(this);
        auto *upstream = new QTcpSocket(this);
        const auto pipe = [](QTcpSocket *from, QTcpSocket *to) {
            connect(from, &QTcpSocket::readyRead, to, [from, to] {
                if (to->state() == QAbstractSocket::ConnectedState)
                    to->write(from->readAll());
            });
            connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
        };
        pipe(client, upstream);
        pipe(upstream, client);
        // What the client sends before the server side is up waits in the client socket.
        connect(upstream, &QTcpSocket::connected, client, [client, upstream] { upstream->write(client->readAll()); });
        upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
    }
}

} // namespace kivora::sip::testing

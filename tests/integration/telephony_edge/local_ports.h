#pragma once

#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QUdpSocket>

namespace edge_test {

// A port nothing listens on right now, for a process the test is about to start.
inline quint16 freeUdpPort(const QString &address) {
    QUdpSocket socket;
    socket.bind(QHostAddress(address), 0);
    return socket.localPort();
}

inline quint16 freeTcpPort(const QString &address) {
    QTcpServer server;
    server.listen(QHostAddress(address), 0);
    return server.serverPort();
}

} // namespace edge_test

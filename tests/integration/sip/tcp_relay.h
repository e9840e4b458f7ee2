#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace kivora::sip::testing {

// A TCP relay on loopback in front of one server port, whose connections a test can cut: one
// client loses its connection while everyone else keeps theirs.
class TcpRelay : public QObject {
    Q_OBJECT
public:
    explicit TcpRelay(quint16 targetPort);

    bool listen();
    quint16 port() const { return m_port; }
    // The server's WebSocket URL, through the relay.
    QUrl wsUrl() const;

    // Drops every relayed connection and refuses new ones until restore().
    void cut();
    bool restore();
    bool isCut() const { return !m_server.isListening(); }

    // Holds back what the server sends to the clients, connections up, until releaseReplies(): every
    // answer the server gives meanwhile comes late.
    void holdReplies() { m_holdingReplies = true; }
    void releaseReplies();

private:
    void relay();

    QTcpServer m_server;
    // Each relayed connection: the server side, then the client side.
    QList<QPair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> m_pairs;
    bool m_holdingReplies = false;
    quint16 m_targetPort;
    quint16 m_port = 0;
};

} // namespace kivora::sip::testing

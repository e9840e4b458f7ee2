#pragma once

#include <QObject>
#include <QTcpServer>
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

private:
    void relay();

    QTcpServer m_server;
    quint16 m_targetPort;
    quint16 m_port = 0;
};

} // namespace kivora::sip::testing

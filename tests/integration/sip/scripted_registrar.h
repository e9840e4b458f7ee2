#pragma once

#include "libs/sip/message/sip_message.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <vector>

class QWebSocket;
class QWebSocketServer;

namespace kivora::sip::testing {

// A registrar on a loopback WebSocket that answers each REGISTER as the test scripts it, with no
// authentication, and records every frame: for the user agent's registration and transport rules
// where Kamailio cannot be told what to do at the right moment.
class ScriptedRegistrar : public QObject {
    Q_OBJECT
public:
    enum class Answer { Ok, ServerError, Silence };

    ScriptedRegistrar();
    ~ScriptedRegistrar() override;

    bool listen();
    QUrl url() const;

    // How the next REGISTERs are answered, in order; once the script is used up, Ok.
    void script(const QList<Answer> &answers) { m_script = answers; }
    // What an Ok grants.
    std::chrono::seconds grantedExpiry{1};

    // Every WebSocket the registrar accepted, and those still open.
    int connectionsAccepted() const { return m_accepted; }
    int openConnections() const;
    // Every REGISTER received, in order, with the answer it got.
    std::vector<std::pair<SipMessage, Answer>> registers;
    // Every text frame received, REGISTERs included.
    QStringList received;

    // Cuts every open connection, as a lost network does.
    void dropConnections();

private:
    void onMessage(QWebSocket *socket, const QString &text);

    QWebSocketServer *m_server;
    QList<QPointer<QWebSocket>> m_sockets;
    QList<Answer> m_script;
    int m_accepted = 0;
};

} // namespace kivora::sip::testing

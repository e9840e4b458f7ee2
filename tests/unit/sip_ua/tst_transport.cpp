/*
 * Runs the real WebSocket transport against a local server and checks what becomes of messages
 * sent while the connection is down. Each test connects, installs a handler that sends on the
 * first disconnection, lets the server drop the connection, and then compares what the server
 * received after the reconnection. The reconnect delay chosen by each test, set against the
 * one-second holding time, decides whether a waiting message survives.
 */
#include "scripted_registrar.h"

#include "libs/sip/transport/websocket_transport.h"

#include <QTest>

#include <memory>

namespace kivora::sip::testing {
using namespace std::chrono_literals;

// What is sent while a dropped WebSocket is being restored: it waits for the new connection, for
// a while, and never before the first one.
class TransportTest : public QObject {
    Q_OBJECT
private:
    // Equal initial and maximum delays keep the back-off from growing, so each test knows whether
    // it stays below the holding time of 1 s.
    static TransportOptions optionsFor(const ScriptedRegistrar &server, std::chrono::milliseconds reconnectDelay) {
        TransportOptions options;
        options.url = server.url();
        options.reconnectInitialDelay = reconnectDelay;
        options.reconnectMaximumDelay = reconnectDelay;
        options.holdWhileReconnecting = 1s;
        return options;
    }

    // Sends `messages` the moment the connection is found down, before any reconnection attempt.
    static void sendOnceDown(WebSocketTransport &transport, const QList<QByteArray> &messages, bool *accepted) {
        // The handler has to disconnect itself, but its handle exists only once connect has
        // returned; shared storage lets the lambda read it later. The flag behind the pointer must
        // outlive the handler.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&transport, &WebSocketTransport::stateChanged, &transport,
                                       [&transport, messages, accepted, connection](TransportState state) {
                                           if (state != TransportState::Disconnected)
                                               return;
                                           QObject::disconnect(*connection);
                                           *accepted = true;
                                           // The send stands on the left of the && so that each
                                           // message is sent even after an earlier one was
                                           // refused.
                                           for (const auto &message : messages)
                                               *accepted = transport.send(message) && *accepted;
                                       });
    }

private Q_SLOTS:
    void sentDuringADropGoesOutOnTheNewConnection() {
        ScriptedRegistrar server;
        QVERIFY(server.listen());
        WebSocketTransport transport;
        // Refused because there is no dropped connection to restore yet, so nothing may be held.
        QVERIFY(!transport.send("before any connection"));
        transport.start(optionsFor(server, 100ms));
        QTRY_VERIFY(transport.isConnected());

        // Starts as false, so the check below also fails if the handler never ran.
        bool accepted = false;
        sendOnceDown(transport, {"BYE one", "BYE two"}, &accepted);
        server.dropConnections();
        // The count matters here: right after the drop the transport may still report the old
        // connection as up.
        QTRY_VERIFY(server.connectionsAccepted() == 2 && transport.isConnected());
        QVERIFY(accepted);
        // Waiting messages have to arrive in the order they were sent.
        QTRY_COMPARE(server.received, (QStringList{QStringLiteral("BYE one"), QStringLiteral("BYE two")}));
        QCOMPARE(server.connectionsAccepted(), 2);

        transport.stop();
        QVERIFY(!transport.send("after stop"));
    }

    void whatMayNotWaitFailsAtOnceDuringADrop() {
        ScriptedRegistrar server;
        QVERIFY(server.listen());
        WebSocketTransport transport;
        transport.start(optionsFor(server, 300ms));
        QTRY_VERIFY(transport.isConnected());
        // Both flags start opposite to the expected result, so a handler that never ran cannot
        // pass.
        bool waitingAccepted = false;
        bool urgentAccepted = true;
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection =
            connect(&transport, &WebSocketTransport::stateChanged, &transport, [&, connection](TransportState state) {
                if (state != TransportState::Disconnected)
                    return;
                QObject::disconnect(*connection);
                // The second argument tells whether the message may wait; left out, as for the
                // BYE, it may.
                urgentAccepted = transport.send("INVITE", false);
                waitingAccepted = transport.send("BYE");
            });
        server.dropConnections();
        QTRY_VERIFY(server.connectionsAccepted() == 2 && transport.isConnected());
        QVERIFY(!urgentAccepted);
        QVERIFY(waitingAccepted);
        QTRY_COMPARE(server.received, QStringList{QStringLiteral("BYE")});
        QVERIFY(transport.send("OPTIONS", false)); // connected: it goes
        QTRY_COMPARE(server.received, (QStringList{QStringLiteral("BYE"), QStringLiteral("OPTIONS")}));
    }

    void whatWaitedTooLongIsDropped() {
        ScriptedRegistrar server;
        QVERIFY(server.listen());
        WebSocketTransport transport;
        // 1.5 s until the reconnection against 1 s of holding, so the message expires first.
        transport.start(optionsFor(server, 1500ms)); // longer than a message may wait
        QTRY_VERIFY(transport.isConnected());
        bool accepted = false;
        sendOnceDown(transport, {"stale"}, &accepted);
        server.dropConnections();
        QTRY_VERIFY_WITH_TIMEOUT(server.connectionsAccepted() == 2 && transport.isConnected(), 5000);
        // Being accepted means only that the message was queued, not that it will be delivered.
        QVERIFY(accepted);
        // A held message would have gone out before this one, so receiving this one alone shows
        // that the stale one was dropped.
        QVERIFY(transport.send("fresh"));
        QTRY_COMPARE(server.received, QStringList{QStringLiteral("fresh")});
    }
};

} // namespace kivora::sip::testing

QTEST_GUILESS_MAIN(kivora::sip::testing::TransportTest)
#include "tst_transport.moc"

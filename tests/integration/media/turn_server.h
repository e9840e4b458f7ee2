#pragma once

#include "support/child_process.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

namespace media_test {

// A coturn relay on 127.0.0.1 for one test process, with one long-term user. Its settings go in
// a file so the password is not on the process list; coturn logs only to the test's output.
class TurnServer {
public:
    TurnServer(QString username, QString password) : username_(std::move(username)), password_(std::move(password)) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("turnserver"));
        if (program.isEmpty() || !dir_.isValid())
            return;
        port_ = freeUdpPort();
        QFile config(dir_.filePath(QStringLiteral("turnserver.conf")));
        if (port_ == 0 || !config.open(QIODevice::WriteOnly))
            return;
        // allow-loopback-peers: both peers sit on 127.0.0.1 here; never for a real relay.
        config.write(QStringLiteral("listening-ip=127.0.0.1\nrelay-ip=127.0.0.1\nlistening-port=%1\n"
                                    "realm=kivora.test\nlt-cred-mech\nuser=%2:%3\nfingerprint\n"
                                    "no-tls\nno-dtls\nno-tcp-relay\nno-cli\nallow-loopback-peers\n"
                                    "pidfile=%4\nuserdb=%5\nlog-file=stdout\nsimple-log\n")
                         .arg(port_)
                         .arg(username_, password_, dir_.filePath(QStringLiteral("turnserver.pid")),
                              dir_.filePath(QStringLiteral("turndb")))
                         .toUtf8());
        config.close();

        server_.setProcessChannelMode(QProcess::MergedChannels);
        // The relay goes with the test even when the test is killed by a time-out.
        test_support::endWithParent(server_);
        server_.start(program, {QStringLiteral("-c"), config.fileName()});
        ready_ = server_.waitForStarted() && answersAllocate();
    }

    ~TurnServer() {
        server_.terminate();
        if (!server_.waitForFinished(2000))
            server_.kill();
    }

    bool isReady() const { return ready_; }
    QString url() const { return QStringLiteral("turn:127.0.0.1:%1?transport=udp").arg(port_); }
    QString username() const { return username_; }
    QString password() const { return password_; }
    // What the relay printed so far, for a failing test's message.
    QByteArray output() { return server_.readAll(); }

private:
    static quint16 freeUdpPort() {
        QUdpSocket probe;
        return probe.bind(QHostAddress::LocalHost, 0) ? probe.localPort() : 0;
    }

    // Ready once an Allocate request (RFC 5766) without credentials gets its 401 answer: coturn
    // prints no ready line, and it answers a plain binding request before its relay threads run.
    bool answersAllocate() {
        QUdpSocket socket;
        QByteArray request(28, '\0');
        qToBigEndian<quint16>(0x0003, request.data()); // Allocate request
        qToBigEndian<quint16>(8, request.data() + 2);  // one attribute of 4 + 4 bytes
        qToBigEndian<quint32>(0x2112A442, request.data() + 4);
        request.replace(8, 12, QByteArray("kivora-turn!"));
        qToBigEndian<quint16>(0x0019, request.data() + 20); // REQUESTED-TRANSPORT
        qToBigEndian<quint16>(4, request.data() + 22);
        request[24] = 17; // UDP
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (server_.state() != QProcess::Running)
                return false;
            socket.writeDatagram(request, QHostAddress::LocalHost, port_);
            if (socket.waitForReadyRead(50))
                return socket.receiveDatagram().data().startsWith(QByteArray::fromHex("0113"));
        }
        return false;
    }

    QString username_;
    QString password_;
    QTemporaryDir dir_;
    QProcess server_;
    quint16 port_ = 0;
    bool ready_ = false;
};

} // namespace media_test

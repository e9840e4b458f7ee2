#pragma once

#include "support/child_process.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QNetworkDatagram>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <QUuid>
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

    // Ready once an authenticated Allocate (RFC 5766) gets its success answer. coturn prints no
    // ready line, and its listener answers a plain binding request, or the unauthenticated
    // Allocate's 401, before its relay threads can hand out an address.
    bool answersAllocate() {
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (server_.state() != QProcess::Running)
                return false;
            // A socket of its own each time: an allocation granted late would refuse the next
            // request from the same address (437).
            QUdpSocket socket;
            const QByteArray challenge = exchange(socket, allocateRequest({}, {}));
            if (messageType(challenge) == 0x0113) { // Allocate error answer: 401 with realm and nonce
                const QByteArray answer =
                    exchange(socket, allocateRequest(attribute(challenge, 0x0014), attribute(challenge, 0x0015)));
                if (messageType(answer) == 0x0103)
                    return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    // The answer to this request: a late answer to an earlier one is skipped by its transaction id.
    QByteArray exchange(QUdpSocket &socket, const QByteArray &request) {
        socket.writeDatagram(request, QHostAddress::LocalHost, port_);
        QDeadlineTimer deadline(500);
        while (socket.waitForReadyRead(int(deadline.remainingTime()))) {
            const QByteArray answer = socket.receiveDatagram().data();
            if (answer.mid(8, 12) == request.mid(8, 12))
                return answer;
        }
        return {};
    }

    static quint16 messageType(const QByteArray &message) {
        return message.size() >= 20 ? qFromBigEndian<quint16>(message.constData()) : 0;
    }

    static QByteArray attribute(const QByteArray &message, quint16 type) {
        for (qsizetype at = 20; at + 4 <= message.size();) {
            const quint16 found = qFromBigEndian<quint16>(message.constData() + at);
            const quint16 length = qFromBigEndian<quint16>(message.constData() + at + 2);
            if (found == type)
                return message.mid(at + 4, length);
            at += 4 + ((length + 3) & ~3);
        }
        return {};
    }

    static void appendAttribute(QByteArray &message, quint16 type, const QByteArray &value) {
        QByteArray head(4, '\0');
        qToBigEndian<quint16>(type, head.data());
        qToBigEndian<quint16>(quint16(value.size()), head.data() + 2);
        message += head + value + QByteArray((4 - value.size() % 4) % 4, '\0');
        qToBigEndian<quint16>(quint16(message.size() - 20), message.data() + 2);
    }

    // Without a realm, the first Allocate that draws the server's challenge.
    QByteArray allocateRequest(const QByteArray &realm, const QByteArray &nonce) const {
        QByteArray message(20, '\0');
        qToBigEndian<quint16>(0x0003, message.data());
        qToBigEndian<quint32>(0x2112A442, message.data() + 4);
        message.replace(8, 12, QUuid::createUuid().toRfc4122().left(12));
        appendAttribute(message, 0x0019, QByteArray::fromHex("11000000")); // REQUESTED-TRANSPORT: UDP
        if (realm.isEmpty())
            return message;
        appendAttribute(message, 0x0006, username_.toUtf8());
        appendAttribute(message, 0x0014, realm);
        appendAttribute(message, 0x0015, nonce);
        // MESSAGE-INTEGRITY covers the message with its own 24 bytes already in the length.
        const QByteArray key = QCryptographicHash::hash(username_.toUtf8() + ':' + realm + ':' + password_.toUtf8(),
                                                        QCryptographicHash::Md5);
        qToBigEndian<quint16>(quint16(message.size() - 20 + 24), message.data() + 2);
        appendAttribute(message, 0x0008, QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha1));
        return message;
    }

    QString username_;
    QString password_;
    QTemporaryDir dir_;
    QProcess server_;
    quint16 port_ = 0;
    bool ready_ = false;
};

} // namespace media_test

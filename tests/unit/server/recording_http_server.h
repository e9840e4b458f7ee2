/*
 * Runs a small HTTP server for tests on the event loop of the thread that created it, so a test
 * must keep that loop turning while it waits. Bytes collect in a buffer per connection until the
 * head and the declared body are complete. The request is then recorded and answered, held back or
 * left without an answer. Status, body and cut are read when the answer is written and stay in
 * force until they are set again.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A raw HTTP/1.1 peer on loopback that records each request line exactly as sent and answers with a set
// status and body (or never, to provoke a receive time-out).
class RecordingHttpServer : public QObject {
public:
    explicit RecordingHttpServer(QObject *parent = nullptr) : QObject(parent) {
        // Port 0 lets the system pick a free port, which baseUrl() reads back.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
            }
        });
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/api").arg(server_.serverPort()); }
    void answerWith(int status, QByteArray body, QByteArray contentType = "application/json") {
        status_ = status;
        body_ = std::move(body);
        contentType_ = std::move(contentType);
    }
    void neverAnswer() { silent_ = true; }
    // Requests wait for their answers until releaseAnswers().
    void holdAnswers() { holding_ = true; }
    void releaseAnswers() {
        holding_ = false;
        // std::exchange empties held_ before the first answer goes out, so the list being walked
        // cannot change. Sockets destroyed in the meantime have become null and are skipped.
        for (const QPointer<QTcpSocket> &socket : std::exchange(held_, {}))
            if (socket)
                answer(socket);
    }
    // The next answers send only the first bytes of their body, then close the connection (-1: whole).
    void cutAfter(qsizetype bytes) { cutAfter_ = bytes; }

    QList<QByteArray> requestLines;
    QList<QByteArray> requestHeads;

private:
    void onData(QTcpSocket *socket) {
        QByteArray &buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        qsizetype length = 0;
        // Splitting at the line feed leaves a carriage return on the lines, which trimmed()
        // removes. Without the header the length stays 0.
        for (const QByteArray &line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < end + 4 + length)
            return;
        // The 4 is the length of the blank-line mark. Bytes of a following request stay in the
        // buffer.
        buffer.remove(0, end + 4 + length);
        requestLines << head.left(head.indexOf("\r\n"));
        requestHeads << head;
        if (silent_)
            return;
        if (holding_) {
            held_ << socket;
            return;
        }
        answer(socket);
    }

    void answer(QTcpSocket *socket) {
        // Content-Length states the whole body even when less is sent: 52 bytes cut after 20 still
        // declare 52.
        socket->write("HTTP/1.1 " + QByteArray::number(status_) + " Status\r\nContent-Type: " + contentType_ +
                      "\r\nContent-Length: " + QByteArray::number(body_.size()) + "\r\n\r\n" +
                      (cutAfter_ < 0 ? body_ : body_.left(cutAfter_)));
        // disconnectFromHost() closes only after the pending bytes are written.
        if (cutAfter_ >= 0)
            socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket *, QByteArray> buffers_;
    int status_ = 200;
    QByteArray body_ = "{}";
    QByteArray contentType_ = "application/json";
    bool silent_ = false;
    bool holding_ = false;
    QList<QPointer<QTcpSocket>> held_;
    qsizetype cutAfter_ = -1;
};

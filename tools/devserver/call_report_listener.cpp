/*
 * Takes call reports as SIP MESSAGE requests over local TCP and turns each accepted one into a
 * CarriedCall for the callback. listen() gives every connection a buffer of its own; read()
 * collects bytes there, cuts out whole messages by their Content-Length and writes back what
 * answer() returns. answer() checks the method, then the key, then the body, and calls the
 * callback before the 200 is sent.
 */
#include "call_report_listener.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {

// Applied twice in read(): to the bytes gathered while the end of the header is still awaited, and
// to the announced body length.
constexpr qsizetype maximumMessage = 64 * 1024;

// "seconds microseconds" since the epoch.
QDateTime epochTime(const QByteArray &text) {
    // "1760000000 250999" gives 1760000000250 milliseconds; the rest of the microseconds is
    // dropped. Exactly one space may separate the numbers, and zero seconds count as unreadable,
    // giving an invalid time.
    const QList<QByteArray> parts = text.trimmed().split(' ');
    if (parts.size() != 2)
        return {};
    bool secondsOk = false;
    bool microsOk = false;
    const qint64 seconds = parts[0].toLongLong(&secondsOk);
    const qint64 micros = parts[1].toLongLong(&microsOk);
    if (!secondsOk || !microsOk || seconds <= 0 || micros < 0 || micros >= 1000000)
        return {};
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + micros / 1000);
}

// The header's long name, in lower case, for its compact form too.
QByteArray headerName(QByteArray name) {
    name = name.trimmed().toLower();
    if (name == "v")
        return "via";
    if (name == "f")
        return "from";
    if (name == "t")
        return "to";
    if (name == "i")
        return "call-id";
    if (name == "l")
        return "content-length";
    return name;
}

// Equal texts, in a time that does not depend on where they differ.
bool sameKey(const QByteArray &given, const QByteArray &expected) {
    // An empty expected key matches nothing, so a listener built without a key refuses every
    // report.
    if (given.size() != expected.size() || expected.isEmpty())
        return false;
    // Collects the differing bits of all byte pairs; a single unequal pair leaves it non-zero, and
    // the loop has no early exit.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return difference == 0;
}

} // namespace

// Splits each line at its first "=", so a value may contain more of them. A repeated name keeps
// its last value, and unknown names are ignored. reason and ended-by may be missing and are then
// empty.
std::optional<CarriedCall> CarriedCall::parse(const QByteArray &body) {
    QMap<QByteArray, QByteArray> fields;
    for (const QByteArray &line : body.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        const qsizetype equals = trimmed.indexOf('=');
        if (equals > 0)
            fields.insert(trimmed.left(equals), trimmed.mid(equals + 1));
    }
    CarriedCall call;
    call.callId = QString::fromUtf8(fields.value("call-id"));
    call.caller = QString::fromUtf8(fields.value("caller"));
    call.callee = QString::fromUtf8(fields.value("callee"));
    call.started = epochTime(fields.value("started"));
    call.ended = epochTime(fields.value("ended"));
    // An empty or absent "answered" means the call was never answered, but one that is present and
    // unreadable refuses the whole report, so a damaged time does not pass for a missed call.
    if (!fields.value("answered").isEmpty()) {
        call.answered = epochTime(fields.value("answered"));
        if (!call.answered.isValid())
            return std::nullopt;
    }
    bool statusOk = false;
    call.status = fields.value("status").toInt(&statusOk);
    call.reason = QString::fromUtf8(fields.value("reason"));
    call.endedBy = QString::fromUtf8(fields.value("ended-by"));
    if (call.callId.isEmpty() || call.caller.isEmpty() || call.callee.isEmpty() || !call.started.isValid() ||
        !call.ended.isValid() || !statusOk || call.status < 100 || call.status > 699)
        return std::nullopt;
    return call;
}

CallReportListener::CallReportListener(QByteArray key, std::function<void(const CarriedCall &)> onCall, QObject *parent)
    : QObject(parent), key_(std::move(key)), onCall_(std::move(onCall)) {}

quint16 CallReportListener::listen(quint16 port) {
    // Accepted sockets are children of the server, so listening again also closes the connections
    // of the previous one.
    delete server_;
    server_ = new QTcpServer(this);
    if (!server_->listen(QHostAddress::LocalHost, port))
        return 0;
    connect(server_, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, hence the loop. The buffer is
        // shared with the lambda and so lives as long as its connection to readyRead.
        while (QTcpSocket *socket = server_->nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] { read(socket, *buffer); });
        }
    });
    return server_->serverPort();
}

void CallReportListener::read(QTcpSocket *socket, QByteArray &buffer) {
    buffer += socket->readAll();
    // One read can bring several messages or only part of one. The loop answers each complete
    // message and leaves the remainder in the buffer for the next readyRead.
    for (;;) {
        // Blank lines between messages are keep-alives.
        while (buffer.startsWith("\r\n"))
            buffer.remove(0, 2);
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (buffer.size() > maximumMessage)
                socket->abort();
            return;
        }
        const QByteArray head = buffer.left(headEnd);
        qsizetype length = -1;
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && headerName(line.left(colon)) == "content-length") {
                bool ok = false;
                length = line.mid(colon + 1).trimmed().toLongLong(&ok);
                if (!ok)
                    length = -1;
            }
        }
        // Over a stream, a message without its length cannot be told from the next one.
        if (length < 0 || length > maximumMessage) {
            // abort() leads to disconnected and so to deleteLater(), which deletes the socket only
            // later, from the event loop; it still exists while this method returns.
            socket->abort();
            return;
        }
        // The 4 is the blank line's "\r\n\r\n". With the header ending at 300 and a length of 120,
        // 424 bytes must have arrived.
        if (buffer.size() < headEnd + 4 + length)
            return;
        const QByteArray body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        if (head.startsWith("SIP/2.0 ")) // a response: nothing here asked for one
            continue;
        socket->write(answer(head, body));
    }
}

QByteArray CallReportListener::answer(const QByteArray &head, const QByteArray &body) {
    const QList<QByteArray> lines = head.split('\n');
    QByteArray copied;
    QByteArray givenKey;
    bool toHasTag = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = headerName(line.left(colon));
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "x-call-events-key")
            givenKey = value;
        else if (name == "via" || name == "from" || name == "call-id" || name == "cseq")
            copied += line + "\r\n";
        else if (name == "to") {
            toHasTag = value.contains(";tag=");
            copied += "To: " + value + (toHasTag ? "" : ";tag=devserver") + "\r\n";
        }
    }
    int status = 200;
    QByteArray phrase = "OK";
    if (!lines.value(0).startsWith("MESSAGE ")) {
        status = 405;
        phrase = "Method Not Allowed";
    } else if (!sameKey(givenKey, key_)) {
        status = 403;
        phrase = "Forbidden";
    } else if (const auto call = CarriedCall::parse(body)) {
        onCall_(*call);
    } else {
        status = 400;
        phrase = "Bad Request";
    }
    if (status != 200) {
        // Counts 405, 403 and 400 alike, and before the signal, so a slot that reads refused()
        // sees this report included.
        ++refused_;
        Q_EMIT reportRefused();
    }
    return "SIP/2.0 " + QByteArray::number(status) + ' ' + phrase + "\r\n" + copied + "Content-Length: 0\r\n\r\n";
}

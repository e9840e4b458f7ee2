#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

// One call as the SIP server reported it when it ended: who called whom (SIP user parts, as dialled),
// when it began, was answered (invalid when it never was) and ended, and the final status the caller got
// (200 for an answered call, else the refusal: 486, 603, 487 when the caller gave up, 408...).
struct CarriedCall {
    QString callId;
    QString caller;
    QString callee;
    QDateTime started;
    QDateTime answered;
    QDateTime ended;
    int status = 0;
    QString reason;
    QString endedBy; // the side whose BYE ended an answered call: "caller" or "callee"

    // The report's "name=value" lines; none when one is missing or unreadable.
    static std::optional<CarriedCall> parse(const QByteArray &body);
};

// The loopback listener the local Kamailio reports its calls to (tools/kamailio, route[CALL_REPORT]):
// SIP over TCP on 127.0.0.1 only, one MESSAGE per ended call, carrying the shared key in
// "X-Call-Events-Key". A report with the key is answered 200 and handed on; a wrong or missing key gets
// 403, an unreadable report 400, and neither is handed on. The key is never printed.
class CallReportListener : public QObject {
    Q_OBJECT
public:
    CallReportListener(QByteArray key, std::function<void(const CarriedCall &)> onCall, QObject *parent = nullptr);

    // Listens on 127.0.0.1 (a free port for 0); returns the port, 0 on failure.
    quint16 listen(quint16 port = 0);
    // Reports turned away so far (wrong key, not a report).
    int refused() const { return refused_; }

Q_SIGNALS:
    void reportRefused();

private:
    void read(QTcpSocket *socket, QByteArray &buffer);
    QByteArray answer(const QByteArray &head, const QByteArray &body);

    QByteArray key_;
    std::function<void(const CarriedCall &)> onCall_;
    QTcpServer *server_ = nullptr;
    int refused_ = 0;
};

/*
 * Runs a private rtpengine process for a test and reports when it is usable. Starting picks a free
 * control port and a media port block, launches the child with its output sent to a log file, then
 * pings the control port until a reply comes or time runs out. The address and port chosen there
 * are what the ping and the socket string for Kamailio use, so both make sense only after a start.
 */
#include "rtp_engine.h"

#include "local_ports.h"
#include "support/child_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QUdpSocket>

namespace edge_test {

namespace {

// Brackets keep an IPv6 address's colons apart from the port: "::1" and 5000 give "[::1]:5000".
QString hostPort(const QString &address, quint16 port) {
    return QHostAddress(address).protocol() == QAbstractSocket::IPv6Protocol
               ? QStringLiteral("[%1]:%2").arg(address).arg(port)
               : QStringLiteral("%1:%2").arg(address).arg(port);
}

} // namespace

RtpEngine::RtpEngine() = default;

RtpEngine::~RtpEngine() { stop(); }

bool RtpEngine::start(const QStringList &interfaces) {
    m_controlAddress = interfaces.value(0, QStringLiteral("127.0.0.1"));
    m_controlPort = freeUdpPort(m_controlAddress);
    // A random block of media ports, so that engines of tests sharing one network rarely meet.
    const int firstPort = 20000 + 200 * QRandomGenerator::global()->bounded(200);
    // The block is 200 ports, both ends included: a draw of 3 gives 20600 to 20799, and the
    // highest draw, 199, ends at 59999.
    QStringList arguments{QStringLiteral("--foreground"),
                          QStringLiteral("--log-stderr"),
                          QStringLiteral("--no-log-timestamps"),
                          QStringLiteral("--log-level=6"),
                          QStringLiteral("--table=-1"),
                          QStringLiteral("--num-threads=2"),
                          QStringLiteral("--listen-ng=%1").arg(hostPort(m_controlAddress, m_controlPort)),
                          QStringLiteral("--port-min=%1").arg(firstPort),
                          QStringLiteral("--port-max=%1").arg(firstPort + 199),
                          QStringLiteral("--pidfile=%1").arg(m_dir.filePath(QStringLiteral("rtpengine.pid")))};
    for (const QString &address : interfaces)
        arguments << QStringLiteral("--interface=%1").arg(address);

    m_process = std::make_unique<QProcess>();
    // It goes with the test even when the test crashes or is killed by a time-out.
    test_support::endWithParent(*m_process);
    // rtpengine logs to stderr, so without merging the channels the log file would miss its
    // messages.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(m_dir.filePath(QStringLiteral("rtpengine.log")));
    m_process->start(QStringLiteral("rtpengine"), arguments);
    if (!m_process->waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running) {
            qWarning("rtpengine exited: %s", qPrintable(log()));
            return false;
        }
        // Each failed ping waits up to 200 ms for its reply, which paces this loop without a
        // sleep.
        if (answersPing())
            return true;
    }
    return false;
}

void RtpEngine::stop() { test_support::stopChildProcess(m_process); }

bool RtpEngine::answersPing() const {
    QUdpSocket socket;
    // The ng protocol: a cookie, then a bencoded dictionary.
    socket.writeDatagram(QByteArrayLiteral("ready d7:command4:pinge"), QHostAddress(m_controlAddress), m_controlPort);
    if (!socket.waitForReadyRead(200))
        return false;
    QByteArray reply(int(socket.pendingDatagramSize()), '\0');
    socket.readDatagram(reply.data(), reply.size());
    return reply.contains("pong");
}

QString RtpEngine::controlSocket() const {
    return QStringLiteral("udp:%1").arg(hostPort(m_controlAddress, m_controlPort));
}

// Reads the file the child writes directly, so it also works after stop(), while this object keeps
// its directory.
QString RtpEngine::log() const {
    QFile file(m_dir.filePath(QStringLiteral("rtpengine.log")));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace edge_test

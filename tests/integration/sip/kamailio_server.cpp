/*
 * Runs a real Kamailio as a child process for tests that need a live SIP server. start() picks
 * ports and has the prepare script render a configuration into the temporary folder, then launch()
 * runs Kamailio from that folder and polls until both ports accept. Restarts and outages go
 * through launch() alone, so ports, certificates and configuration stay as start() left them. The
 * rest works on the running server: signals to its processes, injected REGISTER failures, and a
 * report for tests that timed out.
 */
#include "kamailio_server.h"

#include "support/child_process.h"

#include <QDeadlineTimer>
#include <QDir>

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <signal.h>

#include <tuple>
#include <utility>

namespace kivora::sip::testing {

namespace {

// Two distinct free ports: the first is held while the second is chosen, or the system may hand out
// the same one twice.
std::pair<quint16, quint16> twoFreePorts() {
    // Port 0 lets the system choose. Both listeners close on return, after their ports were read,
    // which frees the ports for Kamailio to bind.
    QTcpServer first;
    QTcpServer second;
    first.listen(QHostAddress::LocalHost, 0);
    second.listen(QHostAddress::LocalHost, 0);
    return {first.serverPort(), second.serverPort()};
}

// Waits at most 200 ms; a refused connection returns sooner, so launch() can poll with it.
bool portAccepts(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

QString certificateName(KamailioServer::Certificate certificate) {
    switch (certificate) {
    case KamailioServer::Certificate::Valid:
        return QStringLiteral("valid");
    case KamailioServer::Certificate::Expired:
        return QStringLiteral("expired");
    case KamailioServer::Certificate::OtherHost:
        return QStringLiteral("otherhost");
    case KamailioServer::Certificate::UnknownCa:
        return QStringLiteral("unknownca");
    }
    return {};
}

} // namespace

KamailioServer::KamailioServer() = default;

KamailioServer::~KamailioServer() { stop(); }

bool KamailioServer::start(Certificate certificate, const QString &digestAlgorithm) {
    // Chosen here and not in launch(), so clients can reconnect to the same URLs after a restart.
    std::tie(m_wsPort, m_wssPort) = twoFreePorts();
    const QString prepare = qEnvironmentVariable("KIVORA_SOURCE_DIR") + QStringLiteral("/tools/kamailio/prepare");
    QProcess setup;
    // One set of test certificates per build tree: making them is the slow part of a start.
    auto environment = QProcessEnvironment::systemEnvironment();
    // Without KIVORA_BINARY_DIR the certificates go into this server's own temporary folder and
    // are not shared with other servers.
    environment.insert(QStringLiteral("KIVORA_KAMAILIO_CERTS"),
                       qEnvironmentVariable("KIVORA_BINARY_DIR", m_dir.path()) +
                           QStringLiteral("/tests/kamailio-certs"));
    // Cleared first, so that values inherited from the surrounding shell can't turn call reports
    // on; only reportCallsTo() does.
    environment.remove(QStringLiteral("KIVORA_CALL_EVENTS_PORT"));
    environment.remove(QStringLiteral("KIVORA_CALL_EVENTS_KEY"));
    if (m_callReportsPort != 0) {
        environment.insert(QStringLiteral("KIVORA_CALL_EVENTS_PORT"), QString::number(m_callReportsPort));
        environment.insert(QStringLiteral("KIVORA_CALL_EVENTS_KEY"), m_callReportsKey);
    }
    setup.setProcessEnvironment(environment);
    setup.start(prepare, {m_dir.path(), QString::number(m_wsPort), QString::number(m_wssPort),
                          certificateName(certificate), digestAlgorithm});
    // The exit code means something only once the script has finished, so the wait is tested
    // first. It covers up to 20 seconds, for a run that has to make the certificates.
    if (!setup.waitForFinished(20000) || setup.exitCode() != 0) {
        qWarning("prepare failed: %s", setup.readAllStandardError().constData());
        return false;
    }
    return launch();
}

bool KamailioServer::launch() {
    m_process = std::make_unique<QProcess>();
    test_support::endWithParent(*m_process);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the output from before a restart, so log() covers all launches of this
    // server. Merged channels bring standard error into the same file.
    m_process->setStandardOutputFile(m_dir.filePath(QStringLiteral("kamailio.log")), QIODevice::Append);
    QDir(m_dir.path()).mkpath(QStringLiteral("run"));
    // -DD keeps the main process in the foreground, so the id QProcess knows is the parent of the
    // workers, as processIds() needs. -E logs to standard error, which ends up in kamailio.log.
    QStringList arguments{QStringLiteral("-f"),  m_dir.filePath(QStringLiteral("kamailio.cfg")),
                          QStringLiteral("-DD"), QStringLiteral("-E"),
                          QStringLiteral("-P"),  m_dir.filePath(QStringLiteral("kamailio.pid")),
                          QStringLiteral("-Y"),  m_dir.filePath(QStringLiteral("run"))};
    if (m_testControls)
        arguments << QStringLiteral("-A") << QStringLiteral("WITH_TEST_CONTROLS");
    // Zero adds no define; 5 seconds adds SHORT_REGISTRATIONS=5.
    if (m_maximumExpiry.count() > 0)
        arguments << QStringLiteral("-A") << QStringLiteral("SHORT_REGISTRATIONS=%1").arg(m_maximumExpiry.count());
    for (const QString &define : m_defines)
        arguments << QStringLiteral("-A") << define;
    m_process->start(QStringLiteral("kamailio"), arguments);
    if (!m_process->waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running) {
            qWarning("kamailio exited: %s", qPrintable(log()));
            return false;
        }
        // Both listeners must accept in the same round, as a test may use either URL right after
        // start. The short sleep keeps refused connections from turning this into a busy loop.
        if (portAccepts(m_wsPort) && portAccepts(m_wssPort))
            return true;
        QThread::msleep(20);
    }
    return false;
}

void KamailioServer::stop() { test_support::stopChildProcess(m_process); }

QList<qint64> KamailioServer::processIds() const {
    if (!m_process)
        return {};
    // Kamailio's main process and the workers it forked.
    const qint64 main = m_process->processId();
    QList<qint64> pids{main};
    const auto entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const auto &entry : entries) {
        // Entries without a readable stat are skipped, as are processes that ended since the
        // listing.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The process name stands in parentheses and may itself hold spaces or parentheses, so
        // splitting starts after the last one. "412 (kamailio) S 400 400" leaves "S", "400",
        // "400": field 0 is the state, field 1 the parent. Only direct children of the main
        // process match.
        const auto fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == main)
            pids << entry.toLongLong();
    }
    return pids;
}

// SIGSTOP leaves the sockets open, so clients of a paused server meet silence and not a closed
// connection.
void KamailioServer::signalAll(int signal) {
    for (const qint64 pid : processIds())
        ::kill(static_cast<pid_t>(pid), signal);
}

QString KamailioServer::diagnosis() const {
    const auto readProc = [](qint64 pid, const char *name) {
        QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
        // A process may end between the listing and this read, or its file may be unreadable; "?"
        // keeps the report going.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QStringLiteral("?");
    };
    QString text = QStringLiteral("\n--- kamailio log (end) ---\n") + log().right(4000);
    text += QStringLiteral("\n--- kamailio processes ---\n");
    for (const qint64 pid : processIds()) {
        const QString stat = readProc(pid, "stat");
        // The state letter is cut out as in processIds(): "412 (kamailio) S 400" gives "S".
        text += QStringLiteral("%1 state %2 wchan %3 syscall %4\n")
                    .arg(pid)
                    .arg(stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2, 1))
                    .arg(readProc(pid, "wchan"), readProc(pid, "syscall"));
    }
    QProcess sockets;
    // Lists all TCP sockets with numeric addresses, owning processes, timers and internal TCP
    // state. If ss can't run, this section is just empty.
    sockets.start(QStringLiteral("ss"), {QStringLiteral("-tanpoi")});
    sockets.waitForFinished(3000);
    text += QStringLiteral("--- TCP sockets ---\n");
    const auto lines = QString::fromUtf8(sockets.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines)
        text += line.simplified() + QLatin1Char('\n');
    return text;
}

bool KamailioServer::failRegisters(int count) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_wsPort);
    if (!socket.waitForConnected(2000))
        return false;
    // A plain HTTP request on the WebSocket port carries the count in its path.
    socket.write(QStringLiteral("GET /faults/register/%1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
                     .arg(count)
                     .toLatin1());
    QByteArray answer;
    const QDeadlineTimer deadline(2000);
    // The status line may arrive in pieces, so reading goes on until its line end or for 2
    // seconds; the rest of the answer is not needed.
    while (!answer.contains("\r\n") && !deadline.hasExpired()) {
        socket.waitForReadyRead(100);
        answer += socket.readAll();
    }
    return answer.startsWith("HTTP/1.1 200") || answer.startsWith("HTTP/1.0 200");
}

QUrl KamailioServer::wsUrl() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_wsPort)); }

QUrl KamailioServer::wssUrl() const { return QUrl(QStringLiteral("wss://127.0.0.1:%1/ws").arg(m_wssPort)); }

QString KamailioServer::caFile() const { return m_dir.filePath(QStringLiteral("ca.crt")); }

QString KamailioServer::log() const {
    QFile file(m_dir.filePath(QStringLiteral("kamailio.log")));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace kivora::sip::testing

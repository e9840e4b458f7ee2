#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <csignal>
#include <memory>

namespace kivora::sip::testing {

// A private Kamailio on loopback for one test: its own run folder, test CA and free ports.
class KamailioServer {
public:
    enum class Certificate { Valid, Expired, OtherHost, UnknownCa };

    KamailioServer();
    ~KamailioServer();

    // A configuration define (kamailio -A), such as "WITH_EDGE" or "NAME=value"; before start().
    void addDefine(const QString &define) { m_defines << define; }

    // Before start(): every call is reported when it ends to the contact-centre server's listener on this
    // port of 127.0.0.1, with this key (letters and digits, 16 or more), as the demo does.
    void reportCallsTo(quint16 port, const QString &key) {
        m_callReportsPort = port;
        m_callReportsKey = key;
    }

    // Renders the configuration and starts Kamailio; waits until both ports accept.
    // `digestAlgorithm` is what the server's challenges ask for: "MD5" or "SHA-256".
    bool start(Certificate certificate = Certificate::Valid, const QString &digestAlgorithm = QStringLiteral("MD5"));
    void stop();
    // Starts again on the same ports.
    bool restart() {
        stop();
        return launch();
    }
    // Before start(): the configuration's test switches. Registrations last at most
    // `maximumExpiry` (so that refreshes happen while a test watches; zero keeps the normal
    // limit), and failRegisters() works.
    void enableTestControls(std::chrono::seconds maximumExpiry = std::chrono::seconds(0)) {
        m_testControls = true;
        m_maximumExpiry = maximumExpiry;
    }
    // The next `count` REGISTERs are answered 500 (needs enableTestControls()).
    bool failRegisters(int count);
    // Freezes all Kamailio processes (a peer that stops answering) and lets them go on.
    void pause() { signalAll(SIGSTOP); }
    void resume() { signalAll(SIGCONT); }

    // The server stopped for the guard's life, so that a test failing midway leaves it running
    // for the tests after it.
    class Outage {
    public:
        explicit Outage(KamailioServer &server) : m_server(server) { m_server.stop(); }
        ~Outage() {
            if (!m_ended)
                m_server.launch();
        }
        Outage(const Outage &) = delete;
        Outage &operator=(const Outage &) = delete;
        // Starts it again on the same ports; false when it did not come up.
        bool end() {
            m_ended = true;
            return m_server.launch();
        }

    private:
        KamailioServer &m_server;
        bool m_ended = false;
    };

    QUrl wsUrl() const;
    QUrl wssUrl() const;
    QString caFile() const;
    QString domain() const { return QStringLiteral("127.0.0.1"); }
    QString log() const;
    bool isRunning() const { return m_process && m_process->state() == QProcess::Running; }
    // For a test that waited in vain: the end of the log, what each Kamailio process is blocked in
    // and the TCP sockets of the test's network.
    QString diagnosis() const;

    static QString password(const QString &user) { return QStringLiteral("kivora-demo-") + user; }

private:
    bool launch();
    void signalAll(int signal);
    QList<qint64> processIds() const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QStringList m_defines;
    quint16 m_wsPort = 0;
    quint16 m_wssPort = 0;
    quint16 m_callReportsPort = 0;
    QString m_callReportsKey;
    bool m_testControls = false;
    std::chrono::seconds m_maximumExpiry{0};
};

} // namespace kivora::sip::testing

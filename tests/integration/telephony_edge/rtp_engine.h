#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace edge_test {

// A private rtpengine in userspace (no kernel forwarding): the test's own process with its own
// ng control port and RTP port range, on the given local addresses.
class RtpEngine {
public:
    RtpEngine();
    ~RtpEngine();

    // Starts on `interfaces` (addresses; the first one also carries the control port) and waits
    // until the control port answers a ping.
    bool start(const QStringList &interfaces);
    void stop();

    // For Kamailio's rtpengine_sock: "udp:127.0.0.1:PORT".
    QString controlSocket() const;
    QString log() const;

private:
    bool answersPing() const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_controlAddress;
    quint16 m_controlPort = 0;
};

} // namespace edge_test

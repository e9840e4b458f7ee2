#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

namespace edge_test {

// An ordinary SIP phone: baresip over UDP with plain RTP, headless. It plays a sine tone as its
// microphone and is driven and watched through its TCP control interface (netstring JSON
// commands and events). What it hears is judged by its RTP statistics: without a sound card its
// decoded audio is not written out reliably (the player is a bridge that nobody reads).
class BaresipPhone {
public:
    struct Options {
        QString user;          // "1003"; the password is Kamailio's test password for it
        QString registrar;     // "127.0.0.1:5060", Kamailio's UDP listener
        QString listenAddress; // the phone's own SIP address
        int toneHz = 660;      // its microphone
        QString codecs;        // baresip's audio_codecs account setting; empty: all it has
        bool ipv4Only = true;  // a phone without IPv6
    };

    BaresipPhone();
    ~BaresipPhone();

    // Starts baresip, connects to its control port and waits for the registration.
    bool start(const Options &options);
    void stop();

    // A control command ("dial", "hangup", "hold", "resume"); true when baresip accepted it.
    // `data` receives its text answer.
    bool command(const QString &name, const QString &params = {}, QString *data = nullptr);
    bool isRegistered() const;

    // Control events seen so far, oldest first (objects with "type", "param", ...).
    const QList<QJsonObject> &events() const { return m_events; }
    bool sawEvent(const QString &type) const;
    // Digits from CALL_DTMF_START events, in order.
    QString receivedDigits() const;
    // Forgets the events and the SIP trace so far, before a new call.
    void clearEvents();

    // RTP packets the phone has received in the current call, by its own count as it reports
    // with each RTCP packet it gets; 0 before the first report.
    int receivedPackets() const;
    // Whether the phone received at least half a second of RTP since the last markReceived().
    bool receivesAudio() const;
    void markReceived() { m_receivedMark = receivedPackets(); }

    // Address families ("IP4", "IP6") of the media addresses in the SDP the phone received and
    // sent since clearEvents(), as its SIP trace shows them.
    QStringList mediaAddressFamilies() const;

    QString user() const { return m_options.user; }
    QString log() const;

private:
    void readControl();

    Options m_options;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QTcpSocket m_control;
    QByteArray m_pending;
    QList<QJsonObject> m_events;
    QList<QJsonObject> m_responses;
    int m_nextToken = 1;
    int m_receivedMark = 0;
    qsizetype m_logMark = 0;
};

} // namespace edge_test

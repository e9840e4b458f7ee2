/*
 * Runs a baresip process from generated configuration files and drives it over a local TCP
 * connection. start() writes the files, launches the process, connects and adds the account; from
 * then on command() sends requests and waits for their answers. Incoming bytes reach readControl()
 * through readyRead, which sorts complete messages into events and responses. The event queries
 * only search what was collected, so they change once the Qt event loop has run, while the media
 * address check reads the log file. clearEvents() and markReceived() set the points from which a
 * new call or a new audio check counts.
 */
#include "baresip_phone.h"

#include "kamailio_server.h"
#include "local_ports.h"
#include "support/child_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>
#include <QUdpSocket>

namespace edge_test {

namespace {

// Compares the count of written bytes with the UTF-8 size, not with the number of characters. An
// empty text gives an empty file and still succeeds, as 0 equals 0.
bool writeFile(const QString &path, const QString &text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

BaresipPhone::BaresipPhone() {
    // The socket is also the context object, so the connection ends with it and the lambda cannot
    // run after the members are gone.
    QObject::connect(&m_control, &QTcpSocket::readyRead, &m_control, [this] { readControl(); });
}

BaresipPhone::~BaresipPhone() { stop(); }

bool BaresipPhone::start(const Options &options) {
    m_options = options;
    // Both ports are chosen before the launch, because the configuration has to name them and the
    // connection loop below needs the same control port.
    const quint16 controlPort = freeTcpPort(QStringLiteral("127.0.0.1"));
    const quint16 sipPort = freeUdpPort(options.listenAddress);
    // No sound card: the microphone is a sine (stereo only), the speaker a bridge nobody reads.
    const QString config = QStringLiteral("poll_method epoll\n"
                                          "net_interface %1\n"
                                          "sip_listen %1:%2\n"
                                          "audio_player aubridge,speaker\n"
                                          "audio_alert aubridge,speaker\n"
                                          "audio_source ausine,%3\n"
                                          "ausrc_srate 48000\n"
                                          "auplay_srate 48000\n"
                                          "ausrc_channels 2\n"
                                          "auplay_channels 1\n"
                                          "module_path /usr/lib/baresip/modules\n"
                                          "module g711.so\n"
                                          "module opus.so\n"
                                          "module ausine.so\n"
                                          "module aubridge.so\n"
                                          "module_app account.so\n"
                                          "module_app menu.so\n"
                                          "module_app ctrl_tcp.so\n"
                                          "ctrl_tcp_listen 127.0.0.1:%4\n")
                               .arg(options.listenAddress)
                               .arg(sipPort)
                               .arg(options.toneHz)
                               .arg(controlPort);
    // Every request goes through the registrar, as on a phone set up with an outbound proxy.
    QString account =
        QStringLiteral("<sip:%1@%2;transport=udp>;auth_pass=%3;answermode=auto;regint=600;"
                       "outbound=\"sip:%2;transport=udp\"")
            .arg(options.user, options.registrar, kivora::sip::testing::KamailioServer::password(options.user));
    if (!options.codecs.isEmpty())
        account += QStringLiteral(";audio_codecs=%1").arg(options.codecs);
    if (!writeFile(m_dir.filePath(QStringLiteral("config")), config) ||
        !writeFile(m_dir.filePath(QStringLiteral("accounts")), {}) ||
        !writeFile(m_dir.filePath(QStringLiteral("contacts")), {}))
        return false;

    // The SIP trace switched on by -s goes to the log, where mediaAddressFamilies() looks for the
    // SDP lines; without it that method would find nothing.
    QStringList arguments{QStringLiteral("-f"), m_dir.path(), QStringLiteral("-s")};
    if (options.ipv4Only)
        arguments << QStringLiteral("-4");
    m_process = std::make_unique<QProcess>();
    // It goes with the test even when the test crashes or is killed by a time-out.
    test_support::endWithParent(*m_process);
    // Both output channels end up in one file, so log() shows errors and SIP trace together and no
    // pipe has to be drained.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(m_dir.filePath(QStringLiteral("baresip.log")));
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->start(QStringLiteral("baresip"), arguments);
    if (!m_process->waitForStarted(5000))
        return false;

    // One limit of 10 s covers connecting and registering. If the connection takes 3 s and the
    // answer to uanew 1 s, 6 s are left for the registration event.
    const QDeadlineTimer deadline(10000);
    while (m_control.state() != QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running) {
            qWarning("baresip exited: %s", qPrintable(log()));
            return false;
        }
        // The control port opens some time after the launch, so the attempt is repeated. The
        // abort() after a failed one returns the socket to the unconnected state that the next
        // connectToHost() needs.
        m_control.connectToHost(QHostAddress::LocalHost, controlPort);
        if (!m_control.waitForConnected(200))
            m_control.abort();
    }
    // The account comes over the control connection, so that its registration event is seen.
    return command(QStringLiteral("uanew"), account) &&
           QTest::qWaitFor([this] { return isRegistered(); }, int(deadline.remainingTime()));
}

// Collected events and responses are kept, so the queries can still be asked after the phone has
// stopped.
void BaresipPhone::stop() {
    m_control.abort();
    test_support::stopChildProcess(m_process);
}

// Blocks for up to 5 s while qWaitFor() runs the event loop, which lets readControl() fill
// m_responses. Each request has its own token, so a late answer to an earlier command is not taken
// for this one. A refusal and a missing answer both return false, but only the refusal is logged;
// `data` is filled on a refusal too and left untouched when no answer came.
bool BaresipPhone::command(const QString &name, const QString &params, QString *data) {
    const QString token = QString::number(m_nextToken++);
    QJsonObject request{{QStringLiteral("command"), name}, {QStringLiteral("token"), token}};
    if (!params.isEmpty())
        request.insert(QStringLiteral("params"), params);
    const QByteArray json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    // The length counts the JSON bytes alone, without the colon and the comma: hangup with token 7
    // goes out as 32:{"command":"hangup","token":"7"},
    m_control.write(QByteArray::number(json.size()) + ':' + json + ',');
    bool ok = false;
    const bool answered = QTest::qWaitFor(
        [&] {
            for (const QJsonObject &response : std::as_const(m_responses)) {
                if (response.value(QStringLiteral("token")).toString() == token) {
                    ok = response.value(QStringLiteral("ok")).toBool();
                    if (data)
                        *data = response.value(QStringLiteral("data")).toString();
                    return true;
                }
            }
            return false;
        },
        5000);
    if (answered && !ok)
        qWarning("baresip refused %s %s", qPrintable(name), qPrintable(params));
    return answered && ok;
}

// TCP keeps no message borders, so one read may bring half a message or several. The loop takes
// out each complete one and leaves the rest in m_pending for the next call.
void BaresipPhone::readControl() {
    m_pending += m_control.readAll();
    // Netstrings: "<length>:<payload>,".
    for (;;) {
        const qsizetype colon = m_pending.indexOf(':');
        if (colon < 0)
            return;
        // A length that is no number means the framing is lost and the next message start cannot
        // be found, so the whole buffer is dropped.
        bool ok = false;
        const qsizetype length = m_pending.left(colon).toLongLong(&ok);
        if (!ok) {
            m_pending.clear();
            return;
        }
        // The total is the digits, the colon, the payload and the comma. For "5:hello," the colon
        // is at 1, so 1 + 1 + 5 + 1 = 8 bytes must be there.
        if (m_pending.size() < colon + 1 + length + 1)
            return;
        // A payload that is not a JSON object becomes an empty object, matches neither branch
        // below and is dropped.
        const QJsonObject message = QJsonDocument::fromJson(m_pending.mid(colon + 1, length)).object();
        m_pending.remove(0, colon + 1 + length + 1);
        if (message.value(QStringLiteral("event")).toBool())
            m_events << message;
        else if (message.value(QStringLiteral("response")).toBool())
            m_responses << message;
    }
}

// isRegistered() searches the same list, so it turns false here until another REGISTER_OK arrives;
// check the registration before calling this. The log mark counts characters of the decoded text,
// as mid() in mediaAddressFamilies() does.
void BaresipPhone::clearEvents() {
    m_events.clear();
    m_receivedMark = 0;
    m_logMark = log().size();
}

bool BaresipPhone::isRegistered() const { return sawEvent(QStringLiteral("REGISTER_OK")); }

bool BaresipPhone::sawEvent(const QString &type) const {
    return std::any_of(m_events.begin(), m_events.end(), [&](const QJsonObject &event) {
        return event.value(QStringLiteral("type")).toString() == type;
    });
}

QString BaresipPhone::receivedDigits() const {
    QString digits;
    for (const QJsonObject &event : m_events) {
        if (event.value(QStringLiteral("type")).toString() == QStringLiteral("CALL_DTMF_START"))
            digits += event.value(QStringLiteral("param")).toString();
    }
    return digits;
}

// Searches from the newest event back, so the latest report wins; a report without the counter
// reads as 0. With a mark of 100, receivesAudio() turns true at the first report of 125 or more.
int BaresipPhone::receivedPackets() const {
    for (auto event = m_events.crbegin(); event != m_events.crend(); ++event) {
        if (event->value(QStringLiteral("type")).toString() == QStringLiteral("CALL_RTCP"))
            return event->value(QStringLiteral("rtcp_stats"))
                .toObject()
                .value(QStringLiteral("rx"))
                .toObject()
                .value(QStringLiteral("sent"))
                .toInt();
    }
    return 0;
}

// 25 packets of 20 ms.
bool BaresipPhone::receivesAudio() const { return receivedPackets() >= m_receivedMark + 25; }

QStringList BaresipPhone::mediaAddressFamilies() const {
    QStringList families;
    static const QRegularExpression connection(QStringLiteral("^c=IN (IP[46]) "), QRegularExpression::MultilineOption);
    for (auto match = connection.globalMatch(log().mid(m_logMark)); match.hasNext();) {
        const QString family = match.next().captured(1);
        if (!families.contains(family))
            families << family;
    }
    // Sorted so that the result does not depend on who sent SDP first: IP6, IP4, IP6 in the trace
    // gives IP4, IP6.
    families.sort();
    return families;
}

// Reads the whole file anew on each call, so it includes what baresip has written meanwhile;
// without a file the text is empty.
QString BaresipPhone::log() const {
    QFile file(m_dir.filePath(QStringLiteral("baresip.log")));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace edge_test

/*
 * Runs a SIP peer from the command line in one of three modes. Control mode sends one command over
 * a local socket to a phone that is already running, and needs no event loop. Phone mode waits for
 * a tone stream, starts a PeerPhone with it and then serves such commands until the process is
 * stopped. Script mode plays the steps of a file and turns the result into the exit code. The two
 * long-running modes start their work from a zero timer, so that it runs inside app.exec().
 */
#include "peer_phone.h"
#include "scripted_peer.h"

#include "core/platform/media_engine_provider.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_media_engine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cstdio>

using kivora::sip::peer::PeerAccount;
using kivora::sip::peer::PeerPhone;
using kivora::sip::peer::ScriptedPeer;

namespace {

// Sender and phone find each other by this name alone, so both ends must build it here: user 1002
// gives "kivora-sip-peer-1002".
QString controlName(const QString &user) { return QStringLiteral("kivora-sip-peer-") + user; }

// The steps are taken by value because the coroutine outlives the call that starts it. The peer is
// a reference and must live until the script ends; main() keeps it on its stack during exec().
QCoro::Task<> runScript(ScriptedPeer &peer, QStringList steps) {
    const kivora::Result<> played = co_await peer.play(steps);
    // Printed before the result is looked at, so a failed script shows how far it got.
    for (const QString &line : peer.transcript())
        std::fprintf(stderr, "%s\n", qPrintable(line));
    if (!played)
        std::fprintf(stderr, "failed: %s\n", qPrintable(played.error()));
    // A moment for the last answers to leave the socket before it closes.
    const int code = played ? 0 : 1;
    // The code is captured by value, since the coroutine has finished by the time the timer fires.
    QTimer::singleShot(std::chrono::milliseconds(300), qApp, [code] { QCoreApplication::exit(code); });
}

// One control line for a running phone: "call 1001", "answer", "hold", "unhold", "consult 1001",
// "transfer", "hangup [code]", "digits". The answer is one line.
QString runCommand(PeerPhone &phone, const QString &line) {
    // simplified() also drops the newline that readLine() leaves on the command.
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("error: empty command");
    const QString verb = words.first();
    bool done = false;
    // The verbs that need a number match only with exactly one argument, so a bare "call" runs
    // down the chain and is answered as an unknown command. For hangup, a missing or non-numeric
    // code becomes 0.
    if (verb == QLatin1String("call") && words.size() == 2)
        done = phone.call(words.at(1)) != nullptr;
    else if (verb == QLatin1String("answer"))
        done = phone.answer();
    else if (verb == QLatin1String("hold"))
        done = phone.hold();
    else if (verb == QLatin1String("unhold"))
        done = phone.unhold();
    else if (verb == QLatin1String("consult") && words.size() == 2)
        done = phone.consult(words.at(1)) != nullptr;
    else if (verb == QLatin1String("transfer"))
        done = phone.transfer();
    else if (verb == QLatin1String("hangup"))
        done = phone.hangup(words.size() > 1 ? words.at(1).toInt() : 0);
    else if (verb == QLatin1String("digits"))
        return QStringLiteral("digits: ") + phone.receivedDigits();
    else if (verb == QLatin1String("referto"))
        return QStringLiteral("referto: ") + phone.lastReferTo();
    else
        return QStringLiteral("error: unknown command ") + verb;
    // For call and consult, "ok" means that a call was placed, not that the far end has answered.
    return done ? QStringLiteral("ok") : QStringLiteral("error: not possible now");
}

// Uses the blocking waitFor functions, which work without a running event loop. Returns the exit
// code: 0 when the command was done, 1 for an error answer or none within 5 seconds, 2 when no
// phone could be reached.
int sendControl(const QString &user, const QStringList &command) {
    QLocalSocket socket;
    socket.connectToServer(controlName(user));
    if (!socket.waitForConnected(2000)) {
        std::fprintf(stderr, "no running peer for %s\n", qPrintable(user));
        return 2;
    }
    // The newline ends the command: the phone reads whole lines only, and would otherwise keep
    // waiting. The words "call" and "1001" go out as "call 1001".
    socket.write(command.join(QLatin1Char(' ')).toUtf8() + '\n');
    socket.waitForBytesWritten(2000);
    if (!socket.waitForReadyRead(5000))
        return 1;
    const QByteArray answer = socket.readLine().trimmed();
    std::printf("%s\n", answer.constData());
    // Relies on runCommand() starting each of its failure answers with "error"; keep the two in
    // step.
    return answer.startsWith("error") ? 1 : 0;
}

void serveControl(PeerPhone &phone, const QString &user) {
    // Owned by the phone, so the control channel goes away with it.
    auto *server = new QLocalServer(&phone);
    // On Unix a crashed process leaves its socket file behind, and listen() would fail on it.
    QLocalServer::removeServer(controlName(user));
    // Not fatal: the phone goes on taking calls, just without remote control.
    if (!server->listen(controlName(user))) {
        std::fprintf(stderr, "control channel unavailable: %s\n", qPrintable(server->errorString()));
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, &phone, [server, &phone] {
        QLocalSocket *client = server->nextPendingConnection();
        // The socket is a child of the server, so without this, closed connections would pile up
        // until the phone ends.
        QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        QObject::connect(client, &QLocalSocket::readyRead, client, [client, &phone] {
            // One readyRead may bring part of a line or several lines. A part stays buffered until
            // its newline comes, and "hold\nunhold\n" gets two answers.
            while (client->canReadLine())
                client->write(runCommand(phone, QString::fromUtf8(client->readLine())).toUtf8() + '\n');
        });
    });
}

} // namespace

// Scripted:   kivora-sip-peer --ws ws://127.0.0.1:8088/ws --user 1002 --password kivora-demo-1002 SCRIPT
// A phone:    kivora-sip-peer --ws … --user 1002 --password … --phone [--answer-after MS] [--refuse CODE]
// Control it: kivora-sip-peer --control 1002 call 1001
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A scripted SIP peer over WebSocket"));
    parser.addHelpOption();
    const QCommandLineOption ws(QStringLiteral("ws"), QStringLiteral("WebSocket URL"), QStringLiteral("url"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Account user"), QStringLiteral("user"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Password"), QStringLiteral("text"));
    const QCommandLineOption domain(QStringLiteral("domain"), QStringLiteral("SIP domain (default: the URL's host)"),
                                    QStringLiteral("host"));
    const QCommandLineOption ca(QStringLiteral("ca"), QStringLiteral("Extra CA file for wss"), QStringLiteral("file"));
    const QCommandLineOption phoneMode(QStringLiteral("phone"),
                                       QStringLiteral("Run as a phone that answers and plays a tone, until stopped"));
    const QCommandLineOption answerAfter(
        QStringLiteral("answer-after"),
        QStringLiteral("Phone: answer incoming calls after this many ms (default 1000)"), QStringLiteral("ms"),
        QStringLiteral("1000"));
    // Has no default, so when it is absent its value converts to 0, which PeerPhone takes as
    // "don't refuse".
    const QCommandLineOption refuse(QStringLiteral("refuse"),
                                    QStringLiteral("Phone: refuse incoming calls with this status (486, 603)"),
                                    QStringLiteral("code"));
    const QCommandLineOption refuseRefer(
        QStringLiteral("refuse-refer"),
        QStringLiteral("Phone: refuse transfers (REFER) with 603 instead of following"));
    const QCommandLineOption tone(QStringLiteral("tone"), QStringLiteral("Phone: tone frequency in Hz (default 440)"),
                                  QStringLiteral("hz"), QStringLiteral("440"));
    const QCommandLineOption control(QStringLiteral("control"),
                                     QStringLiteral("Send a command to the running phone of this user: call <number>, "
                                                    "answer, hold, unhold, consult <number>, transfer, "
                                                    "hangup [code], digits, referto"),
                                     QStringLiteral("user"));
    parser.addOptions({ws, user, password, domain, ca, phoneMode, answerAfter, refuse, refuseRefer, tone, control});
    parser.addPositionalArgument(QStringLiteral("script"), QStringLiteral("One step per line"));
    parser.process(app);

    // Comes before the check for required options, because control mode needs neither a URL nor an
    // account. In "--control 1002 call 1001" the positional arguments are the command's words.
    if (parser.isSet(control))
        return sendControl(parser.value(control), parser.positionalArguments());

    const bool asPhone = parser.isSet(phoneMode);
    // A script run needs exactly one file, while a phone ignores positional arguments. showHelp()
    // ends the process with code 2 and doesn't return.
    if ((!asPhone && parser.positionalArguments().size() != 1) || !parser.isSet(ws) || !parser.isSet(user))
        parser.showHelp(2);

    PeerAccount account;
    account.webSocketUrl = QUrl(parser.value(ws));
    account.user = parser.value(user);
    account.password = parser.value(password);
    account.domain = parser.isSet(domain) ? parser.value(domain) : account.webSocketUrl.host();
    account.extraCaFile = parser.value(ca);

    if (asPhone) {
        WebRtcSipMediaEngine &media = MediaEngineProvider::sipMediaEngine();
        // Empty until the tone is ready. It is declared here so that it lives through exec() and
        // is destroyed before app.
        std::unique_ptr<PeerPhone> phone;
        auto toneReady = MediaEngineProvider::engine().createToneStream(parser.value(tone).toDouble());
        // Delayed until the loop runs, because QCoreApplication::exit() has no effect before
        // exec(). The lambda is mutable so that the task can be moved out of it.
        QTimer::singleShot(0, &app, [&, task = std::move(toneReady)]() mutable {
            // Everything is passed as a parameter instead of captured: parameters are kept in the
            // coroutine's frame, while captures would be gone with the lambda after the first
            // suspension.
            [](auto task, WebRtcSipMediaEngine &engine, std::unique_ptr<PeerPhone> &phone, PeerAccount account,
               int delay, int refusal, bool followRefer, QString user) -> QCoro::Task<> {
                const auto stream = co_await std::move(task);
                if (!stream) {
                    std::fprintf(stderr, "no tone: %s\n", qPrintable(stream.error()));
                    QCoreApplication::exit(1);
                    co_return;
                }
                phone = std::make_unique<PeerPhone>(account, engine, WebRtcLocalStream::wrap(*stream));
                phone->answerDelay = std::chrono::milliseconds(delay);
                phone->refuseWith = refusal;
                // Must be set before start(), which copies it into the user agent's settings.
                phone->acceptRefer = followRefer;
                phone->start();
                // The control name appears only now, so a command sent while the tone is still
                // being prepared finds no running peer.
                serveControl(*phone, user);
            }(std::move(task), media, phone, account, parser.value(answerAfter).toInt(), parser.value(refuse).toInt(),
                                                                       !parser.isSet(refuseRefer), account.user);
        });
        return app.exec();
    }

    QFile file(parser.positionalArguments().first());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
        return 2;
    }
    // Empty lines are kept, including the last one after a trailing newline, so the peer gets them
    // as steps too.
    const QStringList steps = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    ScriptedPeer peer(account);
    // The returned task can be dropped: a QCoro task starts at once and runs on without its
    // handle. runScript() ends the loop with the exit code.
    QTimer::singleShot(0, &app, [&peer, steps] { runScript(peer, steps); });
    return app.exec();
}

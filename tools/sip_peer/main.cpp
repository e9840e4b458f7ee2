#include "scripted_peer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

using kivora::sip::peer::PeerAccount;
using kivora::sip::peer::ScriptedPeer;

namespace {

QCoro::Task<> runScript(ScriptedPeer &peer, QStringList steps) {
    const kivora::Result<> played = co_await peer.play(steps);
    for (const QString &line : peer.transcript())
        std::fprintf(stderr, "%s\n", qPrintable(line));
    if (!played)
        std::fprintf(stderr, "failed: %s\n", qPrintable(played.error()));
    // A moment for the last answers to leave the socket before it closes.
    const int code = played ? 0 : 1;
    QTimer::singleShot(std::chrono::milliseconds(300), qApp, [code] { QCoreApplication::exit(code); });
}

} // namespace

// kivora-sip-peer --ws ws://127.0.0.1:8088/ws --user 1002 --password kivora-demo-1002 SCRIPT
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
    parser.addOptions({ws, user, password, domain, ca});
    parser.addPositionalArgument(QStringLiteral("script"), QStringLiteral("One step per line"));
    parser.process(app);
    if (parser.positionalArguments().size() != 1 || !parser.isSet(ws) || !parser.isSet(user))
        parser.showHelp(2);

    QFile file(parser.positionalArguments().first());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
        return 2;
    }
    const QStringList steps = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));

    PeerAccount account;
    account.webSocketUrl = QUrl(parser.value(ws));
    account.user = parser.value(user);
    account.password = parser.value(password);
    account.domain = parser.isSet(domain) ? parser.value(domain) : account.webSocketUrl.host();
    account.extraCaFile = parser.value(ca);
    ScriptedPeer peer(account);
    QTimer::singleShot(0, &app, [&peer, steps] { runScript(peer, steps); });
    return app.exec();
}

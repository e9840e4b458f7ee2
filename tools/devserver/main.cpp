// kivora-devserver [--port N] [--fixtures DIR] [--call-reports N]: the local contact-centre server for the demo
// and tests. With --call-reports it takes the local Kamailio's reports of the calls it carried on that port of
// 127.0.0.1, with the key in the environment variable KIVORA_CALL_EVENTS_KEY (kept off the command line, which
// every local user can read).
#include "dev_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

// Each step depends on the one before: options, fixtures, the main port, then the optional report
// port. A step that fails writes one message to stderr and returns 1, so the event loop starts
// only when everything asked for is in place.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kivora-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local contact-centre server: tenants at <tenant>.localhost:PORT/api"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port (0: a free one)."),
                                        QStringLiteral("port"), QStringLiteral("8080"));
    const QCommandLineOption fixturesOption(QStringLiteral("fixtures"), QStringLiteral("Folder of tenant fixtures."),
                                            QStringLiteral("dir"), QStringLiteral(KIVORA_DEVSERVER_FIXTURES));
    const QCommandLineOption callReportsOption(
        QStringLiteral("call-reports"),
        QStringLiteral("Port of 127.0.0.1 on which the local SIP server reports its calls (key in "
                       "KIVORA_CALL_EVENTS_KEY)."),
        QStringLiteral("port"));
    parser.addOption(portOption);
    parser.addOption(fixturesOption);
    parser.addOption(callReportsOption);
    // process() ends the program itself for --help and for unknown options, so the code below sees
    // known options whose values are still plain text.
    parser.process(app);

    DevServer server;
    try {
        server.loadFixtures(parser.value(fixturesOption));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "kivora-devserver: %s\n", error.what());
        return 1;
    }
    // With 0 the port is known only after binding, so the messages below print the returned number
    // and not the option. A return of 0 means that nothing is listening.
    const quint16 port = server.start(static_cast<quint16>(parser.value(portOption).toUInt()));
    if (port == 0) {
        std::fprintf(stderr, "kivora-devserver: cannot listen on port %s of 127.0.0.1 and ::1\n",
                     qPrintable(parser.value(portOption)));
        return 1;
    }
    if (parser.isSet(callReportsOption)) {
        const QByteArray key = qgetenv("KIVORA_CALL_EVENTS_KEY");
        // An unset variable gives an empty array, so a missing key and a short one are refused by
        // the same test. The length is counted in bytes.
        if (key.size() < 16) {
            std::fprintf(stderr,
                         "kivora-devserver: --call-reports needs KIVORA_CALL_EVENTS_KEY (16 or more characters)\n");
            return 1;
        }
        const quint16 reports =
            server.listenForCallReports(key, static_cast<quint16>(parser.value(callReportsOption).toUInt()));
        if (reports == 0) {
            std::fprintf(stderr, "kivora-devserver: cannot listen for call reports on 127.0.0.1:%s\n",
                         qPrintable(parser.value(callReportsOption)));
            return 1;
        }
        std::printf("Calls carried by the local SIP server are reported on 127.0.0.1:%u\n", reports);
    }
    std::printf("kivora-devserver listening on port %u (http://<tenant>.localhost:%u/api)\n", port, port);
    std::printf("Point the app at it: serverMode \"local\", KIVORA_SERVICE_DOMAIN=localhost:%u\n", port);
    std::printf("Demo accounts (company: e-mail / password):\n");
    for (const QString &account : server.demoAccounts())
        std::printf("  %s\n", qPrintable(account));
    // stdout is usually buffered in blocks when it goes to a pipe, and exec() does not return
    // while the server runs. Without the flush, a script waiting for these lines might never see
    // them.
    std::fflush(stdout);
    return app.exec();
}

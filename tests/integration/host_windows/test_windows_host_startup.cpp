// The Windows host under Wine: start-up, main window and registrations, as the application
// sees them through the stand-in engine.

#include "wine_session.h"

#include <QtTest>

namespace kivora {
using engine::MethodResponse;
using testing::answerLines;
using testing::decodedAnswer;
using testing::encodedCall;
using testing::HostRun;
using testing::WineSession;

// One pass through initTestCase runs the host three times and keeps a HostRun for each; the slots
// after it start nothing and only compare those results, so their order does not matter. A skip or
// failure in initTestCase keeps Qt Test from running them. The sessions stay members because the
// crash folder check still looks into the first one's prefix.
class WindowsHostStartupTest : public QObject {
    Q_OBJECT

    // Three processes side by side: each costs seconds of Wine start-up.
    std::unique_ptr<WineSession> session, scaledSession, sessionWithoutApplication;
    HostRun first;  // arguments, window, registrations, registry, crash folder, then closed
    HostRun scaled; // the window at 144 DPI
    HostRun withoutApplication;

private Q_SLOTS:
    void initTestCase() {
        if (const QString missing = WineSession::missingTools(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        session = std::make_unique<WineSession>(WineSession::Options{});
        scaledSession = std::make_unique<WineSession>(WineSession::Options{.dpi = 144});
        sessionWithoutApplication = std::make_unique<WineSession>(WineSession::Options{.withApplication = false});
        // The constructor reports failure only through problem(), so each session is checked
        // before any host starts.
        for (const auto *each : {session.get(), scaledSession.get(), sessionWithoutApplication.get()})
            QVERIFY2(each->problem().isEmpty(), qPrintable(each->problem()));

        // All three hosts start before the first finish(), which blocks; pairing each start with
        // its finish would add up the waits.
        session->start({"a", "b"}, {"window", "registrars", "registry", encodedCall("getCrashDumpDirectory"), "close"});
        scaledSession->start({}, {"window", "close"});
        sessionWithoutApplication->start({}, {});
        first = session->finish();
        scaled = scaledSession->finish();
        withoutApplication = sessionWithoutApplication->finish();
        // A run that timed out was killed, so its exit code and log would say nothing useful to
        // the later slots.
        QVERIFY2(first.finished && scaled.finished && withoutApplication.finished, "the host did not end");
    }

    void entryArgumentsReachTheApplication() {
        QCOMPARE(first.log.filter(QRegularExpression("^arg=")), QStringList({"arg=a", "arg=b"}));
    }

    void windowIsHiddenUntilTheFirstFrame() {
        QCOMPARE(first.value("visibleAtStart="), QString("0"));
        // 96 DPI under Wine: the logical size is the physical one.
        QCOMPARE(first.value("window "), QString("visible=1 x=10 y=10 width=720 height=600"));
    }

    void windowScalesWithTheMonitorDpi() {
        // 144 / 96 = 1.5, so 10 becomes 15, 720 becomes 1080 and 600 becomes 900.
        QCOMPARE(scaled.value("window "), QString("visible=1 x=15 y=15 width=1080 height=900"));
        QCOMPARE(scaled.exitCode, 0);
    }

    void pluginsRegisterInOrderThenTheAudioPlugin() {
        // The whole list is compared, so an added, missing or moved plugin fails here.
        QCOMPARE(first.value("registrars=").split(','),
                 QStringList({"NetworkConnectivityPlugin", "FileSelectorPlugin", "WebRtcPlugin",
                              "PermissionHandlerPlugin", "ScreenRetrieverPlugin", "SharePlugin", "SystemTrayPlugin",
                              "UrlLauncherPlugin", "WindowManagerPlugin", "WindowsAudioPlugin"}));
    }

    void errorReportingValuesNameTheCrashFolder() {
        const QStringList answers = answerLines(first);
        // The first run's script holds one encoded call; adding another there changes this count.
        QCOMPARE(answers.size(), 1);
        const MethodResponse crashFolder = decodedAnswer(answers.first());
        QVERIFY(crashFolder.isSuccess() && crashFolder.value.is<std::string>());
        // QString counts UTF-16 units, so the registry size below follows from folder.size(): 40
        // characters give 2 * 40 + 2 = 82 bytes.
        const QString folder = QString::fromStdString(crashFolder.value.as<std::string>());
        QVERIFY2(folder.endsWith(R"(\com.mordavin\kivora\ZambrelKivora\crashes)"), qPrintable(folder));
        QVERIFY2(QFileInfo(session->unixPath(folder)).isDir(), "the folder is created");
        // REG_EXPAND_SZ with its terminator; REG_DWORD full dump; REG_DWORD ten dumps.
        QCOMPARE(first.value("DumpFolder "),
                 QStringLiteral("type=2 bytes=%1 value=%2").arg(2 * folder.size() + 2).arg(folder));
        QCOMPARE(first.value("DumpType "), QString("type=4 value=2"));
        QCOMPARE(first.value("DumpCount "), QString("type=4 value=10"));
    }

    void exitsWithZeroAfterTheWindowIsDestroyed() { QCOMPARE(first.exitCode, 0); }

    void exitsWithOneWhenTheEngineCannotStart() {
        QCOMPARE(withoutApplication.exitCode, 1);
        // finish() leaves the log empty both when the file is missing and when it has no lines.
        QVERIFY(withoutApplication.log.isEmpty());
    }
};

} // namespace kivora

QTEST_GUILESS_MAIN(kivora::WindowsHostStartupTest)
#include "test_windows_host_startup.moc"

// Native crashes of the Windows host under Wine: each leaves one report and its dumps, in the
// folder the audio channel names.

#include "wine_session.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <map>

namespace kivora {
using engine::EncodableMap;
using testing::decodedAnswer;
using testing::encodedCall;
using testing::HostRun;
using testing::WineSession;

namespace {

// The runtime hands an access violation on the main thread to the SIGSEGV hook (128 + 11); the
// last-chance filter ends the process with the exception code, of which Wine's exit status
// keeps the low byte.
constexpr int kMainThreadAccessViolationExitCode = 139;
constexpr int kThreadAccessViolationExitStatus = 0xC0000005 & 0xFF;
constexpr int kAbortExitCode = 150;

struct CrashFiles {
    QString folder;          // the crash folder, as this machine sees it
    QStringList dumps;       // in the crash folder
    QStringList secondDumps; // in the temporary folder's kivora_crashes
    QStringList reportLines; // last_native_crash.txt, split at CR LF
    QByteArray report;
};

QStringList windowsDumpsIn(const QString &folder) {
    return QDir(folder).entryList({"kivora_native_crash_*.dmp"}, QDir::Files);
}

// The script starts with getCrashDumpDirectory, so the files are looked for where the
// application would look.
CrashFiles crashFilesOf(const WineSession &session, const HostRun &run) {
    CrashFiles files;
    const QStringList answers = testing::answerLines(run);
    if (answers.isEmpty())
        return files;
    const auto folder = decodedAnswer(answers.first());
    if (!folder.isSuccess())
        return files;
    files.folder = session.unixPath(QString::fromStdString(folder.value.as<std::string>()));
    files.dumps = windowsDumpsIn(files.folder);
    files.secondDumps = windowsDumpsIn(session.unixPath(run.value("tempPath=") + "\\kivora_crashes"));
    QFile report(files.folder + "/last_native_crash.txt");
    if (report.open(QIODevice::ReadOnly)) {
        files.report = report.readAll();
        files.reportLines = QString::fromUtf8(files.report).split("\r\n");
    }
    return files;
}

QString field(const CrashFiles &files, const QString &key) {
    for (const QString &line : files.reportLines)
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    return {};
}

} // namespace

class WindowsHostCrashTest : public QObject {
    Q_OBJECT

    // One set of files: a dump in each folder with the same name, and a 14-line report naming it.
    void verifyOneSet(const WineSession &session, const CrashFiles &files) {
        QCOMPARE(files.dumps.size(), 1);
        QCOMPARE(files.secondDumps, files.dumps);
        QVERIFY(QFileInfo(files.folder + '/' + files.dumps.first()).size() > 0);
        QCOMPARE(files.reportLines.size(), 15); // 14 lines, each ended by CR LF
        QVERIFY(files.reportLines.last().isEmpty());
        QVERIFY(!files.report.contains("\n\n") && files.report.count('\n') == files.report.count("\r\n"));
        QVERIFY(files.report.size() < 2048);

        const QRegularExpressionMatch name =
            QRegularExpression(R"(^kivora_native_crash_(\d{4})(\d{2})(\d{2})_(\d{2})(\d{2})(\d{2})_(\d+)\.dmp$)")
                .match(files.dumps.first());
        QVERIFY(name.hasMatch());
        QCOMPARE(field(files, "timestamp"), QStringLiteral("%1-%2-%3T%4:%5:%6")
                                                .arg(name.captured(1), name.captured(2), name.captured(3),
                                                     name.captured(4), name.captured(5), name.captured(6)));
        QCOMPARE(field(files, "processId"), name.captured(7));
        QVERIFY(field(files, "threadId").toULong() > 0);
        QCOMPARE(session.unixPath(field(files, "dumpPath")), files.folder + '/' + files.dumps.first());
        QCOMPARE(field(files, "appVersion"), QString("2.0.6+0"));
        QCOMPARE(field(files, "buildConfig"), QString("Release"));
        QCOMPARE(field(files, "architecture"), QString("x64"));
        QCOMPARE(field(files, "lastMciError"), QString("0"));
    }

    // One crashing process per case, all run side by side: each costs seconds of Wine start-up.
    struct Crash {
        std::unique_ptr<WineSession> session;
        HostRun run;
    };
    std::map<QString, Crash> crashes;

private Q_SLOTS:
    void initTestCase() {
        if (const QString missing = WineSession::missingTools(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString crashFolder = encodedCall("getCrashDumpDirectory");
        const std::map<QString, QStringList> scripts{
            {"after caught",
             {crashFolder, encodedCall("setVolume", EncodableMap{{"volume", 0.5}}), "caught", "access-violation"}},
            // The folder is asked for after the application-data folders became unusable.
            {"fallback", {"without-app-data", crashFolder, "access-violation"}},
            {"abort", {crashFolder, "abort"}},
            {"two threads", {crashFolder, "two-threads"}},
        };
        for (const auto &[name, script] : scripts) {
            Crash &crash = crashes[name];
            crash.session = std::make_unique<WineSession>(WineSession::Options{});
            QVERIFY2(crash.session->problem().isEmpty(), qPrintable(crash.session->problem()));
            crash.session->start({}, script);
        }
        for (auto &[name, crash] : crashes) {
            crash.run = crash.session->finish();
            QVERIFY2(crash.run.finished, qPrintable(name + " did not end"));
        }
    }

    // Caught exceptions come first and must not use up the report the real crash needs.
    void accessViolationAfterCaughtExceptions() {
        const WineSession &session = *crashes.at("after caught").session;
        const HostRun &run = crashes.at("after caught").run;
        QVERIFY2(run.log.contains("caught"), "the program went on after the caught exceptions");
        QCOMPARE(run.exitCode, kMainThreadAccessViolationExitCode);

        const CrashFiles files = crashFilesOf(session, run);
        verifyOneSet(session, files);
        QCOMPARE(field(files, "reason"), QString("vectored_exception"));
        QCOMPARE(field(files, "exceptionCode"), QString("0xC0000005"));
        QVERIFY(QRegularExpression("^0x[0-9A-F]{16}$").match(field(files, "exceptionAddress")).hasMatch());
        QVERIFY(field(files, "exceptionAddress") != "0x0000000000000000");
        QCOMPARE(field(files, "lastAudioOp"), QString("4"));
        QCOMPARE(field(files, "lastSetEndpointHr"), QString("0x00000000"));
        QCOMPARE(field(files, "audioOpCount"), QString("1"));
    }

    // Without usable application-data folders the channel still names the folder the writer uses.
    void channelAndWriterShareTheTemporaryFallback() {
        const WineSession &session = *crashes.at("fallback").session;
        const HostRun &run = crashes.at("fallback").run;

        const CrashFiles files = crashFilesOf(session, run);
        QVERIFY2(files.folder.endsWith("/ZambrelKivora_crashes"), qPrintable(files.folder));
        QCOMPARE(QFileInfo(files.folder).dir(), QDir(session.unixPath(run.value("tempPath="))));
        verifyOneSet(session, files);
    }

    void abortEndsWith150() {
        const WineSession &session = *crashes.at("abort").session;
        const HostRun &run = crashes.at("abort").run;
        QCOMPARE(run.exitCode, kAbortExitCode);

        const CrashFiles files = crashFilesOf(session, run);
        verifyOneSet(session, files);
        QCOMPARE(field(files, "reason"), QString("sigabrt"));
        QCOMPARE(field(files, "exceptionCode"), QString("0x00000000"));
        QCOMPARE(field(files, "exceptionAddress"), QString("0x0000000000000000"));
        QCOMPARE(field(files, "lastAudioOp"), QString("0"));
        QCOMPARE(field(files, "audioOpCount"), QString("0"));
    }

    void twoFaultingThreadsLeaveOneSet() {
        const WineSession &session = *crashes.at("two threads").session;
        const HostRun &run = crashes.at("two threads").run;
        // Whichever thread ends the process first sets the code: the SIGSEGV hook or the last-chance filter.
        QVERIFY2(run.exitCode == kMainThreadAccessViolationExitCode || run.exitCode == kThreadAccessViolationExitStatus,
                 qPrintable(QString::number(run.exitCode)));

        const CrashFiles files = crashFilesOf(session, run);
        verifyOneSet(session, files);
        QCOMPARE(field(files, "reason"), QString("vectored_exception"));
        QCOMPARE(field(files, "exceptionCode"), QString("0xC0000005"));
    }
};

} // namespace kivora

QTEST_GUILESS_MAIN(kivora::WindowsHostCrashTest)
#include "test_windows_host_crash.moc"

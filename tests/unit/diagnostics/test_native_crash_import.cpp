/*
 * Checks how Windows crash dumps and breadcrumbs are read and brought into the error log, using a
 * temporary application data folder. A test writes dump, marker or breadcrumb files by hand, runs
 * the importer or one of its readers, and compares the returned count, the log entries, the log
 * file and the ".imported" files left beside the inputs. Setup bundles the folder, a clock at
 * 10:00 and an opened log; tests of the readers alone make their own folder. What one run passes
 * to the next lies in the folder, so the order of writing, setting file times and importing
 * matters.
 */
#include "diagnostics_test_support.h"
#include "services/error_log_service.h"
#include "services/windows_native_crash_service.h"
#include "support/fake_clock.h"
#include "support/test_files.h"

#include <QDir>
#include <QtTest>

using test_support::setModified;

namespace {

// The two messages share a prefix but are compared whole, so counting one does not pick up entries
// of the other.
const QString nativeWindowsCrash = QStringLiteral("[NATIVE WINDOWS CRASH] MiniDump captured from previous launch");
const QString breadcrumbOnly =
    QStringLiteral("[NATIVE WINDOWS CRASH] Previous run ended after native breadcrumb but no dump was created");

// Needs KIVORA_SOURCE_DIR in the environment; with it unset the path would begin at /tests.
QByteArray fixture(const QString &name) {
    return readAll(qEnvironmentVariable("KIVORA_SOURCE_DIR") + QStringLiteral("/tests/unit/diagnostics/fixtures/") +
                   name);
}

// Dumps named after their minute, each a minute newer than the one before.
QStringList writeDumps(const QString &folder, int count) {
    // Oldest first: index 0 is the 09:00 dump and the last index the newest.
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        // arg() reads two digits after the percent sign, so the marker is %10 and the 00 behind it
        // stays as the seconds. With i = 6 the time part becomes 090600.
        const QString path =
            folder + QStringLiteral("/kivora_native_crash_20260105_09%1000_4312.dmp").arg(i, 2, 10, QLatin1Char('0'));
        // Sizes grow by 1024 bytes a dump; the first is exactly 1024, which nativeCrashEntry
        // expects as "1.0 KB".
        writeFile(path, QByteArray(1024 * (i + 1), 'd'));
        // Set after the write, which would otherwise leave the current time on the file. Name and
        // modification time then agree on which dump is newer. The minute limits count to 60.
        setModified(path, QDateTime(QDate(2026, 1, 5), QTime(9, i)));
        paths << path;
    }
    return paths;
}

// Keeps the log's order and its duplicates, so a test can count how often a message was recorded.
QStringList importMessages(const ErrorLogService &log) {
    QStringList out;
    for (const LogEntry &entry : log.recentEntries())
        out << entry.message;
    return out;
}

// Members are built in this order and destroyed in reverse, so the log lives wholly within the
// temporary folder and the fake clock.
struct Setup {
    TemporaryAppData appData;
    FakeClock clock{QDateTime(QDate(2026, 1, 5), QTime(10, 0))};
    ErrorLogService log;
    QString crashFolder;

    Setup() {
        // A constructor cannot be a coroutine, so await() runs the task to its end here.
        await(log.open());
        crashFolder = appData.crashFolder();
        // mkpath() also succeeds when the folder is already there.
        QDir().mkpath(crashFolder);
    }
    // Returns the number of dumps imported. A breadcrumb reported on its own adds a log entry but
    // leaves this at 0.
    int import() { return await(WindowsNativeCrashService::importPendingReports(log)); }
};

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. Slots make their own folders, so none relies on files another left.
class NativeCrashImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void crashFolderSitsInTheApplicationSupportFolder() {
        TemporaryAppData appData;
        // With no folder, value_or() gives an empty string and the first comparison fails and
        // returns, before *folder is dereferenced below.
        const std::optional<QString> folder = WindowsNativeCrashService::getNativeCrashDirectory();
        QCOMPARE(folder.value_or(QString()), appData.supportFolder() + QStringLiteral("/ZambrelKivora/crashes"));
        QVERIFY(appData.supportFolder().endsWith(QStringLiteral("/com.mordavin/kivora")));
        // markerPathPrefersTheHostReport and onlyLowerCaseDmpFilesAreDumps write into the returned
        // folder without making it themselves.
        QVERIFY(QDir(*folder).exists());
    }

    // One run takes at most five dumps, newest first: 6 down to 2, then 1 and 0 in the second run.
    // The ".imported" file beside a dump keeps it out of the next run.
    void sevenDumpsImportFiveThenTwoThenNone() {
        Setup s;
        writeFile(s.crashFolder + u'/' + WindowsNativeCrashService::nativeReportFileName,
                  fixture(QStringLiteral("host_crash/last_native_crash.txt")));
        const QStringList dumps = writeDumps(s.crashFolder, 7);

        StdoutCapture console;
        QCOMPARE(s.import(), 5);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(QFile::exists(dumps[i] + QStringLiteral(".imported")), i >= 2);
        // Holds the time of the import by the fake clock, 10:00, not the dump's own 09:06.
        QCOMPARE(readAll(dumps[6] + QStringLiteral(".imported")), QByteArray("2026-01-05T10:00:00.000"));
        QCOMPARE(s.import(), 2);
        QCOMPARE(s.import(), 0);
        console.restore();
        QCOMPARE(console.text().count(QStringLiteral("[NATIVE CRASH] Imported 5 Windows crash dump(s)\n")), 1);
        QCOMPARE(console.text().count(QStringLiteral("[NATIVE CRASH] Imported 2 Windows crash dump(s)\n")), 1);

        // 5 + 2 + 0 entries over the three runs: no dump is logged twice.
        QCOMPARE(importMessages(s.log).count(nativeWindowsCrash), 7);
        QVERIFY(!importMessages(s.log).contains(breadcrumbOnly));
        const QByteArray file = readAll(s.log.currentLogFilePath());
        QCOMPARE(file.count("MESSAGE: " + nativeWindowsCrash.toUtf8() + "\n"), 7);
        // Newest first.
        QVERIFY(file.indexOf("dumpFileName: kivora_native_crash_20260105_090600_4312.dmp") <
                file.indexOf("dumpFileName: kivora_native_crash_20260105_090200_4312.dmp"));
    }

    // Shows how an entry's context is put together: facts about the dump first, then the host
    // report's keys as they stand, then the breadcrumb's keys with the prefix "lastBreadcrumb.".
    void nativeCrashEntry() {
        Setup s;
        // This file breaks its lines with CR LF and the breadcrumb with LF alone; neither may
        // leave a trace in a value.
        writeFile(s.crashFolder + u'/' + WindowsNativeCrashService::nativeReportFileName,
                  "reason=sigabrt\r\nprocessId=77\r\n");
        writeFile(s.crashFolder + u'/' + WindowsNativeCrashService::breadcrumbFileName, "event=call.hangup.start\n");
        writeDumps(s.crashFolder, 1);
        QCOMPARE(s.import(), 1);

        const LogEntry entry = s.log.recentEntries().last();
        QCOMPARE(entry.message, nativeWindowsCrash);
        QCOMPARE(entry.severity, LogSeverity::fatal);
        QCOMPARE(*entry.error,
                 QStringLiteral("Native Windows process crash. Open the .dmp file in WinDbg for the native "
                                "stack trace."));
        // A crash entry carries call, SIP and device state, whereas the breadcrumb-only warning
        // carries device information alone.
        QVERIFY(entry.callState && entry.sipState && entry.deviceInfo);
        const QString dump = s.crashFolder + QStringLiteral("/kivora_native_crash_20260105_090000_4312.dmp");
        // Compared as text below, so key order and value types count too: dumpSizeBytes is a
        // number, while processId stays the text "77" because marker values are not converted.
        const Json expected = {{"dumpPath", dump.toStdString()},
                               {"dumpFileName", "kivora_native_crash_20260105_090000_4312.dmp"},
                               {"dumpSizeBytes", 1024},
                               {"dumpSize", "1.0 KB"},
                               {"markerPath", (s.crashFolder + QStringLiteral("/last_native_crash.txt")).toStdString()},
                               {"alreadyImported", false},
                               {"reason", "sigabrt"},
                               {"processId", "77"},
                               {"lastBreadcrumb.event", "call.hangup.start"}};
        QCOMPARE(entry.context->dump(), expected.dump());
        // Immediate: already in the file.
        QVERIFY(readAll(s.log.currentLogFilePath()).contains("  lastBreadcrumb.event: call.hangup.start\n"));
    }

    void markerFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("markers");
        QTest::newRow("host report, CR LF")
            << fixture(QStringLiteral("host_crash/last_native_crash.txt"))
            << QStringLiteral(
                   R"({"timestamp":"2026-03-14T09:30:05","reason":"unhandled_exception",)"
                   R"("processId":"4312","threadId":"4400","exceptionCode":"0xC0000005",)"
                   R"("exceptionAddress":"0x00007FF6A1B2C3D4","dumpPath":"C:\\Users\\agent\\AppData\\Roaming\\com.mordavin\\kivora\\ZambrelKivora\\crashes\\kivora_native_crash_20260314_093005_4312.dmp",)"
                   R"("appVersion":"2.0.6+0","buildConfig":"Release","architecture":"x64",)"
                   R"("lastAudioOp":"3","lastSetEndpointHr":"0x80070490","lastMciError":"0","audioOpCount":"17"})");
        QTest::newRow("LF, no final break") << QByteArray("a=1\nb=2") << QStringLiteral(R"({"a":"1","b":"2"})");
        // "=x" has an empty key and "noequals" no separator, so both are dropped. Only the first =
        // splits a line, which gives a the value "b=c".
        QTest::newRow("lines without key skipped")
            << QByteArray("=x\nnoequals\na=b=c\n") << QStringLiteral(R"({"a":"b=c"})");
        // a stays ahead of b although its last value was read after b's; the comparison by text
        // would notice a moved key.
        QTest::newRow("later key replaces, keeps place")
            << QByteArray("a=1\nb=2\na=3\n") << QStringLiteral(R"({"a":"3","b":"2"})");
        // Only the line break is cut off. The blanks around the = remain part of the key and of
        // the value.
        QTest::newRow("values are not trimmed") << QByteArray(" k = v \r\n") << QStringLiteral(R"({" k ":" v "})");
        // The byte E9 does not form valid UTF-8 here and turns into U+FFFD. The other text is
        // kept, and markerReadError is added behind the keys that were read.
        QTest::newRow("bad UTF-8 keeps what it can")
            << QByteArray("reason=signal\r\ndumpPath=C:\\Users\\Jos\xE9\r\n")
            << QStringLiteral(R"({"reason":"signal","dumpPath":"C:\\Users\\Jos\ufffd",)"
                              R"("markerReadError":"invalid UTF-8 in last_native_crash.txt"})");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("{}");
    }

    void markerFiles() {
        QFETCH(QByteArray, content);
        QFETCH(QString, markers);
        QTemporaryDir dir;
        // The expected error text of the bad UTF-8 row contains this file name.
        const QString path = dir.filePath(QStringLiteral("last_native_crash.txt"));
        writeFile(path, content);
        // Parsing the expected text and dumping it again gives both sides the same spacing and
        // escapes, while the order of keys is kept.
        QCOMPARE(QString::fromStdString(WindowsNativeCrashService::readMarkers(path).dump()),
                 QString::fromStdString(Json::parse(markers.toStdString()).dump()));
        // A file that does not exist reads like an empty one: no markers and no markerReadError.
        QCOMPARE(WindowsNativeCrashService::readMarkers(dir.filePath(QStringLiteral("missing"))).dump(),
                 std::string("{}"));
    }

    void markerPathPrefersTheHostReport_data() {
        QTest::addColumn<bool>("native");
        QTest::addColumn<bool>("breadcrumb");
        QTest::addColumn<QString>("markerPath");
        QTest::addColumn<QString>("markers");
        // markerPath names one file only, the host report, yet the breadcrumb's markers are still
        // added behind the report's.
        QTest::newRow("both") << true << true << "last_native_crash.txt"
                              << R"({"reason":"signal","lastBreadcrumb.timestamp":"t","lastBreadcrumb.event":"e"})";
        QTest::newRow("breadcrumb only") << false << true << "last_breadcrumb.txt"
                                         << R"({"lastBreadcrumb.timestamp":"t","lastBreadcrumb.event":"e"})";
        QTest::newRow("none") << false << false << ""
                              << "{}";
    }

    void markerPathPrefersTheHostReport() {
        QFETCH(bool, native);
        QFETCH(bool, breadcrumb);
        QFETCH(QString, markerPath);
        QFETCH(QString, markers);
        TemporaryAppData appData;
        const QString folder = *WindowsNativeCrashService::getNativeCrashDirectory();
        if (native)
            writeFile(folder + QStringLiteral("/last_native_crash.txt"), "reason=signal\r\n");
        if (breadcrumb)
            writeFile(folder + QStringLiteral("/last_breadcrumb.txt"), "timestamp=t\nevent=e\n");
        writeDumps(folder, 2);

        const QList<WindowsNativeCrashReport> reports = WindowsNativeCrashService::getReports();
        QCOMPARE(reports.size(), 2);
        // The marker files belong to the folder and not to a dump, so both reports carry the same
        // path and markers.
        for (const WindowsNativeCrashReport &report : reports) {
            // An empty column stands for no marker path, and value_or() maps the missing value to
            // the same empty string.
            QCOMPARE(report.markerPath.value_or(QString()),
                     markerPath.isEmpty() ? QString() : folder + u'/' + markerPath);
            QCOMPARE(QString::fromStdString(report.markers.dump()), markers);
            QVERIFY(!report.alreadyImported);
        }
    }

    // Each decoy misses one condition: a suffix in capitals, .dmp in the middle of the name, and a
    // folder instead of a file.
    void onlyLowerCaseDmpFilesAreDumps() {
        TemporaryAppData appData;
        const QString folder = *WindowsNativeCrashService::getNativeCrashDirectory();
        writeFile(folder + QStringLiteral("/upper.DMP"), "x");
        writeFile(folder + QStringLiteral("/notes.dmp.txt"), "x");
        QVERIFY(QDir(folder).mkdir(QStringLiteral("folder.dmp")));
        writeFile(folder + QStringLiteral("/real.dmp"), "xyz");
        const QList<WindowsNativeCrashReport> reports = WindowsNativeCrashService::getReports();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().dumpFileName(), QStringLiteral("real.dmp"));
        QCOMPARE(reports.first().dumpSizeBytes, 3);
    }

    // With no dump present a breadcrumb gives one warning, and its own ".imported" file keeps the
    // next run from repeating it.
    void breadcrumbAloneIsReportedOncePerWrite() {
        Setup s;
        // Does not count as a dump, so it must not hold the breadcrumb's report back.
        writeFile(s.crashFolder + QStringLiteral("/upper.DMP"), "ignored");
        const QString breadcrumb = s.crashFolder + u'/' + WindowsNativeCrashService::breadcrumbFileName;
        writeFile(breadcrumb, "timestamp=t\nevent=sip.call.answer.begin\nreason=own\n");
        // Two hours before the import at 10:00, so the breadcrumb is older than its import.
        setModified(breadcrumb, QDateTime(QDate(2026, 1, 5), QTime(8, 0)));

        QCOMPARE(s.import(), 0);
        QCOMPARE(importMessages(s.log).count(breadcrumbOnly), 1);
        const LogEntry entry = s.log.recentEntries().last();
        QCOMPARE(entry.severity, LogSeverity::warning);
        QVERIFY(entry.deviceInfo && !entry.callState && !entry.sipState);
        // The keys carry no prefix here, and reason stands ahead of timestamp and event although
        // the file has it last.
        QCOMPARE(entry.context->dump(), (Json{{"breadcrumbPath", breadcrumb.toStdString()},
                                              {"reason", "own"},
                                              {"timestamp", "t"},
                                              {"event", "sip.call.answer.begin"}})
                                            .dump());
        QCOMPARE(readAll(breadcrumb + QStringLiteral(".imported")), QByteArray("2026-01-05T10:00:00.000"));

        QCOMPARE(s.import(), 0);
        QCOMPARE(importMessages(s.log).count(breadcrumbOnly), 1);

        // A newer breadcrumb is reportable again.
        setModified(breadcrumb, QDateTime::currentDateTime().addSecs(60));
        // A minute ahead of the real clock makes the breadcrumb newer than the ".imported" file,
        // whose file time comes from the system and not from the fake clock.
        QCOMPARE(s.import(), 0);
        QCOMPARE(importMessages(s.log).count(breadcrumbOnly), 2);
    }

    // The dump is already imported, so nothing is left to log, yet its presence alone keeps the
    // breadcrumb from being reported.
    void breadcrumbIsNotReportedWhileDumpsExist() {
        Setup s;
        const QStringList dumps = writeDumps(s.crashFolder, 1);
        // The text is no time at all: that the file exists is enough to mark the dump as imported.
        writeFile(dumps.first() + QStringLiteral(".imported"), "earlier");
        writeFile(s.crashFolder + u'/' + WindowsNativeCrashService::breadcrumbFileName, "event=fresh\n");
        QCOMPARE(s.import(), 0);
        QVERIFY(!importMessages(s.log).contains(breadcrumbOnly));
        QVERIFY(!importMessages(s.log).contains(nativeWindowsCrash));
    }

    void breadcrumbText_data() {
        QTest::addColumn<bool>("hideNumbers");
        QTest::addColumn<QString>("dataLines");
        // Only remoteNumber follows the setting; sipPassword is masked in both rows.
        QTest::newRow("numbers hidden") << true
                                        << "callId=abc\nremoteNumber=\u2022\u2022\u2022\u2022\nsipPassword=***\n"
                                           "note=line one\\nforged=yes\\r\ncount=3\nmissing=null\n";
        QTest::newRow("numbers shown") << false
                                       << "callId=abc\nremoteNumber=5551\nsipPassword=***\n"
                                          "note=line one\\nforged=yes\\r\ncount=3\nmissing=null\n";
    }

    void breadcrumbText() {
        QFETCH(bool, hideNumbers);
        QFETCH(QString, dataLines);
        ErrorLogService::setHideCallerNumbers(hideNumbers);
        // One value for each way of writing: plain text, a number that can be hidden, a secret,
        // text with line breaks, an integer and a null, which comes out as the word null.
        const Json data = {{"callId", "abc"},     {"remoteNumber", "5551"},
                           {"sipPassword", "pw"}, {"note", "line one\nforged=yes\r"},
                           {"count", 3},          {"missing", nullptr}};
        // The event name holds a line break too. It is written as a backslash and an n, so
        // "event=fake" cannot start a line of its own.
        const QString text = WindowsNativeCrashService::breadcrumbText(
            QStringLiteral("dial.hangup\nevent=fake"), data, QDateTime(QDate(2026, 1, 5), QTime(9, 30, 1, 250)), 4242);
        // The setting is static and outlives this test. It is put back before the comparison,
        // because a failing QCOMPARE returns at once.
        ErrorLogService::setHideCallerNumbers(true);
        QCOMPARE(text,
                 QStringLiteral("timestamp=2026-01-05T09:30:01.250\nevent=dial.hangup\\nevent=fake\nprocessId=4242\n") +
                     dataLines);
    }

    // Sends a breadcrumb through writeBreadcrumb() and readMarkers(). The break in detail is
    // stored escaped and stays escaped when read, so "reason=forged" never becomes a key.
    void writtenBreadcrumbReadsBackWithoutForgedMarkers() {
        TemporaryAppData appData;
        FakeClock clock;
        await(WindowsNativeCrashService::writeBreadcrumb(QStringLiteral("call.state.changed"),
                                                         {{"state", "CONFIRMED"}, {"detail", "x\nreason=forged"}}));
        const QString path = appData.crashFolder() + QStringLiteral("/last_breadcrumb.txt");
        const Json markers = WindowsNativeCrashService::readMarkers(path);
        QCOMPARE(markers.dump(), (Json{{"timestamp", "2026-01-05T09:00:00.000"},
                                       {"event", "call.state.changed"},
                                       {"processId", QString::number(QCoreApplication::applicationPid()).toStdString()},
                                       {"state", "CONFIRMED"},
                                       {"detail", "x\\nreason=forged"}})
                                     .dump());
        // Rewritten as a whole on the next write.
        await(WindowsNativeCrashService::writeBreadcrumb(QStringLiteral("call.ended")));
        // timestamp, event and processId are left; state and detail of the first write are gone.
        QCOMPARE(WindowsNativeCrashService::readMarkers(path).size(), 3u);
    }

    void missingSupportFolderMakesEverythingEmpty() {
        TemporaryAppData appData;
        QVERIFY(QDir().mkpath(appData.supportFolder()));
        // A plain file under the folder's name keeps the folder from being created, so the calls
        // below must give empty results instead of failing.
        writeFile(appData.supportFolder() + QStringLiteral("/ZambrelKivora"), "a file where the folder should be");
        StdoutCapture console;
        QVERIFY(!WindowsNativeCrashService::getNativeCrashDirectory());
        QVERIFY(WindowsNativeCrashService::getReports().isEmpty());
        ErrorLogService log;
        QCOMPARE(await(WindowsNativeCrashService::importPendingReports(log)), 0);
        await(WindowsNativeCrashService::writeBreadcrumb(QStringLiteral("e")));
        console.restore();
        QVERIFY(console.text().contains(QStringLiteral("[NATIVE CRASH] Error resolving crash dir: ")));
    }
};

// The class is declared in a source file, so its moc output has to be included below.
QTEST_GUILESS_MAIN(NativeCrashImportTest)
#include "test_native_crash_import.moc"

/*
 * Checks how the error log service formats entries, masks sensitive values, keeps recent entries
 * in memory, writes them to a daily file and rotates that file by size. Tests that touch the disk
 * create a temporary data folder and a fake clock before the service, so that paths and timestamps
 * are predictable. They then inspect the file, the entries in memory or the captured console
 * output. Where a test drops the result of log() instead of awaiting it, waitForPendingWrites()
 * must run before the file is read. The setting that hides caller numbers is static and outlives
 * each service object, so init() resets it before every test.
 */
#include "diagnostics_test_support.h"
#include "services/diagnostics/log_file_store.h"
#include "services/error_log_service.h"
#include "support/fake_clock.h"
#include "support/test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

// QTest::addColumn and QFETCH carry values through Qt's meta type system, so this type has to be
// known there. The macro must stay outside any namespace.
Q_DECLARE_METATYPE(LogOptions)

using test_support::setModified;

namespace {

// The 123 ms are deliberate: the text form stops at whole seconds (14:05:09), while the JSON form
// shows 14:05:09.123.
const QDateTime exampleTime(QDate(2025, 3, 7), QTime(14, 5, 9, 123));

// The complete text form of one entry, compared byte for byte, so spacing, blank lines between
// sections and the final newline all count. The two state sections must agree with what
// IdleTelephony returns.
const QByteArray exampleBlock = "================================================================================\n"
                                "[LogSeverity.warning] 2025-03-07 14:05:09\n"
                                "--------------------------------------------------------------------------------\n"
                                "MESSAGE: Emergency cleanup started\n"
                                "\n"
                                "CALL STATE: Current Call State: none\n"
                                "  Has Active Call: false\n"
                                "  Unified State: none\n"
                                "\n"
                                "SIP STATE: Connection: connected\n"
                                "  Call State: none\n"
                                "  Call Direction: none\n"
                                "  Is Registered: true\n"
                                "  Has Active Call: false\n"
                                "  Error Message: None\n"
                                "\n"
                                "CONTEXT:\n"
                                "  reason: Platform Error: Stack Overflow\n"
                                "================================================================================\n";

// A registered agent without a call.
class IdleTelephony : public TelephonyStateSource {
public:
    CallStateSnapshot callState() const override { return {QStringLiteral("none"), false, QStringLiteral("none")}; }
    SipStateSnapshot sipState() const override {
        // The values are positional, and the two adjacent booleans are easy to swap: true appears
        // as "Is Registered", false as "Has Active Call". The empty last value is what the block
        // prints as "Error Message: None".
        return {QStringLiteral("connected"), QStringLiteral("none"), QStringLiteral("none"), true, false, {}};
    }
};

// Both getters throw, and the exception texts are expected again in the entry, after "Unable to
// get call state:" and "Unable to get SIP state:".
class BrokenTelephony : public TelephonyStateSource {
public:
    CallStateSnapshot callState() const override { throw std::runtime_error("no call model"); }
    SipStateSnapshot sipState() const override { throw std::runtime_error("stack gone"); }
};

// The default date is the day on which a default FakeClock starts, so tests using that clock can
// leave the argument out.
QString dailyFile(const TemporaryAppData &appData, const QDate &date = QDate(2026, 1, 5)) {
    return appData.logFolder() + u'/' + LogFileStore::dailyFileName(date);
}

// Sorted by plain string comparison, the same way the caller sorts its expected list, so the two
// lists can be compared directly. Files such as notes.txt do not match the filter and are left
// out.
QStringList logFileNames(const QString &folder) {
    QStringList names = QDir(folder).entryList({QStringLiteral("*.log")}, QDir::Files);
    names.sort();
    return names;
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class ErrorLogServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void exampleEntryIsWrittenByteForByte();
    void optionalSections_data();
    void optionalSections();
    void callerNumbersShowWhileTheTenantAllowsThem();
    void jsonFormKeepsKeyOrderAndEmptyContext();
    void newDailyFileStartsWithHeader();
    void existingDailyFileIsAppendedWithoutHeader();
    void oldestEntryLeavesMemoryButNotTheFile();
    void everyLevelInUseReachesTheFileButDebugDoesNot();
    void rotationAtStart_data();
    void rotationAtStart();
    void fiftiethQueuedWriteRotatesAndKeepsTenNewestFiles();
    void formatBytes_data();
    void formatBytes();
    void logFilesAreListedNewestFirstWithTheirTotalSize();
    void deviceInfo_data();
    void deviceInfo();
    void unusableFolderKeepsEntriesInMemory();
    void failingWritesArePrintedNotThrown();
};

// Runs before every test function and every data row. One test switches hiding off and does not
// restore it; without this reset, the masking row of optionalSections could depend on the order of
// the tests.
void ErrorLogServiceTest::init() { ErrorLogService::setHideCallerNumbers(true); }

void ErrorLogServiceTest::exampleEntryIsWrittenByteForByte() {
    TemporaryAppData appData;
    FakeClock clock(exampleTime);
    IdleTelephony telephony;
    ErrorLogService log;
    log.setTelephonyStateSource(&telephony);
    await(log.open());
    // Opening already puts a header and a start entry in the file. Remembering the size here lets
    // the comparison below skip them and look at the new entry alone.
    const qint64 before = QFileInfo(log.currentLogFilePath()).size();

    await(log.log(
        QStringLiteral("Emergency cleanup started"), LogSeverity::warning,
        LogOptions().withContext(Json{{"reason", "Platform Error: Stack Overflow"}}).withCallState().withSipState()));

    QCOMPARE(readAll(log.currentLogFilePath()).mid(before), exampleBlock);
    // The text built from the entry in memory must be identical to the bytes in the file, so a
    // change to the format has to reach both.
    QCOMPARE(log.recentEntries().last().toFormattedString().toUtf8(), exampleBlock);
}

void ErrorLogServiceTest::optionalSections_data() {
    QTest::addColumn<LogOptions>("options");
    QTest::addColumn<QByteArray>("body"); // between the MESSAGE line and the closing frame

    QTest::newRow("error") << LogOptions().withError(QStringLiteral("boom")) << QByteArray("\nERROR: boom\n");
    // An empty object leaves no trace in the text, not even the CONTEXT heading. The JSON form
    // differs: there it stays as an empty object.
    QTest::newRow("empty context shows no section") << LogOptions().withContext(Json::object()) << QByteArray();
    // Nested values are not written as JSON: keys and strings have no quotes, and a whole floating
    // point number keeps its decimal, so 7.0 does not become 7. The keys stay in the order in
    // which they were given.
    QTest::newRow("values in their plain text form")
        << LogOptions().withContext(Json{
               {"map", {{"a", 1}}}, {"list", {1, 2}}, {"none", nullptr}, {"ratio", 7.0}, {"on", true}, {"text", "x y"}})
        << QByteArray("\nCONTEXT:\n  map: {a: 1}\n  list: [1, 2]\n  none: null\n  ratio: 7.0\n  on: true\n"
                      "  text: x y\n");
    // The input has 400 lines, 200 frames each followed by a line of spaces. Blank lines must be
    // dropped before counting: the result runs from #0 to #59, whereas cutting at 60 raw lines
    // would end at #29.
    QTest::newRow("stack trace keeps 60 non-blank lines") << LogOptions().withStackTrace([] {
        QStringList lines;
        for (int i = 0; i < 200; ++i)
            lines << QStringLiteral("#%1 frame").arg(i) << QStringLiteral("   ");
        return lines.join(u'\n');
    }()) <<
        [] {
            QByteArray body = "\nSTACK TRACE:\n";
            // The last frame gets no newline in the loop because the return statement adds it. The
            // section therefore ends with a single newline right before the closing frame.
            for (int i = 0; i < 60; ++i)
                body += QByteArray("#") + QByteArray::number(i) + " frame" + (i < 59 ? "\n" : "");
            return body + "\n";
        }();
    // A trace made of nothing but whitespace counts as absent, so no STACK TRACE heading appears.
    QTest::newRow("blank trace is none") << LogOptions().withStackTrace(QStringLiteral(" \n\n ")) << QByteArray();
    // A telephony source that throws must not lose the entry. Each section is still present and
    // carries the exception text, and the failure of the first does not prevent the second from
    // being tried.
    QTest::newRow("state that cannot be read") << LogOptions().withCallState().withSipState()
                                               << QByteArray("\nCALL STATE: Unable to get call state: no call model\n"
                                                             "\nSIP STATE: Unable to get SIP state: stack gone\n");
    // Masking also reaches nested objects, as accessToken inside headers shows. Secrets become
    // three asterisks, whereas the ten-digit caller number becomes ten bullets. The extension is a
    // number too but stays readable.
    QTest::newRow("secrets and hidden numbers")
        << LogOptions().withContext(Json{{"sipPassword", "hunter2"},
                                         {"headers", {{"accessToken", "abc"}}},
                                         {"callerNumber", "0501234567"},
                                         {"extension", "1001"}})
        << QByteArray("\nCONTEXT:\n  sipPassword: ***\n  headers: {accessToken: ***}\n"
                      "  callerNumber: \u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\n"
                      "  extension: 1001\n");
}

void ErrorLogServiceTest::optionalSections() {
    QFETCH(LogOptions, options);
    QFETCH(QByteArray, body);
    TemporaryAppData appData;
    FakeClock clock(exampleTime);
    BrokenTelephony telephony;
    ErrorLogService log;
    log.setTelephonyStateSource(&telephony);
    // The service is never opened here, so the entry is read back from memory. This also shows
    // that logging works before open().
    await(log.log(QStringLiteral("m"), LogSeverity::info, options));

    const QByteArray frame(80, '=');
    // Only the body differs between rows. With an empty body the closing frame directly follows
    // the MESSAGE line, without a blank line.
    const QByteArray expected = frame + "\n[LogSeverity.info] 2025-03-07 14:05:09\n" + QByteArray(80, '-') +
                                "\nMESSAGE: m\n" + body + frame + "\n";
    QCOMPARE(log.recentEntries().last().toFormattedString().toUtf8(), expected);
}

void ErrorLogServiceTest::callerNumbersShowWhileTheTenantAllowsThem() {
    FakeClock clock(exampleTime);
    ErrorLogService log;
    // Allowing caller numbers must not loosen the masking of secrets: the number appears in full
    // below while the token is still replaced.
    ErrorLogService::setHideCallerNumbers(false);
    await(log.log(QStringLiteral("m"), LogSeverity::info,
                  LogOptions().withContext(Json{{"callerNumber", "0501234567"}, {"token", "t"}})));
    // The context held by the entry itself is already masked, so the secret is not merely hidden
    // when the text is produced.
    QCOMPARE(log.recentEntries().last().context->dump(), std::string(R"({"callerNumber":"0501234567","token":"***"})"));
}

void ErrorLogServiceTest::jsonFormKeepsKeyOrderAndEmptyContext() {
    FakeClock clock(exampleTime);
    ErrorLogService log;
    await(log.log(QStringLiteral("m"), LogSeverity::error,
                  LogOptions()
                      .withError(QStringLiteral("e"))
                      .withStackTrace(QStringLiteral("#0 f"))
                      .withContext(Json::object())));
    // Comparing the dumped string rather than parsed objects also fixes the key order. The
    // severity is upper case here, "ERROR", unlike "[LogSeverity.error]" in the text form.
    QCOMPARE(log.recentEntries().last().toJson().dump(),
             std::string(R"({"timestamp":"2025-03-07T14:05:09.123","severity":"ERROR","message":"m","error":"e",)"
                         R"("stackTrace":"#0 f","context":{}})"));
}

void ErrorLogServiceTest::newDailyFileStartsWithHeader() {
    TemporaryAppData appData;
    FakeClock clock;
    ErrorLogService log;
    await(log.open());
    await(log.waitForPendingWrites());

    QCOMPARE(log.currentLogFilePath(), dailyFile(appData));
    const QStringList lines = QString::fromUtf8(readAll(dailyFile(appData))).split(u'\n');
    QCOMPARE(lines.value(0), QStringLiteral("# Kivora Error Log - Created: 2026-01-05T09:00:00.000"));
    QCOMPARE(lines.value(1), QStringLiteral("# Platform: linux ") + QSysInfo::prettyProductName());
    QCOMPARE(lines.value(2), QStringLiteral("# Mode: RELEASE"));
    // With an empty version the next comparison could pass without showing that a version is
    // written at all.
    QVERIFY(!QCoreApplication::applicationVersion().isEmpty());
    QCOMPARE(lines.value(3), QStringLiteral("# Version: ") + QCoreApplication::applicationVersion());
    QCOMPARE(lines.value(4), QString());
    QCOMPARE(lines.value(5), QString(80, u'='));
    QCOMPARE(lines.value(8), QStringLiteral("MESSAGE: Application started"));
    QCOMPARE(lines.value(11), QStringLiteral("  mode: RELEASE"));
    QCOMPARE(lines.value(12), QStringLiteral("  platform: linux"));
}

void ErrorLogServiceTest::existingDailyFileIsAppendedWithoutHeader() {
    TemporaryAppData appData;
    FakeClock clock;
    QVERIFY(QDir().mkpath(appData.logFolder()));
    writeFile(dailyFile(appData), "earlier\n");
    ErrorLogService log;
    await(log.open());
    // The frame of the first entry must come directly after the old content, which proves that
    // nothing was overwritten and no second header was inserted.
    QVERIFY(readAll(dailyFile(appData)).startsWith("earlier\n" + QByteArray(80, '=')));
}

void ErrorLogServiceTest::oldestEntryLeavesMemoryButNotTheFile() {
    TemporaryAppData appData;
    FakeClock clock;
    ErrorLogService log;
    await(log.open());
    // The results are dropped on purpose, so the writes pile up in the queue. The loop runs from 0
    // to 100 inclusive, which makes 101 entries on top of the start entry.
    for (int i = 0; i <= 100; ++i)
        log.log(QStringLiteral("entry %1").arg(i), LogSeverity::info);
    await(log.waitForPendingWrites());

    const QList<LogEntry> recent = log.recentEntries();
    QCOMPARE(recent.size(), 100);
    // Of 102 entries, memory keeps the latest 100. The start entry and "entry 0" are the two that
    // fall out, so "entry 1" is now the oldest.
    QCOMPARE(recent.first().message, QStringLiteral("entry 1"));
    QCOMPARE(recent.last().message, QStringLiteral("entry 100"));
    const QByteArray file = readAll(log.currentLogFilePath());
    QVERIFY(file.contains("MESSAGE: Application started\n"));
    QVERIFY(file.contains("MESSAGE: entry 0\n"));
    // The start entry plus 101 logged ones: the limit in memory has no effect on the file.
    QCOMPARE(file.count("MESSAGE: "), 102);
}

void ErrorLogServiceTest::everyLevelInUseReachesTheFileButDebugDoesNot() {
    TemporaryAppData appData;
    FakeClock clock;
    ErrorLogService log;
    await(log.open());
    StdoutCapture console;
    for (LogSeverity level :
         {LogSeverity::debug, LogSeverity::info, LogSeverity::warning, LogSeverity::error, LogSeverity::fatal}) {
        await(log.log(logSeverityName(level), level));
        // Each level goes through both the queued and the immediate path, because the filter for
        // debug has to hold on both.
        await(log.log(logSeverityName(level) + QStringLiteral(" now"), level, LogOptions().writtenImmediately()));
    }
    await(log.waitForPendingWrites());
    const QByteArray file = readAll(log.currentLogFilePath());
    for (const char *name : {"info", "warning", "error", "fatal"}) {
        // The newline matters: without it, "MESSAGE: info" would also match the "info now" entry
        // and hide a missing queued write.
        QVERIFY2(file.contains(QByteArray("MESSAGE: ") + name + "\n"), name);
        QVERIFY2(file.contains(QByteArray("MESSAGE: ") + name + " now\n"), name);
    }
    // This prefix covers both "debug" and "debug now".
    QVERIFY(!file.contains("MESSAGE: debug"));
    // One start entry plus two for each of the five levels. Debug entries are therefore kept in
    // memory although they do not reach the file.
    QCOMPARE(log.recentEntries().size(), 11);
    // Only errors and fatal entries go to the console.
    const QString printed = console.text();
    QVERIFY(printed.contains(QStringLiteral("[LogSeverity.error]")));
    QVERIFY(!printed.contains(QStringLiteral("[LogSeverity.warning]")));
}

void ErrorLogServiceTest::rotationAtStart_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("rotated");
    // The limit is 5 * 1024 * 1024 = 5242880 bytes, and rotation needs a size strictly above it.
    QTest::newRow("exactly 5 MiB stays") << qint64(5242880) << false;
    QTest::newRow("5 MiB + 1 byte rotates") << qint64(5242881) << true;
}

void ErrorLogServiceTest::rotationAtStart() {
    QFETCH(qint64, size);
    QFETCH(bool, rotated);
    TemporaryAppData appData;
    FakeClock clock;
    QVERIFY(QDir().mkpath(appData.logFolder()));
    writeFile(dailyFile(appData), QByteArray(size, 'x'));
    ErrorLogService log;
    await(log.open());
    await(log.waitForPendingWrites());

    // The rotated file is named after the clock's time down to the millisecond, with dashes in
    // place of colons and the decimal point.
    const QString rotatedName = QStringLiteral("kivora_log_2026-01-05T09-00-00-000.log");
    QCOMPARE(QFile::exists(appData.logFolder() + u'/' + rotatedName), rotated);
    const QByteArray daily = readAll(dailyFile(appData));
    // After a rotation the daily file is new and starts with a header. Otherwise it still starts
    // with the filler bytes.
    QCOMPARE(daily.startsWith("# Kivora Error Log"), rotated);
    if (rotated)
        QCOMPARE(QFileInfo(appData.logFolder() + u'/' + rotatedName).size(), size);
}

void ErrorLogServiceTest::fiftiethQueuedWriteRotatesAndKeepsTenNewestFiles() {
    TemporaryAppData appData;
    FakeClock clock;
    QVERIFY(QDir().mkpath(appData.logFolder()));
    const QDateTime longAgo(QDate(2025, 12, 1), QTime(8, 0));
    for (int day = 1; day <= 12; ++day) {
        const QString path = appData.logFolder() + u'/' + LogFileStore::dailyFileName(QDate(2025, 12, day));
        writeFile(path, "old\n");
        // The file for day 1 is dated 2 December, day 2 is dated 3 December, and so on. Names and
        // modification times thus give the same order of age.
        setModified(path, longAgo.addDays(day));
    }
    // Older than every log file but one, and without the .log suffix. It must survive the cleanup,
    // which shows that other files in the folder are not touched.
    writeFile(appData.logFolder() + QStringLiteral("/notes.txt"), "kept\n");
    setModified(appData.logFolder() + QStringLiteral("/notes.txt"), longAgo);
    // Exactly at the limit, so opening does not rotate it. The first entry appended takes it over
    // the limit, yet it has to wait until the size is checked again.
    writeFile(dailyFile(appData), QByteArray(5242880, 'x'));

    ErrorLogService log;
    await(log.open()); // "Application started" is the first queued write
    // These are queued writes 2 to 49. One more is needed to trigger the size check, so the loop
    // must stop before 50.
    for (int i = 2; i < 50; ++i)
        log.log(QStringLiteral("entry %1").arg(i), LogSeverity::info);
    await(log.waitForPendingWrites());
    // Opening already dropped the three oldest days: ten files are left before the rotation.
    QCOMPARE(logFileNames(appData.logFolder()).size(), 10);
    QVERIFY(!QFile::exists(appData.logFolder() + u'/' + LogFileStore::dailyFileName(QDate(2025, 12, 3))));

    // Moves the time to 09:05, so that the rotated file name and the new header can be traced to
    // the fiftieth write and not to the opening.
    clock.advance(std::chrono::minutes(5));
    // The folder is checked right after this, so the awaited result has to cover the rotation and
    // the cleanup as well as the write.
    await(log.log(QStringLiteral("entry 50"), LogSeverity::info));

    QStringList expected;
    // Rotation makes eleven log files out of ten, so the oldest, 4 December, goes. What remains is
    // eight old days, the new daily file and the rotated one.
    for (int day = 5; day <= 12; ++day)
        expected << LogFileStore::dailyFileName(QDate(2025, 12, day));
    expected << LogFileStore::dailyFileName(QDate(2026, 1, 5))
             << QStringLiteral("kivora_log_2026-01-05T09-05-00-000.log");
    expected.sort();
    QCOMPARE(logFileNames(appData.logFolder()), expected);
    QVERIFY(QFile::exists(appData.logFolder() + QStringLiteral("/notes.txt")));
    QVERIFY(readAll(dailyFile(appData)).startsWith("# Kivora Error Log - Created: 2026-01-05T09:05:00.000\n"));

    // Writing has to continue in the new daily file and not in the one that was renamed.
    await(log.log(QStringLiteral("after rotation"), LogSeverity::info));
    QVERIFY(readAll(dailyFile(appData)).contains("MESSAGE: after rotation\n"));
}

void ErrorLogServiceTest::formatBytes_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << QStringLiteral("0 B");
    QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023 B");
    QTest::newRow("1024") << qint64(1024) << QStringLiteral("1.0 KB");
    // The unit is chosen before rounding: 1048575 is below 1 MiB and stays in KB, although
    // 1023.999 rounds up to 1024.0. KB has one decimal, MB has two.
    QTest::newRow("1048575") << qint64(1048575) << QStringLiteral("1024.0 KB");
    QTest::newRow("1048576") << qint64(1048576) << QStringLiteral("1.00 MB");
    QTest::newRow("5 MiB + 1") << qint64(5242881) << QStringLiteral("5.00 MB");
}

void ErrorLogServiceTest::formatBytes() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(ErrorLogService::formatBytes(bytes), text);
}

void ErrorLogServiceTest::logFilesAreListedNewestFirstWithTheirTotalSize() {
    TemporaryAppData appData;
    FakeClock clock;
    ErrorLogService log;
    // Before opening, an empty list and a size of zero are expected rather than an error.
    QCOMPARE(log.getLogFiles().size(), 0);
    QCOMPARE(log.getTotalLogSize(), QStringLiteral("0 B"));
    await(log.open());
    await(log.waitForPendingWrites());
    const QString older = appData.logFolder() + QStringLiteral("/kivora_log_2025-12-31.log");
    writeFile(older, QByteArray(1000, 'x'));
    setModified(older, QDateTime(QDate(2025, 12, 31), QTime(23, 0)));
    // The upper-case suffix does not count as a log file. Its 5000 bytes must be missing from both
    // the list and the total.
    writeFile(appData.logFolder() + QStringLiteral("/other.LOG"), QByteArray(5000, 'x'));

    const QFileInfoList files = log.getLogFiles();
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.at(0).filePath(), dailyFile(appData));
    QCOMPARE(files.at(1).filePath(), older);
    QCOMPARE(log.getTotalLogSize(), ErrorLogService::formatBytes(QFileInfo(dailyFile(appData)).size() + 1000));
}

void ErrorLogServiceTest::deviceInfo_data() {
    QTest::addColumn<int>("store"); // 0 nothing stored, 1 stored values, 2 unreadable
    QTest::addColumn<QString>("accountLines");
    QTest::newRow("nothing stored") << 0 << QStringLiteral("  SIP Extension: N/A\n  Domain: N/A\n");
    QTest::newRow("stored") << 1 << QStringLiteral("  SIP Extension: 1001\n  Domain: acme\n");
    QTest::newRow("unreadable store") << 2 << QString();
}

void ErrorLogServiceTest::deviceInfo() {
    QFETCH(int, store);
    QFETCH(QString, accountLines);
    TemporaryAppData appData;
    FakeClock clock;
    ErrorLogService log;
    // A reader may return a value, return nothing or throw. Any key other than sipExtension gets
    // "acme", which is expected on the Domain line.
    log.setPreferenceReader([store](const QString &key) -> std::optional<QString> {
        if (store == 2)
            throw std::runtime_error("store locked");
        if (store == 0)
            return std::nullopt;
        return key == QStringLiteral("sipExtension") ? QStringLiteral("1001") : QStringLiteral("acme");
    });
    await(log.open());
    // Version, locale and processor count are taken from the running machine, so the test does not
    // depend on one host. With an unreadable store both account lines disappear but the rest
    // stays.
    const QString expected = QStringLiteral("  OS: linux\n  OS Version: ") + QSysInfo::prettyProductName() +
                             QStringLiteral("\n  Runtime Version: Qt ") + QLatin1String(qVersion()) +
                             QStringLiteral("\n  Locale: ") + QLocale::system().name() +
                             QStringLiteral("\n  Processors: ") + QString::number(QThread::idealThreadCount()) +
                             QStringLiteral("\n  Mode: RELEASE\n") + accountLines;
    QCOMPARE(log.deviceInfo(), expected);
    await(log.log(QStringLiteral("m"), LogSeverity::info, LogOptions().withDeviceInfo()));
    // The device text already ends with a newline and the section adds another, so a blank line
    // stands before the closing frame here.
    QVERIFY(log.recentEntries().last().toFormattedString().contains(QStringLiteral("\nDEVICE INFO:\n") + expected +
                                                                    QStringLiteral("\n") + QString(80, u'=')));
}

void ErrorLogServiceTest::unusableFolderKeepsEntriesInMemory() {
    TemporaryAppData appData;
    FakeClock clock;
    QVERIFY(QDir().mkpath(appData.supportFolder()));
    // A plain file occupies the path of the log folder, so the folder cannot be created and
    // opening fails.
    writeFile(appData.logFolder(), "a file where the folder should be");
    ErrorLogService log;
    StdoutCapture console;
    await(log.open());
    // Even an immediate write must be accepted when there is no usable file: the entry is kept in
    // memory.
    await(log.log(QStringLiteral("still recorded"), LogSeverity::error, LogOptions().writtenImmediately()));
    console.restore();

    QVERIFY(!log.isInitialized());
    QVERIFY(console.text().contains(QStringLiteral("[ERROR] ErrorLogService: Failed to initialize: ")));
    QCOMPARE(log.recentEntries().last().message, QStringLiteral("still recorded"));
    QCOMPARE(log.getLogFiles().size(), 0);

    // A later attempt with the obstacle gone succeeds.
    QVERIFY(QFile::remove(appData.logFolder()));
    // A failed open() must not leave the service in a state that blocks a second attempt on the
    // same object.
    await(log.open());
    QVERIFY(log.isInitialized());
}

void ErrorLogServiceTest::failingWritesArePrintedNotThrown() {
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full");
    TemporaryAppData appData;
    FakeClock clock;
    QVERIFY(QDir().mkpath(appData.logFolder()));
    // Opening /dev/full succeeds but writing to it fails for lack of space. Linking the daily file
    // to it makes the writes fail while the folder itself remains usable.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), dailyFile(appData)));
    ErrorLogService log;
    StdoutCapture console;
    await(log.open());
    await(log.log(QStringLiteral("queued"), LogSeverity::info));
    // Queued and immediate writes report failures with different messages, so both paths are
    // exercised and checked separately below.
    await(log.log(QStringLiteral("immediate"), LogSeverity::info, LogOptions().writtenImmediately()));
    console.restore();

    const QString printed = console.text();
    QVERIFY(printed.contains(QStringLiteral("[ERROR] ErrorLogService: Failed to write to file: ")));
    QVERIFY(printed.contains(QStringLiteral("[ERROR] ErrorLogService: Immediate write failed: ")));
    QCOMPARE(log.recentEntries().last().message, QStringLiteral("immediate"));
}

// Provides a main() with a QCoreApplication and no GUI. The moc file has to be included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(ErrorLogServiceTest)
#include "test_error_log_service.moc"

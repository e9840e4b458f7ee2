/*
 * Checks the pieces that make up a crash report: the text written into a fixed buffer, the
 * conversion of epoch seconds to a calendar date, the folder and dump file names, and the choice
 * of exception codes worth reporting early. The tests are independent and pass all input in
 * directly, so no crash takes place. Expected text is compared byte for byte, including the CRLF
 * that ends each line.
 */
#include "host/common/crash_folder.h"
#include "host/common/crash_report.h"

#include <QtTest>

#include <string>

namespace kivora::host {

class CrashReportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesTheFourteenLines() {
        CrashReportFields fields;
        fields.time = {2026, 3, 14, 9, 30, 5};
        fields.reason = crash_reason::kSignal;
        fields.processId = 4312;
        fields.threadId = 4313;
        // Small numbers are padded: the code 0xb must appear as eight upper-case hex digits,
        // 0x0000000B, and the address as sixteen.
        fields.exceptionCode = 0xb;
        fields.exceptionAddress = 0x7f00deadbeefULL;
        fields.dumpPath = "/home/u/kivora_native_crash_20260314_093005_4312.dmp";
        // In the order of the output lines: last operation, endpoint result, MCI error, operation
        // count. The result is printed in hex, the other three in decimal.
        fields.breadcrumbs = {6, 0x80070490u, 0, 17};
        char buffer[kCrashReportCapacity];
        const size_t length = formatCrashReport(fields, buffer);
        QCOMPARE(std::string(buffer, length),
                 std::string("timestamp=2026-03-14T09:30:05\r\n"
                             "reason=signal\r\n"
                             "processId=4312\r\n"
                             "threadId=4313\r\n"
                             "exceptionCode=0x0000000B\r\n"
                             "exceptionAddress=0x00007F00DEADBEEF\r\n"
                             "dumpPath=/home/u/kivora_native_crash_20260314_093005_4312.dmp\r\n"
                             "appVersion=2.0.6+0\r\n"
                             "buildConfig=Release\r\n"
                             "architecture=x64\r\n"
                             "lastAudioOp=6\r\n"
                             "lastSetEndpointHr=0x80070490\r\n"
                             "lastMciError=0\r\n"
                             "audioOpCount=17\r\n"));
    }

    void aCrashBeforeAnyAudioCallShowsZeros() {
        char buffer[kCrashReportCapacity];
        CrashReportFields fields;
        fields.reason = crash_reason::kSigabrt;
        // formatCrashReport fills the buffer while the arguments are evaluated, before the string
        // copies from it.
        const std::string text(buffer, formatCrashReport(fields, buffer));
        // The leading line break ties the match to the start of a line.
        QVERIFY(text.find("\r\nexceptionCode=0x00000000\r\nexceptionAddress=0x0000000000000000\r\n") !=
                std::string::npos);
        QVERIFY(
            text.ends_with("lastAudioOp=0\r\nlastSetEndpointHr=0x00000000\r\nlastMciError=0\r\naudioOpCount=0\r\n"));
    }

    void textBeyondTheLimitIsNotWritten_data() {
        QTest::addColumn<int>("pathLength");
        QTest::addColumn<bool>("fits");
        // The other lines take 341 bytes with these fields; one byte stays for the terminator.
        QTest::newRow("fills the buffer") << 2048 - 1 - 341 << true;
        QTest::newRow("one byte over") << 2048 - 341 << false;
    }

    void textBeyondTheLimitIsNotWritten() {
        QFETCH(int, pathLength);
        QFETCH(bool, fits);
        const std::string path(size_t(pathLength), 'p');
        CrashReportFields fields;
        fields.reason = crash_reason::kUnhandledException;
        fields.processId = 1234567890;
        fields.threadId = 1234567891;
        // The extreme values give the longest possible numbers, on which the 341 depends. The
        // minimum is written as a subtraction because 2147483648 does not fit in an int.
        fields.breadcrumbs = {-2147483647 - 1, 0xFFFFFFFFu, -2147483647 - 1, 2147483647};
        fields.dumpPath = path.c_str();
        char buffer[kCrashReportCapacity];
        const size_t length = formatCrashReport(fields, buffer);
        // A report that does not fit yields length 0 rather than a shortened text.
        QCOMPARE(length, fits ? size_t(2047) : size_t(0));
    }

    void calendarFromEpochSeconds_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QDateTime>("expected");
        // The epoch, the first and last second of the leap day in 2000, an ordinary time, the last
        // second of 2099, and one second before the epoch. For -1, plain division by 86400 gives
        // day 0, so the conversion has to round down to day -1 and second 86399.
        for (const qint64 s :
             {qint64(0), qint64(951782400), qint64(951868799), qint64(1773480605), qint64(4102444799), qint64(-1)})
            QTest::addRow("%lld", s) << s << QDateTime::fromSecsSinceEpoch(s, Qt::UTC);
    }

    void calendarFromEpochSeconds() {
        QFETCH(qint64, seconds);
        QFETCH(QDateTime, expected);
        const CrashTime t = crashTimeFromEpochSeconds(seconds);
        QCOMPARE(QDateTime(QDate(int(t.year), int(t.month), int(t.day)),
                           QTime(int(t.hour), int(t.minute), int(t.second)), Qt::UTC),
                 expected);
    }

    void namesTheFoldersAndTheDump() {
        char buffer[260];
        FixedText<char> path(buffer, sizeof buffer);
        path.append("/home/u/.local/share");
        // The folder function adds the separator in front of its text but none after it, so the
        // one before the file name is added here.
        crash_folder::appendPrimaryCrashFolder(path, '/').appendChar('/');
        crash_folder::appendDumpFileName(path, {2026, 3, 14, 9, 30, 5}, 4312);
        QVERIFY(path.ok());
        QCOMPARE(std::string(path.data()), std::string("/home/u/.local/share/com.mordavin/kivora/ZambrelKivora/crashes/"
                                                       "kivora_native_crash_20260314_093005_4312.dmp"));

        char16_t wide[16];
        // The size counts characters, not bytes; sizeof wide would be twice as large. Fifteen
        // characters fit beside the terminator, which is where the expected text stops.
        FixedText<char16_t> cut(wide, 16);
        crash_folder::appendSecondaryCrashFolder(cut.append("C:"), u'\\');
        QVERIFY(!cut.ok()); // cut at the buffer's end, still terminated
        QCOMPARE(std::u16string(cut.data()), std::u16string(u"C:\\ZambrelKivor"));
    }

    void onlyRealFaultsTakeTheFirstChanceReport_data() {
        QTest::addColumn<uint>("code");
        QTest::addColumn<bool>("reported");
        QTest::newRow("access violation") << 0xC0000005u << true;
        QTest::newRow("stack overflow") << 0xC00000FDu << true;
        // This code has both top severity bits set, just like an access violation, so severity
        // alone cannot tell them apart. Such exceptions are often caught in normal operation and
        // must not produce a report.
        QTest::newRow("thrown C++ exception") << 0xE06D7363u << false;
        QTest::newRow("breakpoint") << 0x80000003u << false;
        QTest::newRow("debug print") << 0x40010006u << false;
        QTest::newRow("no code") << 0u << false;
    }

    void onlyRealFaultsTakeTheFirstChanceReport() {
        QFETCH(uint, code);
        QFETCH(bool, reported);
        QCOMPARE(qualifiesForFirstChanceReport(code), reported);
    }
};

} // namespace kivora::host

QTEST_GUILESS_MAIN(kivora::host::CrashReportTest)
#include "test_crash_report.moc"

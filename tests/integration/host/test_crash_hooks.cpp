/*
 * Starts the crash child as a separate process, once per mode, lets a signal end it, and checks
 * what it left on disk: one text report and one dump in the crash folder, and a dump of the same
 * name in a second folder. The environment handed to the child decides where those folders lie.
 * Each data row pairs a mode with the signal, reason, code and breadcrumbs expected, and the
 * timestamp read from the report is then used to check the dump's name. The last test lets the
 * child catch its exception and end normally, and expects no files.
 */
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Key and value of each report line, in order; fails the test on a line not ended by CR LF.
QList<QPair<QString, QString>> reportLines(const QByteArray &text) {
    QList<QPair<QString, QString>> lines;
    for (const QByteArray &line : text.split('\n')) {
        // The piece after the final LF is empty, so a correctly ended text would otherwise fail
        // the CR check below.
        if (line.isEmpty())
            continue;
        // An empty list stands for the failure: the caller's comparison of the keys then fails.
        if (!line.endsWith('\r'))
            return {};
        const QString entry = QString::fromUtf8(line.chopped(1));
        // Only the first '=' separates: a=b=c gives the key a and the value b=c.
        lines.append({entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1)});
    }
    return lines;
}

// A folder that does not exist gives an empty list, so callers need not test for it first.
QStringList dumpsIn(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral("*.dmp")}, QDir::Files, QDir::Name);
}

} // namespace

class CrashHooksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aFaultLeavesOneReportAndDump_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("exceptionCode");
        QTest::addColumn<QStringList>("breadcrumbs");
        QTest::addColumn<bool>("withDataHome");
        // Values of the report's last four keys, in the order lastAudioOp, lastSetEndpointHr,
        // lastMciError, audioOpCount.
        const QStringList none{"0", "0x00000000", "0", "0"};
        // The expected code is the signal's number in hexadecimal, 11 being 0x0000000B; the abort
        // row expects zero instead.
        QTest::newRow("segfault") << "segv" << SIGSEGV << "signal"
                                  << "0x0000000B" << none << true;
        QTest::newRow("abort after audio calls") << "audio-abort" << SIGABRT << "sigabrt"
                                                 << "0x00000000" << QStringList{"6", "0x00000016", "0", "2"} << true;
        // A caught C++ exception must not use up the report the later fault needs.
        QTest::newRow("caught exception, then segfault") << "caught-then-segv" << SIGSEGV << "signal"
                                                         << "0x0000000B" << none << true;
        QTest::newRow("two threads fault together") << "two-threads" << SIGSEGV << "signal"
                                                    << "0x0000000B" << none << true;
        QTest::newRow("no data home: temporary folder") << "segv" << SIGSEGV << "signal"
                                                        << "0x0000000B" << none << false;
    }

    void aFaultLeavesOneReportAndDump() {
        QFETCH(QString, mode);
        QFETCH(int, signal);
        QFETCH(QString, reason);
        QFETCH(QString, exceptionCode);
        QFETCH(QStringList, breadcrumbs);
        QFETCH(bool, withDataHome);

        QTemporaryDir home, temporary;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("TMPDIR"), temporary.path());
        QString crashFolder;
        if (withDataHome) {
            environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
            crashFolder = home.filePath(QStringLiteral("data/com.mordavin/kivora/ZambrelKivora/crashes"));
        } else {
            // A regular file stands where a parent folder is needed, so file/data cannot be
            // created and the child has to fall back to TMPDIR.
            QVERIFY(QFile(home.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly));
            environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("file/data")));
            crashFolder = temporary.filePath(QStringLiteral("ZambrelKivora_crashes"));
        }
        const QString secondFolder = temporary.filePath(QStringLiteral("kivora_crashes"));

        QProcess child;
        child.setProcessEnvironment(environment);
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        child.start(QStringLiteral(CRASH_CHILD), {mode});
        QVERIFY(child.waitForStarted());
        // Read while the child is still held as running, because QProcess returns 0 once it has
        // finished.
        const qint64 processId = child.processId();
        QVERIFY(child.waitForFinished(20000));
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), signal); // ended by the signal's default action

        const QStringList dumps = dumpsIn(crashFolder);
        QCOMPARE(dumps.size(), 1);
        QCOMPARE(dumpsIn(secondFolder), dumps);
        const QString dumpPath = QDir(crashFolder).filePath(dumps.first());

        QFile reportFile(QDir(crashFolder).filePath(QStringLiteral("last_native_crash.txt")));
        QVERIFY(reportFile.open(QIODevice::ReadOnly));
        const QByteArray report = reportFile.readAll();
        QVERIFY(report.size() < 2048);
        const auto lines = reportLines(report);
        QStringList keys, values;
        for (const auto &[key, value] : lines)
            keys << key, values << value;
        // Comes before any indexing: a failed comparison leaves the test, so from here on there
        // are exactly 14 values.
        QCOMPARE(keys, (QStringList{"timestamp", "reason", "processId", "threadId", "exceptionCode", "exceptionAddress",
                                    "dumpPath", "appVersion", "buildConfig", "architecture", "lastAudioOp",
                                    "lastSetEndpointHr", "lastMciError", "audioOpCount"}));
        const QDateTime stamp = QDateTime::fromString(values[0], Qt::ISODate);
        // The stamp has whole seconds, so the lower bound is cut to one too: a start at 10.8 s
        // gives 9.8, cut to 9.0, and a stamp of 10 passes.
        QVERIFY2(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after, qPrintable(values[0]));
        QCOMPARE(values[1], reason);
        QCOMPARE(values[2].toLongLong(), processId);
        QVERIFY(values[3].toLongLong() > 0);
        QCOMPARE(values[4], exceptionCode);
        QVERIFY(QRegularExpression(QStringLiteral("^0x[0-9A-F]{16}$")).match(values[5]).hasMatch());
        // Both sides must agree: a segfault needs a nonzero address, an abort an address of zero.
        QCOMPARE(values[5] == QLatin1String("0x0000000000000000"), exceptionCode == QLatin1String("0x00000000"));
        QCOMPARE(values[6], dumpPath);
        QCOMPARE(values.mid(7, 3), (QStringList{"2.0.6+0", "Release", "x64"}));
        QCOMPARE(values.mid(10), breadcrumbs);
        // Built from the report's own stamp, which ties the two files together: 14:07:09 in
        // process 4321 ends the name in _140709_4321.dmp.
        const QString name = QStringLiteral("kivora_native_crash_%1_%2.dmp")
                                 .arg(stamp.toString(QStringLiteral("yyyyMMdd_HHmmss")))
                                 .arg(processId);
        QCOMPARE(dumps.first(), name);

        QFile dump(dumpPath);
        QVERIFY(dump.open(QIODevice::ReadOnly));
        const QByteArray text = dump.readAll();
        const QByteArray signalLine = signal == SIGSEGV ? "signal=11 SIGSEGV\n" : "signal=6 SIGABRT\n";
        // The last part needs a line ending in the child's program name, so an empty memory map
        // under its heading is not enough.
        for (const QByteArray &part :
             {signalLine, QByteArray("\nregisters:\nr8=0x"), QByteArray("\nrip=0x"), QByteArray("\nbacktrace:\n"),
              QByteArray("\nmemory map:\n"), QByteArray("host_crash_child\n")})
            QVERIFY2(text.contains(part), part.constData());
    }

    void aCaughtExceptionAloneWritesNothing() {
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        environment.insert(QStringLiteral("TMPDIR"), home.path());
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(CRASH_CHILD), {QStringLiteral("caught")});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // Shows that the child got as far as its handler; without this, a child that ended early
        // would also leave no files.
        QCOMPARE(child.readAllStandardOutput(), QByteArray("caught\n"));
        QVERIFY(QDir(home.filePath(QStringLiteral("com.mordavin/kivora/ZambrelKivora/crashes")))
                    .entryList(QDir::Files)
                    .isEmpty());
    }
};

QTEST_GUILESS_MAIN(CrashHooksTest)
#include "test_crash_hooks.moc"

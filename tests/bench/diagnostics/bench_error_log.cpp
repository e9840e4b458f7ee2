/*
 * Times 10,000 log calls one by one on the test's own thread and fails when the median reaches 50
 * us. Opening the log and draining it are coroutines, awaited by running the event loop; the file
 * is read back only after the drain.
 */
#include "core/app/app_paths.h"
#include "services/error_log_service.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <vector>

namespace {

// Takes the flag by reference because a coroutine sets it while events run. A timeout returns
// silently, so callers check the outcome themselves.
void runUntil(const bool &done) {
    QDeadlineTimer deadline(60000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

// What logging costs the UI thread: the call itself, while the writer thread does the disk work.
class ErrorLogBench : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void uiThreadCostPerEntry() {
        QTemporaryDir home;
        AppPaths::applyApplicationIdentity();
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        ErrorLogService log;
        bool opened = false;
        // Captures nothing: the closure dies at the end of this statement, while reference
        // parameters stay usable in the suspended coroutine.
        [](ErrorLogService &service, bool &done) -> QCoro::Task<void> {
            co_await service.open();
            done = true;
        }(log, opened);
        runUntil(opened);
        QVERIFY(log.isInitialized());

        constexpr int entries = 10000;
        std::vector<qint64> costs;
        costs.reserve(entries);
        QElapsedTimer timer;
        for (int i = 0; i < entries; ++i) {
            // Restarted for each entry, which keeps the push_back out of the figures.
            timer.start();
            log.logAction(QStringLiteral("Dial pad key pressed"), {{"key", i % 10}, {"screen", "dial"}});
            costs.push_back(timer.nsecsElapsed());
        }
        bool written = false;
        [](ErrorLogService &service, bool &done) -> QCoro::Task<void> {
            co_await service.waitForPendingWrites();
            done = true;
        }(log, written);
        runUntil(written);
        QVERIFY(written);

        std::sort(costs.begin(), costs.end());
        const double medianMicros = static_cast<double>(costs[entries / 2]) / 1000.0;
        // Index 9500 of the 10,000 sorted costs.
        const double p95Micros = static_cast<double>(costs[entries * 95 / 100]) / 1000.0;
        qInfo("log entry, UI thread: median %.2f us, p95 %.2f us over %d entries", medianMicros, p95Micros, entries);
        QVERIFY2(medianMicros < 50.0, qPrintable(QString::number(medianMicros)));

        QFile file(log.currentLogFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // An exact count, so a lost or doubled entry fails.
        QCOMPARE(file.readAll().count("MESSAGE: [ACTION] Dial pad key pressed\n"), entries);
    }
};

QTEST_GUILESS_MAIN(ErrorLogBench)
#include "bench_error_log.moc"

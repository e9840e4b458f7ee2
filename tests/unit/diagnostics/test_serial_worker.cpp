#include "services/diagnostics/serial_worker.h"

#include <QCoroTask>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// A caller of the worker: its file work, one job after another, and what it does after each (on the
// test's thread, as it should).
QCoro::Task<void> serialWorkerCaller(SerialWorker &worker, QString name, int jobs, QStringList &events) {
    for (int i = 1; i <= jobs; ++i) {
        const QString job = name + QString::number(i);
        auto step = worker.run([&events, job] { events << job; });
        co_await step;
        events << name + QStringLiteral(" after ") + job +
                      (QThread::currentThread() == QCoreApplication::instance()->thread()
                           ? QString()
                           : QStringLiteral(" elsewhere"));
    }
}

} // namespace

class SerialWorkerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The worker's owner goes (the application ends) while two callers wait on their file work, one of
    // which has more to post: every job runs, in order, and every caller goes on to its end before the
    // worker is gone, with no turn of the event loop in between.
    void callersStillWaitingWhenTheWorkerEndsGoOnToTheirEnd() {
        QStringList events;
        auto worker = std::make_unique<SerialWorker>();
        QCoro::Task<void> first = serialWorkerCaller(*worker, QStringLiteral("a"), 2, events);
        QCoro::Task<void> second = serialWorkerCaller(*worker, QStringLiteral("b"), 1, events);
        worker.reset();
        QVERIFY(first.isReady());
        QVERIFY(second.isReady());
        QCOMPARE(events,
                 (QStringList{QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("a after a1"),
                              QStringLiteral("b after b1"), QStringLiteral("a2"), QStringLiteral("a after a2")}));
    }

    // While it runs, callers go on on the owner's thread once their jobs are done.
    void callersGoOnOnTheOwnersThreadOnceTheirJobsAreDone() {
        QStringList events;
        SerialWorker worker;
        QCoro::Task<void> caller = serialWorkerCaller(worker, QStringLiteral("a"), 2, events);
        QTRY_VERIFY(caller.isReady());
        QCOMPARE(events, (QStringList{QStringLiteral("a1"), QStringLiteral("a after a1"), QStringLiteral("a2"),
                                      QStringLiteral("a after a2")}));
    }
};

QTEST_GUILESS_MAIN(SerialWorkerTest)
#include "test_serial_worker.moc"

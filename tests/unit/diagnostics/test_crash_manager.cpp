/*
 * Tests how application errors are filtered, logged and followed by an emergency clean-up. Errors
 * are made by really throwing where the type matters, then passed to CrashManager directly or
 * through ErrorHooks; the effects are read back from the log entries, the log file, the captured
 * console and the calls recorded by a fake telephony object. A fake clock supplies the time, so
 * timestamps and time windows can be checked exactly. One test starts this same program again as a
 * child that is meant to crash, which is why main is written out and first checks an environment
 * variable.
 */
#include "diagnostics_test_support.h"
#include "services/crash_manager.h"
#include "services/error_log_service.h"
#include "support/fake_clock.h"

#include <QtTest>

#include <any>
#include <functional>
#include <variant>

using namespace std::chrono_literals;

namespace {

// Stands in for the telephony facade, which another part of the application provides.
class FakeTelephony : public TelephonyEmergencyControl {
public:
    // These settings decide how the pretend call behaves and have to be set before the clean-up
    // starts.
    bool activeCall = false;
    bool failEndCall = false;
    std::chrono::milliseconds endCallTakes{0};
    // Records the requests in the order they arrive, which is how tests check the sequence of the
    // clean-up.
    QStringList calls;

    bool hasActiveCall() override { return activeCall; }
    // The request is recorded before any waiting or failing, so a test can see that ending was
    // asked for even when it hangs or throws.
    QCoro::Task<void> endCall() override {
        calls << QStringLiteral("endCall");
        // With no delay set the wait is skipped, so the task completes without anyone having to
        // advance the clock.
        if (endCallTakes.count() > 0)
            co_await timers::delay(endCallTakes);
        // The exception is kept in the task and thrown again where the task is awaited, which is
        // inside the clean-up.
        if (failEndCall)
            throw std::runtime_error("call already gone");
    }
    QCoro::Task<void> unregister() override {
        calls << QStringLiteral("unregister");
        // There is nothing to wait for, but without this the function would not be a coroutine and
        // could not return a finished task this way.
        co_return;
    }
    QCoro::Task<void> reset() override {
        calls << QStringLiteral("reset");
        co_return;
    }
};

// Runs the thrower and captures what it throws. The capture has to happen inside the catch block,
// because there is a current exception only while it is being handled. If nothing is thrown, an
// empty CaughtError comes back.
CaughtError thrown(const std::function<void()> &thrower) {
    try {
        thrower();
    } catch (...) {
        return CaughtError::fromCurrentException();
    }
    return {};
}

// Known kinds are thrown as real C++ exceptions, so the type is taken from the exception itself.
// Other kinds, such as "QtCriticalMsg", become the type name of an error built from text. The text
// is ignored for the kinds that the standard library words itself, such as bad_alloc.
CaughtError errorOfKind(const QString &kind, const QString &text) {
    const std::string message = text.toStdString();
    if (kind == QLatin1String("bad_alloc"))
        return thrown([] { throw std::bad_alloc(); });
    // Asking an empty optional for its value makes the library throw; the cases below provoke
    // their exceptions in the same way.
    if (kind == QLatin1String("bad_optional_access"))
        return thrown([] { (void)std::optional<int>().value(); });
    if (kind == QLatin1String("bad_function_call"))
        return thrown([] { std::function<void()>()(); });
    // The variant holds a double, so asking it for an int throws.
    if (kind == QLatin1String("bad_variant_access"))
        return thrown([] { (void)std::get<int>(std::variant<int, double>(1.0)); });
    if (kind == QLatin1String("bad_any_cast"))
        return thrown([] { (void)std::any_cast<int>(std::any()); });
    if (kind == QLatin1String("invalid_argument"))
        return thrown([&] { throw std::invalid_argument(message); });
    if (kind == QLatin1String("logic_error"))
        return thrown([&] { throw std::logic_error(message); });
    if (kind == QLatin1String("runtime_error"))
        return thrown([&] { throw std::runtime_error(message); });
    return CaughtError::fromText(kind, text);
}

QStringList messages(const ErrorLogService &log) {
    QStringList out;
    for (const LogEntry &entry : log.recentEntries())
        out << entry.message;
    return out;
}

// Gives the first match or null. The pointer refers into the list passed in, so the caller has to
// keep that list alive; passing a temporary would leave it dangling.
const LogEntry *entryWithMessage(const QList<LogEntry> &entries, const QString &message) {
    for (const LogEntry &entry : entries) {
        if (entry.message == message)
            return &entry;
    }
    return nullptr;
}

} // namespace

class CrashManagerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Times are counted from the start of the test, in milliseconds. A value of true in the last
    // column means the error is dealt with, false that it is dropped as a repeat.
    void repeatsWithinTwoSecondsAreDropped_data() {
        QTest::addColumn<QList<int>>("atMs");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<bool>>("handled");
        QTest::newRow("same error at 0, 1.5 s and 2.5 s")
            << QList<int>{0, 1500, 2500} << QStringList{"a", "a", "a"} << QList<bool>{true, false, true};
        // The age is cut down to whole seconds: 1999 ms counts as one second and is dropped, 2000
        // ms counts as two and passes.
        QTest::newRow("window counts whole seconds")
            << QList<int>{0, 1999, 2000} << QStringList{"a", "a", "a"} << QList<bool>{true, false, true};
        // The window is measured from the last error that was handled. At 2100 ms that is the one
        // at 0, so it passes; measured from the dropped one at 1900 ms, only 200 ms would have
        // gone by.
        QTest::newRow("dropped repeats do not extend the window")
            << QList<int>{0, 1000, 1900, 2100} << QStringList{"a", "a", "a", "a"}
            << QList<bool>{true, false, false, true};
        // A different error in between ends the window: "a" at 200 ms is handled although the
        // previous "a" was only 200 ms earlier, because "b" came after it.
        QTest::newRow("two errors alternating every 100 ms")
            << QList<int>{0, 100, 200, 300, 400} << QStringList{"a", "b", "a", "b", "a"}
            << QList<bool>{true, true, true, true, true};
    }

    void repeatsWithinTwoSecondsAreDropped() {
        QFETCH(QList<int>, atMs);
        QFETCH(QStringList, keys);
        QFETCH(QList<bool>, handled);
        // Declared first, so the clock is in place before the service and the manager are built
        // and is destroyed after them.
        FakeClock clock;
        ErrorLogService log;
        CrashManager manager(log);
        int elapsed = 0;
        for (qsizetype i = 0; i < atMs.size(); ++i) {
            // The table holds absolute times but the clock takes steps: 0, 1500, 2500 become steps
            // of 0, 1500 and 1000.
            clock.advance(std::chrono::milliseconds(atMs[i] - elapsed));
            elapsed = atMs[i];
            // Asking also records the error, since no other call tells the manager about it. Each
            // key may therefore be asked about just once per step.
            QCOMPARE(!manager.isDuplicateError(keys[i]), handled[i]);
        }
    }

    void fatalMarkers_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fatal");
        QTest::newRow("stack overflow") << "runtime_error"
                                        << "Stack Overflow" << true;
        // Holds a non-fatal and a fatal marker at once, and the non-fatal one decides. The order
        // of the two checks must stay, or harmless failures would trigger the clean-up.
        QTest::newRow("bad state is tested first") << "runtime_error"
                                                   << "Bad state: Stack Overflow" << false;
        QTest::newRow("websocket drop") << "runtime_error"
                                        << "WebSocket connection closed" << false;
        QTest::newRow("null check") << "runtime_error"
                                    << "Null check operator used on a null value" << true;
        QTest::newRow("plain failure") << "runtime_error"
                                       << "request failed" << false;
        QTest::newRow("non-fatal wins over fatal") << "runtime_error"
                                                   << "audio buffer: out of memory" << false;
        // The text has a fatal marker, so it is the type name that makes this error non-fatal.
        QTest::newRow("sip library error") << "kivora::sip::TransportError"
                                           << "out of memory" << false;
        QTest::newRow("Qt widget message") << "QtCriticalMsg"
                                           << "QWidget::repaint: Recursive repaint detected" << false;
        // This and the next rows are fatal by type alone, whatever their text says.
        QTest::newRow("std::bad_alloc") << "bad_alloc"
                                        << "" << true;
        QTest::newRow("std::bad_optional_access") << "bad_optional_access"
                                                  << "" << true;
        QTest::newRow("std::bad_variant_access") << "bad_variant_access"
                                                 << "" << true;
        QTest::newRow("std::bad_any_cast") << "bad_any_cast"
                                           << "" << true;
        QTest::newRow("std::bad_function_call") << "bad_function_call"
                                                << "" << true;
        // Being a standard exception is not enough to be fatal.
        QTest::newRow("std::invalid_argument") << "invalid_argument"
                                               << "bad port" << false;
    }

    void fatalMarkers() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, fatal);
        ErrorLogService log;
        CrashManager manager(log);
        QCOMPARE(manager.isFatalError(errorOfKind(kind, text)), fatal);
    }

    // The flags column holds the part of the context JSON that depends on the kind of error,
    // without the surrounding braces.
    void platformErrorContextNamesTheKind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("flags");
        QTest::newRow("runtime error") << "runtime_error"
                                       << R"("isException":true)";
        // std::invalid_argument derives from std::logic_error, yet it must get the argument flags
        // and not the state flag, so the more specific type has to be recognised first.
        QTest::newRow("invalid argument") << "invalid_argument"
                                          << R"("isError":true,"isArgumentError":true,"invalidValue":null,"name":null)";
        QTest::newRow("bad variant access") << "bad_variant_access"
                                            << R"("isError":true,"isTypeError":true)";
        QTest::newRow("empty function") << "bad_function_call"
                                        << R"("isError":true,"isNoSuchMethodError":true)";
        QTest::newRow("logic error") << "logic_error"
                                     << R"("isError":true,"isStateError":true)";
        QTest::newRow("out of memory") << "bad_alloc"
                                       << R"("isError":true)";
        // An error that was built from text and not thrown gets no flags.
        QTest::newRow("Qt message") << "QtCriticalMsg"
                                    << "";
    }

    void platformErrorContextNamesTheKind() {
        QFETCH(QString, kind);
        QFETCH(QString, flags);
        FakeClock clock;
        ErrorLogService log;
        const CaughtError error = errorOfKind(kind, QStringLiteral("x"));
        await(log.logPlatformErrorWithTrace(error, QStringLiteral("async")));
        // The newest entry is last. It is copied, because the returned list is gone after this
        // statement.
        const LogEntry entry = log.recentEntries().last();
        QCOMPARE(entry.message, QStringLiteral("[CRASH] Platform/Async Error: async"));
        QCOMPARE(entry.severity, LogSeverity::error);
        // The closing brace is left off on purpose, so that the flags can be added before it. The
        // comparison is on dumped text, which makes the key order part of the check, and the
        // timestamp is predictable because it comes from the fake clock.
        QString expected =
            QStringLiteral(R"({"errorType":"async","errorClass":"%1","timestamp":"2026-01-05T09:00:00.000")")
                .arg(error.type);
        if (!flags.isEmpty())
            expected += u',' + flags;
        QCOMPARE(QString::fromStdString(entry.context->dump()), expected + u'}');
    }

    // Follows one fatal error all the way: hook, console report, log entries, clean-up steps, and
    // then the handling of an immediate repeat.
    void fatalPlatformErrorIsLoggedAndCleansUp() {
        TemporaryAppData appData;
        FakeClock clock;
        FakeTelephony telephony;
        telephony.activeCall = true;
        ErrorLogService log;
        {
            CrashManager manager(log);
            // Set before install, so that an error arriving through the hooks finds the telephony
            // object already there.
            manager.setTelephonyControl(&telephony);
            await(manager.install());
            StdoutCapture console;
            // True tells the caller that a handler took the error.
            QVERIFY(ErrorHooks::reportPlatformError(errorOfKind(QStringLiteral("bad_alloc"), {})));
            // The clean-up is a coroutine, so the event loop is kept turning until it has
            // finished.
            QTRY_VERIFY(!manager.isCleaningUp());
            // Entries reach the file through queued writes; reading the file before they are done
            // could miss some.
            await(log.waitForPendingWrites());
            console.restore();

            QCOMPARE(telephony.calls, (QStringList{"endCall", "unregister", "reset"}));
            const QString printed = console.text();
            QVERIFY(printed.contains(
                QStringLiteral("🔴 CrashManager: Platform Error Detected\n   Error Type: std::bad_alloc\n")));
            // The wake lock step has no line confirming it, unlike the steps around it.
            const QStringList steps{"🧹 CrashManager: Starting emergency cleanup...",
                                    "   Reason: Platform Error: std::bad_alloc",
                                    "   📞 Cleaning up active calls...",
                                    "   ✓ Active call ended",
                                    "   🔌 Cleaning up SIP connections...",
                                    "   ✓ SIP unregistered",
                                    "   🎤 Cleaning up media streams...",
                                    "   ✓ Media streams cleanup initiated",
                                    "   📡 Cleaning up 0 subscriptions...",
                                    "   ✓ Subscriptions cleaned up",
                                    "   ⏱️ Cleaning up 0 timers...",
                                    "   ✓ Timers cleaned up",
                                    "   💡 Cleaning up wake lock...",
                                    "   🔄 Resetting SIP factory...",
                                    "   ✓ SIP factory reset",
                                    "✅ CrashManager: Emergency cleanup completed"};
            // Log blocks of error entries may print in between; the steps keep their order.
            qsizetype at = 0;
            // Each search starts where the last one matched, so a step printed too early is not
            // found. The added line break makes sure the line ends there.
            for (const QString &step : steps) {
                at = printed.indexOf(step + u'\n', at);
                QVERIFY2(at >= 0, qPrintable(step));
            }

            const QByteArray file = readAll(log.currentLogFilePath());
            QVERIFY(file.contains("MESSAGE: [ACTION] CrashManager captured platform error\n"));
            QVERIFY(file.contains("MESSAGE: [CRASH] Platform/Async Error: std::bad_alloc\n"));
            QVERIFY(file.contains("MESSAGE: Emergency cleanup started\n"));
            QVERIFY(file.contains("MESSAGE: Emergency cleanup completed successfully\n"));

            // The same error again at once is a repeat.
            QVERIFY(ErrorHooks::reportPlatformError(errorOfKind(QStringLiteral("bad_alloc"), {})));
            // Still three, so the repeat was accepted by the hook but did not start a second
            // clean-up.
            QCOMPARE(telephony.calls.size(), 3);
        }
        // The manager gave the hooks back.
        QVERIFY(!ErrorHooks::reportPlatformError(CaughtError::fromText("t", "after")));
    }

    // One failing step must not keep the later ones from running, and the absence of a call must
    // not skip the SIP steps.
    void cleanupWithoutCallStillUnregistersAndFailuresAreSkipped_data() {
        QTest::addColumn<bool>("activeCall");
        QTest::addColumn<bool>("failEndCall");
        QTest::addColumn<QString>("callLine");
        QTest::newRow("no call") << false << false << "   ✓ No active calls to clean up";
        QTest::newRow("ending fails") << true << true << "   ❌ Error cleaning up calls: call already gone";
    }

    void cleanupWithoutCallStillUnregistersAndFailuresAreSkipped() {
        QFETCH(bool, activeCall);
        QFETCH(bool, failEndCall);
        QFETCH(QString, callLine);
        FakeClock clock;
        FakeTelephony telephony;
        telephony.activeCall = activeCall;
        telephony.failEndCall = failEndCall;
        ErrorLogService log;
        CrashManager manager(log);
        manager.setTelephonyControl(&telephony);
        StdoutCapture console;
        await(manager.performEmergencyCleanup(QStringLiteral("test")));
        console.restore();
        QVERIFY(console.text().contains(callLine + u'\n'));
        // Only the last two are compared, because the row with a failing call also has "endCall"
        // in front of them.
        QCOMPARE(telephony.calls.mid(telephony.calls.size() - 2), (QStringList{"unregister", "reset"}));
        QVERIFY(console.text().contains(QStringLiteral("✅ CrashManager: Emergency cleanup completed")));
        QVERIFY(!manager.isCleaningUp());
    }

    void secondCleanupWhileOneRunsIsSkipped() {
        FakeClock clock;
        FakeTelephony telephony;
        telephony.activeCall = true;
        // Holds the first clean-up at ending the call until the test moves the clock, which leaves
        // time to ask for a second one.
        telephony.endCallTakes = 500ms;
        ErrorLogService log;
        CrashManager manager(log);
        manager.setTelephonyControl(&telephony);
        StdoutCapture console;
        // The task is not awaited. QCoro coroutines start at once and carry on after the task
        // object is gone, so the first clean-up stays under way.
        manager.performEmergencyCleanup(QStringLiteral("first"));
        QTRY_VERIFY(!telephony.calls.isEmpty());
        QVERIFY(manager.isCleaningUp());
        // This one has to return by itself while the first is still held up, since the clock has
        // not moved yet.
        await(manager.performEmergencyCleanup(QStringLiteral("second")));
        clock.advance(500ms);
        QTRY_VERIFY(!manager.isCleaningUp());
        console.restore();
        QVERIFY(
            console.text().contains(QStringLiteral("⚠️ CrashManager: Cleanup already in progress, skipping...")));
        // One of each shows that the second request did none of the steps.
        QCOMPARE(telephony.calls.count(QStringLiteral("endCall")), 1);
        QCOMPARE(telephony.calls.count(QStringLiteral("reset")), 1);
    }

    // Two sources end up as the same kind of log entry: an exception reported from event dispatch,
    // and a critical message printed through Qt.
    void frameworkErrorsComeFromNotifyAndQtMessages() {
        TemporaryAppData appData;
        FakeClock clock;
        ErrorLogService log;
        CrashManager manager(log);
        await(manager.install());
        StdoutCapture console;
        try {
            throw std::runtime_error("paint failed");
        } catch (...) {
            // Has to be called inside the handler, as it reads the exception that is being
            // handled.
            ErrorHooks::reportFrameworkError(FrameworkErrorReport::fromCurrentException(
                QStringLiteral("Qt event dispatch"), QStringLiteral("while delivering Paint to QLabel")));
        }
        // Goes through Qt's message handling. The message has no category of its own, so Qt files
        // it under "default", which later shows up as the library.
        qCritical("socket notifier broken");
        clock.advance(3s);
        await(log.waitForPendingWrites());
        console.restore();

        // Kept in a local list because the two pointers below refer to its elements.
        const QList<LogEntry> entries = log.recentEntries();
        const LogEntry *fromNotify = nullptr;
        const LogEntry *fromMessage = nullptr;
        for (const LogEntry &entry : entries) {
            if (entry.message != QStringLiteral("[CRASH] UI Framework Error"))
                continue;
            (entry.error->contains(QStringLiteral("paint failed")) ? fromNotify : fromMessage) = &entry;
        }
        QVERIFY(fromNotify && fromMessage);
        QCOMPARE(*fromNotify->error, QStringLiteral("Exception: paint failed\nLibrary: Qt event dispatch\n"
                                                    "Context: while delivering Paint to QLabel\n"));
        QCOMPARE(QString::fromStdString((*fromNotify->context)["errorType"].get<std::string>()),
                 QStringLiteral("std::runtime_error"));
        // Only the beginning is compared, as more text may follow the library line.
        QVERIFY(
            fromMessage->error->startsWith(QStringLiteral("Exception: socket notifier broken\nLibrary: default\n")));
        QVERIFY(fromNotify->stackTrace.has_value());
        // "paint" is a non-fatal marker: no clean-up.
        QVERIFY(console.text().contains(QStringLiteral("⚪ CrashManager: Ignoring non-fatal error: paint")));
        QVERIFY(!console.text().contains(QStringLiteral("Starting emergency cleanup")));
    }

    // An uncaught error leaves two entries, an action that says it was captured and the crash
    // itself with severity fatal, and it is followed by the clean-up.
    void uncaughtErrorIsLoggedAsCrash() {
        TemporaryAppData appData;
        FakeClock clock;
        FakeTelephony telephony;
        ErrorLogService log;
        CrashManager manager(log);
        manager.setTelephonyControl(&telephony);
        await(manager.install());
        await(manager.handleUncaughtError(errorOfKind(QStringLiteral("bad_optional_access"), {})));

        const QList<LogEntry> entries = log.recentEntries();
        const LogEntry *action =
            entryWithMessage(entries, QStringLiteral("[ACTION] CrashManager captured isolate error"));
        const LogEntry *crash =
            entryWithMessage(entries, QStringLiteral("[CRASH] Isolate Error: std::bad_optional_access"));
        QVERIFY(action && crash);
        QCOMPARE(action->context->dump(),
                 std::string(R"({"errorType":"std::bad_optional_access","isolateName":"main"})"));
        QCOMPARE(crash->severity, LogSeverity::fatal);
        // The crash context holds the details of the crash first, followed by the general keys for
        // type, class, isolate and time.
        QCOMPARE(crash->context->dump(),
                 std::string(R"({"crashType":"std::bad_optional_access","isolate":"main","errorType":"isolate",)"
                             R"("errorClass":"std::bad_optional_access","isolateName":"main",)"
                             R"("timestamp":"2026-01-05T09:00:00.000"})"));
        QVERIFY(crash->deviceInfo.has_value());
        QVERIFY(messages(log).contains(QStringLiteral("Emergency cleanup completed successfully")));
        // No call is active, so ending one is never requested.
        QCOMPARE(telephony.calls, (QStringList{"unregister", "reset"}));
    }

    void terminateWritesTheCrashBeforeTheProcessEnds() {
        // Sets the data folder in this process's environment. The environment copied below carries
        // it to the child, so the child's log can be found here.
        TemporaryAppData appData;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Makes main in the child take the crashing branch instead of running the tests again.
        env.insert(QStringLiteral("KIVORA_TERMINATE_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(20000));
        // The child has to die from the crash; a normal exit would mean the exception was
        // swallowed somewhere.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QStringList files = QDir(appData.logFolder()).entryList({QStringLiteral("*.log")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QByteArray file = readAll(appData.logFolder() + u'/' + files.first());
        // This entry was only queued when the exception escaped, so finding it proves that pending
        // writes are flushed before the process ends.
        QVERIFY(file.contains("MESSAGE: queued before the crash\n"));
        QVERIFY(file.contains("MESSAGE: [ACTION] CrashManager captured isolate error\n"));
        QVERIFY(file.contains("MESSAGE: [CRASH] Isolate Error: std::runtime_error\n\nERROR: escaped every handler\n"));
    }
};

namespace {

void throwUnexpected() { throw std::runtime_error("escaped every handler"); }

// The child of terminateWritesTheCrashBeforeTheProcessEnds: an exception nobody catches.
int runTerminatingChild(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    AppPaths::applyApplicationIdentity();
    // The handlers must be in place before the exception is thrown, otherwise the process would
    // end without a crash entry.
    await(CrashManager::initialize());
    ErrorLogService::instance().log(QStringLiteral("queued before the crash"), LogSeverity::info);
    // The throw is queued so that it happens inside the running event loop. Because the lambda is
    // noexcept, the exception cannot pass on into Qt, and the language requires std::terminate to
    // be called at that point.
    QMetaObject::invokeMethod(
        &app, []() noexcept { throwUnexpected(); }, Qt::QueuedConnection);
    return app.exec();
}

} // namespace

int main(int argc, char **argv) {
    // Checked before anything else, so the child creates its own application object and never
    // reaches the tests, which would start further children.
    if (qEnvironmentVariableIsSet("KIVORA_TERMINATE_CHILD"))
        return runTerminatingChild(argc, argv);
    QCoreApplication app(argc, argv);
    CrashManagerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_crash_manager.moc"

/*
 * Routes errors to two process-wide handlers and falls back to the console while a slot is empty.
 * A Qt message enters through onQtMessage, is printed first and, when critical or fatal, becomes a
 * FrameworkErrorReport for reportFrameworkError. Errors caught elsewhere go straight to
 * reportFrameworkError or reportPlatformError. The slots carry no lock, so a handler must be set
 * while no other thread is reporting.
 */
#include "services/diagnostics/error_hooks.h"

#include "core/utils/print_line.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

FrameworkErrorReport FrameworkErrorReport::fromCurrentException(const QString &library,
                                                                std::optional<QString> context) {
    FrameworkErrorReport report;
    report.error = CaughtError::fromCurrentException();
    report.library = library;
    report.context = std::move(context);
    return report;
}

namespace ErrorHooks {

namespace {

// Built on first use, so a handler can be set even while other globals are still being
// constructed.
FrameworkErrorHandler &frameworkHandler() {
    static FrameworkErrorHandler handler;
    return handler;
}

PlatformErrorHandler &platformHandler() {
    static PlatformErrorHandler handler;
    return handler;
}

QtMessageHandler printingHandler = nullptr;
// Set before anything runs that could log in turn: a message raised while one is being reported
// is printed only.
thread_local bool reportingQtMessage = false;

void print(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (printingHandler)
        printingHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (reportingQtMessage) {
        print(type, context, message);
        return;
    }
    reportingQtMessage = true;
    print(type, context, message);
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        // The report owns copies of the strings: the raw pointers in the context need not outlive
        // this call, and the report may wait in a queue.
        const FrameworkErrorReport report = qtMessageReport(type, context, message);
        QCoreApplication *application = QCoreApplication::instance();
        // With no application there is no event loop to queue on, so the report is made right
        // here, as it is on the application's own thread.
        if (!application || QThread::currentThread() == application->thread())
            reportFrameworkError(report);
        else
            QMetaObject::invokeMethod(
                application, [report] { reportFrameworkError(report); }, Qt::QueuedConnection);
    }
    reportingQtMessage = false;
}

} // namespace

void setFrameworkErrorHandler(FrameworkErrorHandler handler) { frameworkHandler() = std::move(handler); }

void setPlatformErrorHandler(PlatformErrorHandler handler) { platformHandler() = std::move(handler); }

void reportFrameworkError(const FrameworkErrorReport &report) {
    if (frameworkHandler()) {
        frameworkHandler()(report);
        return;
    }
    printLine(QStringLiteral("UI framework error (") + report.library + QStringLiteral("): ") + report.error.text);
}

bool reportPlatformError(const CaughtError &error) {
    if (platformHandler())
        return platformHandler()(error);
    printLine(QStringLiteral("Unhandled error: ") + error.type + QStringLiteral(": ") + error.text);
    // False tells the caller that nobody took care of the error.
    return false;
}

FrameworkErrorReport qtMessageReport(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    FrameworkErrorReport report;
    report.error = CaughtError::fromText(
        type == QtFatalMsg ? QStringLiteral("QtFatalMsg") : QStringLiteral("QtCriticalMsg"), message);
    report.library = QString::fromUtf8(context.category ? context.category : "default");
    // Qt leaves the file null when message locations are compiled out, and the context then stays
    // unset. Otherwise it reads like "main.cpp:42 (run)".
    if (context.file)
        report.context = QStringLiteral("%1:%2 (%3)")
                             .arg(QString::fromUtf8(context.file))
                             .arg(context.line)
                             .arg(QString::fromUtf8(context.function ? context.function : ""));
    return report;
}

void installQtMessageHandler() {
    // The static's initialiser runs once. A second install would hand back onQtMessage itself as
    // the printing handler, and print would then call itself without end.
    static const bool installed = [] {
        printingHandler = qInstallMessageHandler(onQtMessage);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace ErrorHooks

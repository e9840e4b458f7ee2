#pragma once

#include "services/diagnostics/caught_error.h"

#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

// An error the UI framework met while delivering an event or painting, as plain values.
struct FrameworkErrorReport {
    CaughtError error;
    QString library;                // who reported it ("Qt event dispatch", a logging category)
    std::optional<QString> context; // what was going on ("while delivering MouseButtonPress to QPushButton")
    QStringList information;        // extra lines, may be empty
    bool silent = false;

    // The first line of the error's text.
    QString summary() const { return error.text.section(u'\n', 0, 0); }

    // Call inside a catch block.
    static FrameworkErrorReport fromCurrentException(const QString &library, std::optional<QString> context = {});
};

// The process-wide slots errors are reported through. Start-up installs simple handlers first;
// the crash manager replaces them once the log is ready. With no handler installed, reports are
// printed to the console.
namespace ErrorHooks {

using FrameworkErrorHandler = std::function<void(const FrameworkErrorReport &)>;
// Answers whether the error counts as handled.
using PlatformErrorHandler = std::function<bool(const CaughtError &)>;

void setFrameworkErrorHandler(FrameworkErrorHandler handler);
void setPlatformErrorHandler(PlatformErrorHandler handler);

// For the QApplication::notify override: an exception escaped an event handler.
void reportFrameworkError(const FrameworkErrorReport &report);
// For catch-alls around work nobody awaits (detached tasks, queued calls).
bool reportPlatformError(const CaughtError &error);

// The process's one Qt message handler: every message is printed as Qt prints it, and a critical
// or fatal one is reported once as a framework error, with its source location as the context.
// Installing again does nothing, so start-up and the crash manager can both ask for it.
void installQtMessageHandler();
// The report of a Qt message, as the handler above makes it.
FrameworkErrorReport qtMessageReport(QtMsgType type, const QMessageLogContext &context, const QString &message);

} // namespace ErrorHooks

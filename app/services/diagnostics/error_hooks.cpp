#include "services/diagnostics/error_hooks.h"

#include "core/utils/print_line.h"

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

FrameworkErrorHandler &frameworkHandler() {
    static FrameworkErrorHandler handler;
    return handler;
}

PlatformErrorHandler &platformHandler() {
    static PlatformErrorHandler handler;
    return handler;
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
    return false;
}

} // namespace ErrorHooks

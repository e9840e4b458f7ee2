#pragma once

#include "core/app/app_mode.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// The no-permission screen's own re-check: every 5 seconds and on its button it asks for the
// permission list and, once the list grants the dashboard or the phone, switches the app mode so
// the workspace or the phone-only window takes over. Checks never overlap: a tick or a press while
// one waits is skipped, and a press then shows the busy button until that check ends. Failures
// change nothing and show nothing.
class PermissionRecheck : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds interval{5000};
        std::function<AppMode()> currentMode;
        std::function<void(AppMode)> setAppMode;
    };
    static Options productionOptions();

    explicit PermissionRecheck(QObject *parent = nullptr);
    PermissionRecheck(Options options, QObject *parent);

    // Starts the periodic re-check; the first comes one interval after.
    void start();
    void stop();

    // manual: from the button; the button shows its busy form while it runs.
    QCoro::Task<void> checkPermissions(bool manual = false);

    bool isChecking() const { return checking_; }

Q_SIGNALS:
    void checkingChanged(bool checking);

private:
    void setChecking(bool checking);

    Options options_;
    QTimer pollTimer_;
    bool busy_ = false;
    bool checking_ = false;
};

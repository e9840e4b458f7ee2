#pragma once

#include <QProcess>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace test_support {

// A server the test starts ends with the test, even when the test crashes.
inline void endWithParent(QProcess &process) {
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// Asks the process to end, kills it when it does not within 5 s, and releases it.
inline void stopChildProcess(std::unique_ptr<QProcess> &process) {
    if (!process)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(2000);
    }
    process.reset();
}

} // namespace test_support

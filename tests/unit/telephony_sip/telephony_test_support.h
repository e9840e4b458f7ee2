#pragma once

#include "services/wake_lock_service.h"

#include <QByteArray>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace telephony_test {

// Captures what the process writes to standard output while it lives.
class StdoutCapture {
public:
    StdoutCapture() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        file_.open();
        dup2(file_.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture() { restore(); }
    QString finish() {
        restore();
        file_.seek(0);
        return QString::fromUtf8(file_.readAll());
    }

private:
    void restore() {
        if (saved_ < 0)
            return;
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

// Stands in for the desktop's screen-saver inhibition, which needs a desktop session.
class FakeWakeLock : public SystemWakeLock {
public:
    QCoro::Task<void> enable() override {
        ++enables;
        enabled = true;
        co_return;
    }
    QCoro::Task<void> disable() override {
        ++disables;
        enabled = false;
        co_return;
    }
    bool isEnabled() const override { return enabled; }

    bool enabled = false;
    int enables = 0;
    int disables = 0;
};

// Installs a fake wake lock in the process's service and hands it back (owned by the service).
inline FakeWakeLock *installFakeWakeLock() {
    auto lock = std::make_unique<FakeWakeLock>();
    FakeWakeLock *raw = lock.get();
    WakeLockService::instance().setSystemWakeLock(std::move(lock));
    return raw;
}

} // namespace telephony_test

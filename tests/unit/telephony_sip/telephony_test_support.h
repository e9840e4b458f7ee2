#pragma once

#include "services/wake_lock_service.h"
#include "support/stdout_capture.h"

namespace telephony_test {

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

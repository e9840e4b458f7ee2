#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

// The operating system's "keep the machine awake" switch. Failures throw.
class SystemWakeLock {
public:
    virtual ~SystemWakeLock() = default;
    virtual QCoro::Task<void> enable() = 0;
    virtual QCoro::Task<void> disable() = 0;
    virtual bool isEnabled() const = 0;
};

// The desktop's screen-saver inhibition over the session bus (org.freedesktop.ScreenSaver). The
// inhibition is held through one cookie; enabling again while it is held keeps that one.
class ScreenSaverWakeLock : public SystemWakeLock {
public:
    QCoro::Task<void> enable() override;
    QCoro::Task<void> disable() override;
    bool isEnabled() const override { return cookie_ != 0; }

private:
    uint cookie_ = 0;
};

// The process-wide wake lock. The SIP service switches the system lock on at every registration and
// off at every unregistration; the held flag belongs to the compact home screen, which this build
// never shows, so releaseWakeLock finds it clear.
class WakeLockService {
public:
    static WakeLockService &instance();

    // Tests put a fake in place of the session-bus lock.
    void setSystemWakeLock(std::unique_ptr<SystemWakeLock> lock) { lock_ = std::move(lock); }

    QCoro::Task<void> enable();
    QCoro::Task<void> disable();
    bool isEnabled() const { return lock_->isEnabled(); }

    bool held() const { return held_; }
    // Disables the system lock when the held flag is set, and clears it; never throws.
    QCoro::Task<void> releaseWakeLock();

private:
    WakeLockService();

    std::unique_ptr<SystemWakeLock> lock_;
    bool held_ = false;
};

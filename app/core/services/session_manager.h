#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

// The forced sign-out after a 401: stops SIP, clears the store but keeps the saved accounts, theme and
// language, drops the bearer header, resets the status and returns to the splash screen. One at a time.
class SessionManager : public QObject {
    Q_OBJECT
public:
    static SessionManager &instance();

    // Returns at once, doing nothing, while a forced sign-out is running.
    QCoro::Task<void> forceLogout(QString reason);
    bool isRunning() const { return running_; }

Q_SIGNALS:
    void forcedLogoutFinished();

private:
    SessionManager() = default;

    QCoro::Task<void> stopSip();
    QCoro::Task<void> clearStoredSession();
    void returnToSplash();

    bool running_ = false;
};

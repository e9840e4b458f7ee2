#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

// What differs between the ways an agent leaves: whether the server hears of it, how SIP ends, which
// preferences survive and where the user lands. The steps and their order are the same for all.
struct SignOutPlan {
    QString title = QStringLiteral("Force logout"); // of the console lines
    QString reason;
    // POST "/logout" first, while the token is still stored; any failure is ignored.
    bool notifyServer = false;
    // How long the CRM writes still running may take to end before the token is given up; zero cuts them off.
    std::chrono::milliseconds writesBound{0};
    // Wait for the SIP user agent to stop before clearing, or let it stop in the background.
    bool waitForSip = true;
    // Texts written back after the clearing, in this order, when they had a value.
    QStringList keptTexts;
    // Flags written back after the clearing, in this order, false when they had no value.
    QStringList keptFlags;
    // Opened in place of every open route.
    QString route;
    // Stay where the agent is when the store could not be cleared: the sign-in screen would say the
    // token is gone while it is still stored.
    bool stopWhenNotCleared = false;

    // After a 401: nothing sent, the saved accounts, theme mode, language and server mode kept, back to
    // the splash.
    static SignOutPlan forced(QString reason);
    // The agent's own, from the settings: the writes still running given agentWritesBound to end, the server
    // told, theme mode, language, server mode, always-on-top and the saved accounts kept, straight to the sign-in
    // screen.
    static SignOutPlan agent();

    // Long enough for a save the server is slow to answer, short enough for an agent waiting to leave.
    static constexpr std::chrono::milliseconds agentWritesBound{10000};
};

// Signs the agent out: lets the CRM writes still running end (within the plan's bound), ends SIP, clears
// the store except the plan's keys, drops the bearer header, resets the status, forgets the agent's data
// held in memory and their open dialogs, and opens the plan's route. One at a time: a 401 answered while a
// sign-out runs (also to its own "/logout", or to a write it waits for) starts no second one.
class SessionManager : public QObject {
    Q_OBJECT
public:
    static SessionManager &instance();

    // The forced sign-out; returns at once, doing nothing, while a sign-out is running.
    QCoro::Task<void> forceLogout(QString reason);
    // false when another sign-out was running and this one did nothing.
    QCoro::Task<bool> signOut(SignOutPlan plan);
    bool isRunning() const { return running_; }

Q_SIGNALS:
    void forcedLogoutFinished();

private:
    SessionManager() = default;

    QCoro::Task<void> settleWrites(std::chrono::milliseconds bound);
    void keepWrites();
    QCoro::Task<void> notifyServer();
    QCoro::Task<void> stopSip(bool wait);
    QCoro::Task<bool> clearStoredSession(const SignOutPlan &plan);
    void forgetUser();
    void openRoute(const QString &route);

    bool running_ = false;
};

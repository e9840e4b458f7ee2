#pragma once

#include "core/notification/desktop_notifications.h"
#include "libs/sip/ua/user_agent_listener.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

namespace kivora::sip {
class UserAgent;
}

// Registers the application with the desktop's notification facility and removes the call
// notification when a call ends or fails. Listens to the shared SIP user agent.
class LocalNotificationService : public QObject, public kivora::sip::UserAgentListener {
    Q_OBJECT
public:
    static constexpr int callNotificationId = 2;

    explicit LocalNotificationService(DesktopNotifications &notifications, QObject *parent = nullptr);
    ~LocalNotificationService() override;

    // The process's one instance, on the session bus; made on first use.
    static LocalNotificationService &instance();
    // Start-up: init() of the instance on the shared SIP user agent.
    static QCoro::Task<void> initialize();

    // Listens to agent (when given), then initialises the facility once with the application's
    // identity. A later call returns the first result.
    QCoro::Task<bool> init(kivora::sip::UserAgent *agent);

    // Asks the facility to remove the call notification; not awaited by callers.
    void dismissCallNotification();

    DesktopNotifications &notifications() { return notifications_; }

    void callStateChanged(const kivora::sip::CallPtr &call, const kivora::sip::CallStateEvent &event) override;

private:
    void listenTo(kivora::sip::UserAgent *agent);

    DesktopNotifications &notifications_;
    QPointer<kivora::sip::UserAgent> agent_;
};

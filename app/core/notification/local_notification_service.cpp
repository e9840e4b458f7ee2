/*
 * Ties SIP call events to desktop notifications: init() subscribes to the user agent and then
 * initialises the notification facility, and a call that ends or fails has its notification
 * closed. The agent is held by a weak pointer, so it may go first.
 */
#include "core/notification/local_notification_service.h"

#include "core/platform/sip_service_factory.h"
#include "core/utils/run_detached.h"
#include "libs/sip/ua/user_agent.h"

LocalNotificationService::LocalNotificationService(DesktopNotifications &notifications, QObject *parent)
    : QObject(parent), notifications_(notifications) {}

LocalNotificationService::~LocalNotificationService() {
    if (agent_)
        agent_->removeListener(this);
}

LocalNotificationService &LocalNotificationService::instance() {
    // Neither object is deleted, so both stay valid while other statics are destroyed at exit. The
    // facility is made first because the service keeps a reference to it.
    static auto *notifications = new DesktopNotifications;
    static auto *service = new LocalNotificationService(*notifications);
    return *service;
}

QCoro::Task<void> LocalNotificationService::initialize() {
    QCoro::Task<bool> init = instance().init(&SipServiceFactory::sipUaHelper());
    co_await init;
}

QCoro::Task<bool> LocalNotificationService::init(kivora::sip::UserAgent *agent) {
    // Listening starts before the wait and whatever its result; without a notification server the
    // later cancel() simply returns.
    listenTo(agent);
    // Taps do nothing: nothing the application shows asks for an answer.
    notifications_.setTapHandler([](int) {});
    QCoro::Task<bool> initialize = notifications_.initialize(NotificationIdentity::kivora());
    const bool initialized = co_await initialize;
    co_return initialized;
}

void LocalNotificationService::listenTo(kivora::sip::UserAgent *agent) {
    // Passing the same agent again must not add the listener twice.
    if (!agent || agent == agent_)
        return;
    if (agent_)
        agent_->removeListener(this);
    agent_ = agent;
    agent->addListener(this);
}

void LocalNotificationService::dismissCallNotification() { runDetached(notifications_.cancel(callNotificationId)); }

void LocalNotificationService::callStateChanged(const kivora::sip::CallPtr &,
                                                const kivora::sip::CallStateEvent &event) {
    using kivora::sip::CallState;
    if (event.state == CallState::Ended || event.state == CallState::Failed)
        dismissCallNotification();
}

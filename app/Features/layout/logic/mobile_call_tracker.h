#pragma once

#include "core/utils/value_notifier.h"

#include "libs/sip/ua/user_agent_listener.h"

#include <QObject>
#include <QPointer>

namespace kivora::sip {
class UserAgent;
}
class ClockTimer;

// The compact phone layout's view of the shared user agent: the call it follows (a consultation
// leg of an attended transfer never replaces it), that call's timer and the observable flags the call
// screen shares, and when the call screen is to be opened for a new call.
class MobileCallTracker : public QObject, public kivora::sip::UserAgentListener {
    Q_OBJECT
public:
    // Listens to agent (none: only to what it is handed).
    explicit MobileCallTracker(kivora::sip::UserAgent *agent, QObject *parent = nullptr);
    ~MobileCallTracker() override;

    const kivora::sip::CallPtr &currentCall() const { return currentCall_; }
    bool isTimerRunning() const;
    bool isInForeground() const { return inForeground_; }
    void setInForeground(bool foreground) { inForeground_ = foreground; }
    // The phones open the call screen; the desktop platform does not, unless a test of the compact
    // layout switches it on.
    bool opensCallScreen() const { return opensCallScreen_; }
    void setOpensCallScreen(bool opens) { opensCallScreen_ = opens; }

    ValueNotifier<QString> durationNotifier{QStringLiteral("00:00")};
    ValueNotifier<bool> audioMutedNotifier{false};
    ValueNotifier<bool> holdNotifier{false};
    ValueNotifier<bool> speakerNotifier{false};

    // "61" seconds: "01:01".
    static QString durationText(int seconds);

    // UserAgentListener
    void callStateChanged(const kivora::sip::CallPtr &call, const kivora::sip::CallStateEvent &event) override;
    void onNewReinvite(const kivora::sip::CallPtr &, const kivora::sip::ReinviteEvent &) override {}

Q_SIGNALS:
    // The call screen is due for this call.
    void callScreenWanted(const kivora::sip::CallPtr &call);
    void refreshed();

private:
    void startCallTimer();
    void stopCallTimer();

    QPointer<kivora::sip::UserAgent> agent_;
    kivora::sip::CallPtr currentCall_;
    QPointer<ClockTimer> callTimer_;
    int elapsed_ = 0;
    bool inForeground_ = true;
    bool opensCallScreen_;
};

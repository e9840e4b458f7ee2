#pragma once

#include "Features/dial_features/call_feature/logic/call_screen_rules.h"

#include "core/utils/value_notifier.h"

#include <QPointer>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>

namespace kivora::sip {
class UserAgent;
}
class CallerInfoWidget;
class CallButtonsWidget;
class MessageBarArea;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// What the call screen is opened with, each by its key of the route's argument map. `call` is the
// user agent's call object; the notifiers belong to the caller, which may be rebuilt while the
// screen is open: a notifier that is gone reads as absent.
struct CallScreenArguments {
    kivora::sip::UserAgent *userAgent = nullptr; // the root view's, from the router
    std::any call;
    QPointer<ValueNotifier<QString>> durationNotifier;
    QPointer<ValueNotifier<bool>> audioMutedNotifier;
    QPointer<ValueNotifier<bool>> holdNotifier;
    QPointer<ValueNotifier<bool>> speakerNotifier;
    std::function<void(bool)> updateMute;
    std::function<void(bool)> updateHold;
    std::function<void(bool)> updateSpeaker;
    bool isActiveCall = false;
    bool isIncomingCall = false;
    bool isOutgoingCall = false;
    std::optional<QString> callState;
    std::function<void()> acceptCall;
    std::function<void()> declineCall;
    std::function<void()> endCall;

    CallScreenHints hints() const { return {isActiveCall, isIncomingCall, isOutgoingCall, callState}; }
};

// One layout of the call screen: makes the screen's CallCubit, which outlives the page until its call
// ends, and draws it. The desktop layout uses
// the compact button sets and stays on the call after a failed attended transfer.
class CallScreenWidget : public QWidget {
    Q_OBJECT
public:
    CallScreenWidget(const CallScreenArguments &arguments, bool desktopLayout, QWidget *parent = nullptr);
    ~CallScreenWidget() override;

    CallCubit *cubit() const { return cubit_; }
    bool isCompact() const;
    CallerInfoWidget *callerInfo() const { return callerInfo_; }
    CallButtonsWidget *buttons() const { return buttons_; }
    MessageBarArea *messageBars() const { return messageBars_; }
    bool showsHangingUpPage() const;
    QString hangingUpTitle() const;

    void showTransferDialog();
    QCoro::Task<void> handleBlindTransfer(QString target);
    QCoro::Task<void> handleAttendedTransfer(QString target);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onSnapshot();
    void render();
    void renderControls();
    bool hasPermission(const QString &name) const;
    std::function<void()> hangupCallback();
    std::function<void()> acceptCallback();
    // Leaves the call screen when it is still the top page.
    void leaveScreen();
    void showBar(const QString &text, const QColor &color);

    CallScreenArguments args_;
    bool desktopLayout_;
    QPointer<CallCubit> cubit_; // deletes itself once its call is over
    ValueNotifier<QString> ownDuration_;
    QStackedLayout *pages_;
    QScrollArea *callScroll_;
    QWidget *callPage_;
    QWidget *hangingUpPage_;
    QVBoxLayout *callLayout_;
    CallerInfoWidget *callerInfo_;
    QWidget *callerArea_;
    QWidget *controlsHost_;
    QVBoxLayout *controlsLayout_;
    CallButtonsWidget *buttons_ = nullptr;
    MessageBarArea *messageBars_;
    QString controlsSignature_;
    std::optional<CallStatus> lastStatus_;
    std::optional<CallHoldRefusal> lastHoldRefusal_;
    std::optional<CallDigitsNotSent> lastDigitsNotSent_;
};

// The page of "/callScreen": the call screen in the page frame, mobile and desktop layouts.
class CallScreen : public QWidget {
public:
    explicit CallScreen(CallScreenArguments arguments, QWidget *parent = nullptr);

    const CallScreenArguments &arguments() const { return arguments_; }
    CallScreenWidget *screen() const;

private:
    CallScreenArguments arguments_;
};

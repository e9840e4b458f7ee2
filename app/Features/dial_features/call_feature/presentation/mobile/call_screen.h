#pragma once

#include "core/widgets/placeholder_page.h"

#include "core/utils/value_notifier.h"

#include <any>
#include <functional>
#include <optional>

namespace kivora::sip {
class UserAgent;
}

// What the call screen is opened with, each by its key of the route's argument map. `call` is the
// user agent's call object; the notifiers belong to the caller, which outlives the screen.
struct CallScreenArguments {
    kivora::sip::UserAgent *userAgent = nullptr; // the root view's, from the router
    std::any call;
    ValueNotifier<QString> *durationNotifier = nullptr;
    ValueNotifier<bool> *audioMutedNotifier = nullptr;
    ValueNotifier<bool> *holdNotifier = nullptr;
    ValueNotifier<bool> *speakerNotifier = nullptr;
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
};

// Stand-in page until this screen is built.
class CallScreen : public PlaceholderPage {
public:
    explicit CallScreen(CallScreenArguments arguments)
        : PlaceholderPage(QStringLiteral("CallScreen")), arguments_(std::move(arguments)) {}
    const CallScreenArguments &arguments() const { return arguments_; }

private:
    CallScreenArguments arguments_;
};

#pragma once

#include "core/widgets/placeholder_page.h"

#include <any>
#include <optional>

// What the call screen is opened with. `call` is the user agent's call object.
struct CallScreenArguments {
    std::any call;
    bool isActiveCall = false;
    bool isIncomingCall = false;
    bool isOutgoingCall = false;
    std::optional<QString> callState;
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

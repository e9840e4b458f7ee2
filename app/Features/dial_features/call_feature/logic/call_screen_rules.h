#pragma once

#include "Features/dial_features/call_feature/logic/call_cubit.h"

#include "libs/sip/ua/call_state.h"

#include <QString>

#include <optional>

// What the call screen was opened with besides the call: hints of the opener.
struct CallScreenHints {
    bool isActiveCall = false;
    bool isIncomingCall = false;
    bool isOutgoingCall = false;
    std::optional<QString> callState; // "CONFIRMED", "HOLD", "INCOMING_RINGING", "OUTGOING_CONNECTING"
};

namespace call_screen {

kivora::sip::CallState effectiveCallState(const CallStateModel &model, const CallScreenHints &hints);
// "INCOMING", "OUTGOING" or "UNKNOWN".
QString effectiveDirection(const CallStateModel &model, const CallScreenHints &hints);
bool isCallActive(const CallStateModel &model, const CallScreenHints &hints);

// The page's height below which the desktop layout shrinks its controls.
inline bool isCompactHeight(int height) { return height < 500; }

enum class ButtonSet { incoming, outgoing, inCall, ended };
ButtonSet mobileButtonSet(kivora::sip::CallState state, const QString &direction);
ButtonSet desktopButtonSet(kivora::sip::CallState state, const QString &direction);

// The caller block's status line; empty means the running duration.
QString statusLine(kivora::sip::CallState state, const QString &direction, bool hold, const QString &durationAtBuild);

// The bar for a hold or resume the far end refused, with its reason in words.
QString holdRefusalText(const CallHoldRefusal &refusal, const QString &reason);

// The message after the attended-transfer page answered, and whether the call screen leaves.
struct TransferOutcome {
    QString message; // empty: no bar
    bool success = false;
    bool leave = false;
};
TransferOutcome attendedTransferOutcome(const QString &result, bool desktopLayout);

// The name of a peer for a banner: the display part of "Name <sip:…>", else the user part of a
// SIP or tel URI without quotes; nullopt when nothing is left.
std::optional<QString> cleanPeerLabel(const QString &raw);

} // namespace call_screen

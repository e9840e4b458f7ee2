#pragma once

#include "libs/sip/message/sip_message.h"

#include <optional>
#include <string_view>

namespace kivora::sip {

// The option tags we support (Supported, and what a Require may ask for).
inline constexpr std::string_view supportedExtensions = "replaces, timer";
// The bodies we take (Accept).
inline constexpr std::string_view acceptedBodies = "application/sdp";

// The answer to a request that cannot be taken as it is, before any dialog or call sees it: 420
// with Unsupported for a Require we cannot meet, 400 for an INVITE that cannot open a dialog (no
// From tag or Contact), 422 with Min-SE for a session interval below ours. Nullopt when it can be
// taken.
std::optional<SipMessage> refusalOf(const SipMessage &request);

// Our 200 to OPTIONS: what we accept (Allow comes with the common headers).
void describeCapabilities(SipMessage &response);

} // namespace kivora::sip

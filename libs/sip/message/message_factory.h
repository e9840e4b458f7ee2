#pragma once

// Building messages that are derived from others.

#include "libs/sip/message/sip_message.h"

#include <string_view>

namespace kivora::sip {

// The usual reason phrase of a status code ("Ringing", "Busy Here"); "Unknown" when none.
std::string_view defaultReasonPhrase(int statusCode);

// A response to request per RFC 3261 §8.2.6: Via (all), From, To, Call-ID and CSeq copied,
// Record-Route copied for 101-299. toTag is added to To when To has no tag yet and the status
// is above 100. An empty reasonPhrase takes the default one.
SipMessage makeResponse(const SipMessage &request, int statusCode, std::string_view toTag = {},
                        std::string_view reasonPhrase = {});

} // namespace kivora::sip

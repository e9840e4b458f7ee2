#pragma once

#include "libs/sip/ua/media_session.h"

#include <QChar>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace kivora::sip::bodies {

// application/dtmf-relay: "Signal=5\r\nDuration=100\r\n".
std::string dtmfRelay(QChar digit, int durationMs);
std::optional<QChar> parseDtmfRelay(std::string_view body);
bool isDtmfDigit(QChar digit);

// message/sipfrag status line "SIP/2.0 180 Ringing" -> 180; nullopt when there is none.
std::optional<int> parseSipfragStatus(std::string_view body);
std::string sipfrag(int statusCode, std::string_view reason);

// The direction an SDP offer asks for on its (first) audio stream; sendrecv when unstated.
MediaDirection sdpDirection(std::string_view sdp);
// True when the offer puts us on hold: sendonly/inactive, or the old c=0.0.0.0 form.
bool sdpIsHold(std::string_view sdp);

// True when two SDP bodies describe the same session version (equal o= lines, RFC 3264 8), or are
// equal where they have none: a repeated answer that changes nothing.
bool sameSdpSession(std::string_view a, std::string_view b);

// Percent-encodes every byte but ASCII letters, digits and - _ . ! ~ * ' ( ) (upper-case hex),
// as a Replaces value inside a Refer-To URI needs.
std::string escapeUriHeaderValue(std::string_view text);

} // namespace kivora::sip::bodies

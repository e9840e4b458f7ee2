/*
 * Reads and writes the small text bodies that SIP messages carry: DTMF relay, sipfrag status
 * lines, and the parts of SDP that tell direction, hold and session version. The parsers share one
 * line walker, which hands a visitor trimmed views into the body until the visitor returns false.
 * Functions here keep no state between calls. Input that doesn't fit gives nullopt or a default
 * rather than an error.
 */
#include "libs/sip/ua/sip_bodies.h"

#include <cctype>
#include <charconv>

namespace kivora::sip::bodies {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Splits at LF and leaves the CR to trim(), so CRLF and bare LF bodies read alike. A last line
// without LF is visited too, because substr() with npos takes the rest. An empty text visits
// nothing.
template <typename Visitor>
void forEachLine(std::string_view text, Visitor visit) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (!visit(trim(text.substr(0, end))))
            return;
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // The casts matter: std::tolower is undefined for the negative values a plain char can
        // hold.
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

} // namespace

bool isDtmfDigit(QChar digit) { return QStringLiteral("0123456789*#ABCDabcd").contains(digit); }

std::string dtmfRelay(QChar digit, int durationMs) {
    return "Signal=" + QString(digit.toUpper()).toStdString() + "\r\nDuration=" + std::to_string(durationMs) + "\r\n";
}

// The first line that starts with "signal" and has an '=' decides: "signal= a" gives 'A', while
// "Signal=12" gives nullopt because the value must be a single character. Lines before it, such as
// Duration, are passed over.
std::optional<QChar> parseDtmfRelay(std::string_view body) {
    std::optional<QChar> digit;
    forEachLine(body, [&](std::string_view line) {
        if (!startsWithNoCase(line, "signal"))
            return true;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            return true;
        const auto value = trim(line.substr(equals + 1));
        if (value.size() == 1 && isDtmfDigit(QChar(value.front())))
            digit = QChar(value.front()).toUpper();
        return false;
    });
    return digit;
}

std::optional<int> parseSipfragStatus(std::string_view body) {
    std::optional<int> status;
    forEachLine(body, [&](std::string_view line) {
        // Blank lines may come first, but the first line with text must be the status line.
        if (line.empty())
            return true;
        if (!startsWithNoCase(line, "SIP/2.0 "))
            return false;
        // "SIP/2.0 " is 8 characters long and was just matched, so substr(8, 3) cannot start past
        // the end.
        const auto code = line.substr(8, 3);
        int value = 0;
        const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), value);
        // The check on `end` asks for three digits: "18x" stops after two characters and is
        // refused, as is a shorter code. "099" parses to 99 and fails the range.
        if (error == std::errc() && end == code.data() + 3 && value >= 100 && value <= 699)
            status = value;
        return false;
    });
    return status;
}

std::string sipfrag(int statusCode, std::string_view reason) {
    return "SIP/2.0 " + std::to_string(statusCode) + ' ' + std::string(reason) + "\r\n";
}

MediaDirection sdpDirection(std::string_view sdp) {
    // Session-level attributes hold until the first audio m= line, whose own attributes win.
    MediaDirection direction = MediaDirection::SendRecv;
    bool inAudio = false;
    bool pastAudio = false;
    forEachLine(sdp, [&](std::string_view line) {
        if (startsWithNoCase(line, "m=")) {
            // The m= line after the audio stream ends the walk. With m=audio, a=sendonly, m=video,
            // a=inactive the result is SendOnly.
            if (inAudio) {
                pastAudio = true;
                return false;
            }
            inAudio = startsWithNoCase(line, "m=audio");
            return true;
        }
        if (pastAudio)
            return false;
        if (line == "a=sendonly")
            direction = MediaDirection::SendOnly;
        else if (line == "a=recvonly")
            direction = MediaDirection::RecvOnly;
        else if (line == "a=inactive")
            direction = MediaDirection::Inactive;
        else if (line == "a=sendrecv")
            direction = MediaDirection::SendRecv;
        return true;
    });
    return direction;
}

bool sdpIsHold(std::string_view sdp) {
    const auto direction = sdpDirection(sdp);
    // These two directions settle it; recvonly and sendrecv go on to the address check.
    if (direction == MediaDirection::SendOnly || direction == MediaDirection::Inactive)
        return true;
    bool zeroAddress = false;
    forEachLine(sdp, [&](std::string_view line) {
        if (line == "c=IN IP4 0.0.0.0") {
            zeroAddress = true;
            return false;
        }
        return !startsWithNoCase(line, "m=");
    });
    // Only a session-level c=0.0.0.0 before any m= line; ICE offers use 0.0.0.0 per stream.
    return zeroAddress && sdp.find("a=candidate") == std::string_view::npos;
}

namespace {

// Returns a view into `sdp`, so it is valid only as long as that text. Empty when there is no o=
// line.
std::string_view originLine(std::string_view sdp) {
    std::string_view origin;
    forEachLine(sdp, [&](std::string_view line) {
        if (startsWithNoCase(line, "o=")) {
            origin = line;
            return false;
        }
        return true;
    });
    return origin;
}

} // namespace

bool sameSdpSession(std::string_view a, std::string_view b) {
    const auto originA = originLine(a);
    const auto originB = originLine(b);
    // Two missing origins would compare equal as empty lines, so without both the whole bodies are
    // compared.
    if (originA.empty() || originB.empty())
        return a == b;
    return originA == originB;
}

// Works byte by byte, so a UTF-8 character becomes several escapes. Example: '@' is 0x40 and gives
// "%40", ';' is 0x3B and gives "%3B". The loop variable is unsigned to keep c >> 4 within the 16
// entries of `hex`. Three output bytes per input byte is the worst case reserved.
std::string escapeUriHeaderValue(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const unsigned char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

} // namespace kivora::sip::bodies

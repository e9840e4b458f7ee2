/*
 * Turns the text of SIP header values into typed structs and writes those structs back in one
 * canonical form. The detail:: parsers take an out pointer that may be null: with a target they
 * fill it, without one they run the same grammar and only report validity, so building and
 * checking follow one set of rules. They walk a string_view with a cursor, pos, which the small
 * readers in the anonymous namespace advance. All of them except the AuthHeader one end in
 * parseHeaderParams, which insists on reaching the end of the text. A parser that returns false
 * may already have written part of its target.
 */
#include "libs/sip/message/header_values.h"

#include "libs/sip/message/sip_grammar.h"
#include "libs/sip/message/value_parsers.h"

#include <array>

namespace kivora::sip {

using namespace grammar;

namespace {

// Characters of an unquoted parameter value. The colon matters for values such as
// received=2001:db8::1, which would otherwise be cut at the first colon.
bool isGenValueChar(char c) {
    // gen-value = token / host / quoted-string; host adds IPv6 brackets and colons.
    return isTokenChar(c) || c == '[' || c == ']' || c == ':';
}

// Returns the longest run from pos that satisfies pred and leaves pos on the first character that
// does not. An empty result means nothing matched and pos has not moved, so callers test for it
// where the grammar needs at least one character. pos must not lie beyond the end of s.
template <typename Predicate>
std::string_view readWhile(std::string_view s, std::size_t &pos, Predicate pred) {
    const std::size_t start = pos;
    while (pos < s.size() && pred(s[pos]))
        ++pos;
    return s.substr(start, pos - start);
}

// *( SEMI generic-param ) up to the end of s; anything else left over is an error.
bool parseHeaderParams(std::string_view s, std::size_t &pos, Parameters *out) {
    // Each round takes one ";name" or ";name=value". For ";lr;tag=a1" the first round stores lr
    // without a value, the second stores tag with "a1", and then pos equals the size and the loop
    // ends.
    for (;;) {
        skipWhitespace(s, pos);
        if (pos == s.size())
            return true;
        if (s[pos] != ';')
            return false;
        ++pos;
        skipWhitespace(s, pos);
        const std::string_view name = readWhile(s, pos, isTokenChar);
        // A semicolon has to introduce a name, so a trailing ";" or a doubled ";;" fails here.
        if (name.empty())
            return false;
        Parameter p;
        if (out)
            p.name = name;
        // Whitespace may stand on both sides of '='. A name without '=' leaves p.value unset,
        // which is what later makes writeHeaderParams omit the '='.
        skipWhitespace(s, pos);
        if (pos < s.size() && s[pos] == '=') {
            ++pos;
            skipWhitespace(s, pos);
            if (pos < s.size() && s[pos] == '"') {
                // The value string is created first so that readQuoted has something to fill; a
                // pure check passes null instead.
                if (!readQuoted(s, pos, out ? &p.value.emplace() : nullptr))
                    return false;
                // Remembered so that writing the parameter puts its quotes back.
                p.quoted = true;
            } else {
                const std::string_view value = readWhile(s, pos, isGenValueChar);
                if (value.empty())
                    return false;
                if (out)
                    p.value.emplace(value);
            }
        }
        if (out)
            out->append(std::move(p));
    }
}

// Keeps the stored order. An unset value gives ";name", while a set but empty one still gets its
// '=', so the two remain distinct in the text.
void writeHeaderParams(std::string &out, const Parameters &params) {
    for (const auto &p : params) {
        out.push_back(';');
        out.append(p.name);
        if (p.value) {
            out.push_back('=');
            if (p.quoted)
                appendQuoted(out, *p.value);
            else
                out.append(*p.value);
        }
    }
}

// SWS "/" SWS between protocol parts.
bool readSlash(std::string_view s, std::size_t &pos) {
    skipWhitespace(s, pos);
    if (pos >= s.size() || s[pos] != '/')
        return false;
    ++pos;
    skipWhitespace(s, pos);
    return true;
}

// host [ COLON port ], IPv6 references in brackets.
bool readHostPort(std::string_view s, std::size_t &pos, std::string_view &host, std::optional<std::uint16_t> &port) {
    // For "[::1]:5060" host becomes "::1" and pos moves to the colon after the bracket. "[]" is
    // refused. Only the characters between the brackets are checked, not the structure of the
    // address.
    if (pos < s.size() && s[pos] == '[') {
        const std::size_t close = s.find(']', pos);
        if (close == std::string_view::npos || close == pos + 1)
            return false;
        for (std::size_t i = pos + 1; i < close; ++i)
            if (!is(s[i], Hex) && s[i] != ':' && s[i] != '.')
                return false;
        host = s.substr(pos + 1, close - pos - 1);
        pos = close + 1;
    } else {
        const std::string_view h = readWhile(s, pos, [](char c) { return is(c, HostChar); });
        if (h.empty())
            return false;
        host = h;
    }
    // The port is looked for with a second cursor, so whitespace that no colon follows stays
    // unconsumed. Without a port, port keeps the value the caller gave it.
    std::size_t p = pos;
    skipWhitespace(s, p);
    if (p < s.size() && s[p] == ':') {
        ++p;
        skipWhitespace(s, p);
        const std::string_view digits = readWhile(s, p, [](char c) { return isDigit(c); });
        const auto value = parseUnsigned(digits, 65535);
        // Once a colon is seen a port must follow. The bound of 65535 also keeps the narrowing
        // cast below lossless.
        if (!value)
            return false;
        port = std::uint16_t(*value);
        pos = p;
    }
    return true;
}

} // namespace

// ---- NameAddress ---------------------------------------------------------------------------

bool detail::parseNameAddress(std::string_view text, NameAddress *out) {
    std::size_t pos = 0;
    skipWhitespace(text, pos);
    std::size_t uriStart = 0;
    std::size_t uriEnd = 0;

    // Three shapes are told apart: a quoted display name that must be followed by '<', an unquoted
    // or missing name before '<', and a bare URI with no '<' at all.
    bool bracketed = false;
    if (pos < text.size() && text[pos] == '"') {
        if (!readQuoted(text, pos, out ? &out->displayName : nullptr))
            return false;
        skipWhitespace(text, pos);
        if (pos >= text.size() || text[pos] != '<')
            return false;
        bracketed = true;
    } else if (const std::size_t lt = text.find('<', pos); lt != std::string_view::npos) {
        // display-name = *(token LWS): only tokens and whitespace before '<'.
        const std::string_view display = trim(text.substr(pos, lt - pos));
        for (char c : display)
            if (!isTokenChar(c) && !isWhitespace(c))
                return false;
        // "Bob Lee <sip:b@x>" gives "Bob Lee", with the inner whitespace as written; "<sip:b@x>"
        // gives an empty name.
        if (out)
            out->displayName = display;
        pos = lt;
        bracketed = true;
    }

    if (bracketed) {
        // pos stands on '<' in both bracketed shapes. Semicolons before the '>' belong to the URI:
        // in "<sip:b@x;lr>;tag=1" lr goes to parseUri and tag to the header parameters.
        const std::size_t gt = text.find('>', pos);
        if (gt == std::string_view::npos)
            return false;
        uriStart = pos + 1;
        uriEnd = gt;
        pos = gt + 1;
    } else {
        // A bare addr-spec ends at the first parameter; a URI with ';', ',' or '?' of its own
        // must be bracketed.
        uriStart = pos;
        // "sip:b@x;tag=1" stops at the semicolon, so tag becomes a parameter of the header and not
        // of the URI.
        while (pos < text.size() && text[pos] != ';' && !isWhitespace(text[pos]))
            ++pos;
        uriEnd = pos;
        const std::string_view bare = text.substr(uriStart, uriEnd - uriStart);
        if (bare.find('?') != std::string_view::npos || bare.find(',') != std::string_view::npos)
            return false;
    }

    // Whatever follows the URI must be header parameters up to the end of the text, so trailing
    // text of another kind makes the whole value fail.
    return detail::parseUri(text.substr(uriStart, uriEnd - uriStart), out ? &out->uri : nullptr) &&
           parseHeaderParams(text, pos, out ? &out->params : nullptr);
}

std::optional<NameAddress> NameAddress::parse(std::string_view text) {
    return detail::parseInto<NameAddress>(text, detail::parseNameAddress);
}

// The brackets are written even around a simple URI, because without them a parameter of the URI
// would be read back as a parameter of the header.
void NameAddress::writeTo(std::string &out) const {
    if (!displayName.empty()) {
        appendQuoted(out, displayName);
        out.push_back(' ');
    }
    out.push_back('<');
    uri.writeTo(out);
    out.push_back('>');
    writeHeaderParams(out, params);
}

std::string NameAddress::toString() const {
    std::string out;
    writeTo(out);
    return out;
}

// ---- Via -----------------------------------------------------------------------------------

bool detail::parseVia(std::string_view text, Via *out) {
    // Expects the shape "SIP/2.0/UDP host:port;params". readSlash lets whitespace surround the
    // slashes, so "SIP / 2.0 / UDP host" is read the same way.
    std::size_t pos = 0;
    skipWhitespace(text, pos);
    const std::string_view name = readWhile(text, pos, isTokenChar);
    if (name.empty() || !readSlash(text, pos))
        return false;
    const std::string_view version = readWhile(text, pos, isTokenChar);
    if (version.empty() || !readSlash(text, pos))
        return false;
    const std::string_view transport = readWhile(text, pos, isTokenChar);
    // Whitespace must separate the transport from the host, so "SIP/2.0/UDP" with nothing behind
    // it ends here.
    if (transport.empty() || pos >= text.size() || !isWhitespace(text[pos]))
        return false;
    skipWhitespace(text, pos);
    std::string_view host;
    std::optional<std::uint16_t> port;
    if (!readHostPort(text, pos, host, port) || !parseHeaderParams(text, pos, out ? &out->params : nullptr))
        return false;
    // The views point into text and are copied only after the whole value has parsed. params is
    // the exception: it is filled during parsing.
    if (out) {
        out->protocolName = name;
        out->protocolVersion = version;
        out->transport = transport;
        out->host = host;
        out->port = port;
    }
    return true;
}

std::optional<Via> Via::parse(std::string_view text) { return detail::parseInto<Via>(text, detail::parseVia); }

// The branch must be longer than the cookie, since "z9hG4bK" alone carries no identifier after it.
bool Via::hasMagicCookie() const {
    const auto b = branch();
    return b && b->size() > magicCookie.size() && b->starts_with(magicCookie);
}

// A value that is no port number also gives nullopt, so this result does not prove the parameter
// absent; hasRport() answers that.
std::optional<std::uint16_t> Via::rport() const {
    const auto v = params.value("rport");
    if (!v)
        return std::nullopt;
    const auto port = parseUnsigned(*v, 65535);
    return port ? std::optional<std::uint16_t>(std::uint16_t(*port)) : std::nullopt;
}

void Via::writeTo(std::string &out) const {
    out.append(protocolName).append("/").append(protocolVersion).append("/").append(transport).push_back(' ');
    // Parsing took the brackets off, and a host with a colon needs them again: "::1" with port
    // 5060 is written "[::1]:5060", as "::1:5060" would hide where the port starts.
    if (host.find(':') != std::string::npos)
        out.append("[").append(host).append("]");
    else
        out.append(host);
    if (port)
        out.append(":").append(std::to_string(*port));
    writeHeaderParams(out, params);
}

std::string Via::toString() const {
    std::string out;
    writeTo(out);
    return out;
}

// ---- CSeq ----------------------------------------------------------------------------------

std::optional<CSeq> CSeq::parse(std::string_view text) {
    // Trimming first keeps trailing whitespace out of the method, which is taken as all the text
    // after the number.
    text = trim(text);
    std::size_t pos = 0;
    const std::string_view digits = readWhile(text, pos, [](char c) { return isDigit(c); });
    const auto number = parseUnsigned(digits, 0xFFFFFFFFu);
    // The number has to be followed by whitespace, so both "314159" and "314159INVITE" fail.
    if (!number || pos >= text.size() || !isWhitespace(text[pos]))
        return std::nullopt;
    skipWhitespace(text, pos);
    const std::string_view method = text.substr(pos);
    // Testing the whole remainder as one token also refuses a further word, as in "1 INVITE x".
    if (!isToken(method))
        return std::nullopt;
    return CSeq{std::uint32_t(*number), std::string(method)};
}

std::string CSeq::toString() const { return std::to_string(number) + ' ' + method; }

// ---- ValueWithParams -----------------------------------------------------------------------

bool detail::parseValueWithParams(std::string_view text, ValueWithParams *out) {
    // pos is left on the first semicolon, or at the end when there is none, and parseHeaderParams
    // continues from there.
    std::size_t pos = text.find(';');
    if (pos == std::string_view::npos)
        pos = text.size();
    const std::string_view value = trim(text.substr(0, pos));
    if (value.empty())
        return false;
    bool spaced = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (isWhitespace(c)) {
            // Only whitespace around the '/' of a media type is allowed.
            std::size_t j = i;
            // value is trimmed and not empty, so a run of whitespace has a character on each side
            // and both lookups below stay in range. In "application / sdp" the runs at 11 and 13
            // pass because value[12] is '/'; "a b" has no slash beside its run and fails.
            skipWhitespace(value, j);
            if (value[j] != '/' && value[i - 1] != '/')
                return false;
            spaced = true;
            // The loop increment then lands on j, the first character after the run.
            i = j - 1;
        } else if (!isTokenChar(c) && c != '/') {
            return false;
        }
    }
    if (out) {
        if (!spaced) {
            out->value = value;
        } else {
            out->value.clear();
            for (char c : value)
                if (!isWhitespace(c))
                    out->value.push_back(c);
        }
    }
    return parseHeaderParams(text, pos, out ? &out->params : nullptr);
}

std::optional<ValueWithParams> ValueWithParams::parse(std::string_view text) {
    return detail::parseInto<ValueWithParams>(text, detail::parseValueWithParams);
}

void ValueWithParams::writeTo(std::string &out) const {
    out.append(value);
    writeHeaderParams(out, params);
}

std::string ValueWithParams::toString() const {
    std::string out;
    writeTo(out);
    return out;
}

// ---- AuthHeader ----------------------------------------------------------------------------

bool detail::parseAuthHeader(std::string_view text, AuthHeader *out) {
    std::size_t pos = 0;
    skipWhitespace(text, pos);
    const std::string_view scheme = readWhile(text, pos, isTokenChar);
    // A scheme may stand alone, as in "Digest", but a character right after it has to be
    // whitespace.
    if (scheme.empty() || (pos < text.size() && !isWhitespace(text[pos])))
        return false;
    if (out)
        out->scheme = scheme;
    // Commas separate the parameters here, so parseHeaderParams does not fit. Each round takes an
    // empty element or one name=value pair, and unlike there the '=' and the value are required.
    for (;;) {
        skipWhitespace(text, pos);
        if (pos == text.size())
            return true;
        if (text[pos] == ',') { // empty list elements are allowed
            ++pos;
            continue;
        }
        const std::string_view name = readWhile(text, pos, isTokenChar);
        if (name.empty())
            return false;
        skipWhitespace(text, pos);
        if (pos >= text.size() || text[pos] != '=')
            return false;
        ++pos;
        skipWhitespace(text, pos);
        Parameter p;
        if (out)
            p.name = name;
        if (pos < text.size() && text[pos] == '"') {
            if (!readQuoted(text, pos, out ? &p.value.emplace() : nullptr))
                return false;
            p.quoted = true;
        } else {
            // Unquoted values are taken more freely than tokens: all characters up to a comma,
            // whitespace or quote belong to them, so '/' and '=' pass.
            const std::string_view value =
                readWhile(text, pos, [](char c) { return c != ',' && !isWhitespace(c) && c != '"'; });
            if (value.empty())
                return false;
            if (out)
                p.value.emplace(value);
        }
        if (out)
            out->params.append(std::move(p));
        skipWhitespace(text, pos);
        // After a value only a comma or the end may follow. The comma is not consumed here; the
        // next round skips it just as it skips an empty element.
        if (pos < text.size() && text[pos] != ',')
            return false;
    }
}

std::optional<AuthHeader> AuthHeader::parse(std::string_view text) {
    return detail::parseInto<AuthHeader>(text, detail::parseAuthHeader);
}

void AuthHeader::writeTo(std::string &out) const {
    out.append(scheme);
    // The first parameter is set off by a space, later ones by a comma that gets its own space
    // below, which gives: Digest realm="x", nonce="y".
    char separator = ' ';
    for (const auto &p : params) {
        out.push_back(separator);
        separator = ',';
        if (out.back() == ',')
            out.push_back(' ');
        out.append(p.name).push_back('=');
        // A parameter stored without a value is written as "name=", since value_or supplies an
        // empty string.
        if (p.quoted)
            appendQuoted(out, p.value.value_or(std::string()));
        else
            out.append(p.value.value_or(std::string()));
    }
}

std::string AuthHeader::toString() const {
    std::string out;
    writeTo(out);
    return out;
}

// ---- RetryAfter ----------------------------------------------------------------------------

bool detail::parseRetryAfter(std::string_view text, RetryAfter *out) {
    std::size_t pos = 0;
    skipWhitespace(text, pos);
    const auto seconds = parseUnsigned(readWhile(text, pos, [](char c) { return isDigit(c); }), 0xFFFFFFFFu);
    if (!seconds)
        return false;
    skipWhitespace(text, pos);
    std::string_view comment;
    if (pos < text.size() && text[pos] == '(') {
        // The loop starts on the opening parenthesis, so depth becomes 1 at once and returns to 0
        // at its partner. "120 (in (a) bit)" therefore gives the comment "in (a) bit".
        int depth = 0;
        const std::size_t start = pos + 1;
        for (; pos < text.size(); ++pos) {
            // The character after a backslash is skipped, so "\)" does not close the comment. The
            // escape stays in the stored text, which lets toString() write it back unchanged.
            if (text[pos] == '\\')
                ++pos;
            else if (text[pos] == '(')
                ++depth;
            else if (text[pos] == ')' && --depth == 0)
                break;
        }
        // The comment was never closed. A backslash as the last character moves pos one past the
        // size, hence >= and not ==.
        if (pos >= text.size())
            return false;
        comment = text.substr(start, pos - start);
        ++pos;
    }
    if (out) {
        out->seconds = std::uint32_t(*seconds);
        out->comment = comment;
    }
    return parseHeaderParams(text, pos, out ? &out->params : nullptr);
}

std::optional<RetryAfter> RetryAfter::parse(std::string_view text) {
    return detail::parseInto<RetryAfter>(text, detail::parseRetryAfter);
}

std::string RetryAfter::toString() const {
    std::string out = std::to_string(seconds);
    if (!comment.empty())
        out.append(" (").append(comment).append(")");
    writeHeaderParams(out, params);
    return out;
}

// ---- Replaces ------------------------------------------------------------------------------

std::optional<Replaces> Replaces::parse(std::string_view text) {
    std::size_t pos = text.find(';');
    // Both tags are required parameters, so text without a semicolon cannot be complete.
    if (pos == std::string_view::npos)
        return std::nullopt;
    Replaces result;
    const std::string_view callId = trim(text.substr(0, pos));
    if (!isValidCallId(callId))
        return std::nullopt;
    result.callId = callId;
    Parameters params;
    // The whole list must be well formed, but only three names are kept. Other parameters are
    // dropped and do not come back in toString().
    if (!parseHeaderParams(text, pos, &params))
        return std::nullopt;
    const auto toTag = params.value("to-tag");
    const auto fromTag = params.value("from-tag");
    if (!toTag || !fromTag)
        return std::nullopt;
    result.toTag = *toTag;
    result.fromTag = *fromTag;
    // Presence alone sets the flag; a value given to it is not looked at.
    result.earlyOnly = params.has("early-only");
    return result;
}

std::string Replaces::toString() const {
    std::string out = callId;
    out.append(";to-tag=").append(toTag).append(";from-tag=").append(fromTag);
    if (earlyOnly)
        out.append(";early-only");
    return out;
}

// ---- scalars -------------------------------------------------------------------------------

std::optional<std::uint32_t> parseDeltaSeconds(std::string_view text) {
    // The bound is the largest 32-bit number, 4294967295, so the cast below loses nothing.
    const auto v = parseUnsigned(trim(text), 0xFFFFFFFFu);
    return v ? std::optional<std::uint32_t>(std::uint32_t(*v)) : std::nullopt;
}

bool isValidSipDate(std::string_view text) {
    // rfc1123-date = wkday "," SP date1 SP time SP "GMT", e.g. "Sat, 13 Nov 2010 23:29:00 GMT"
    static constexpr std::array<std::string_view, 7> days = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    text = trim(text);
    // The layout has a fixed width, and this test keeps all the fixed offsets used below in range.
    if (text.size() != 29)
        return false;
    auto oneOf = [](std::string_view s, const auto &list) {
        for (auto item : list)
            if (s == item)
                return true;
        return false;
    };
    auto digits = [&](std::size_t at, std::size_t n) {
        for (std::size_t i = at; i < at + n; ++i)
            if (!isDigit(text[i]))
                return false;
        return true;
    };
    // In the example above "13" sits at 5, "Nov" at 8, "2010" at 12, the time at 17 and " GMT" at
    // 25. This tests the layout: names must match in case, numbers need only be digits.
    return oneOf(text.substr(0, 3), days) && text.substr(3, 2) == ", " && digits(5, 2) && text[7] == ' ' &&
           oneOf(text.substr(8, 3), months) && text[11] == ' ' && digits(12, 4) && text[16] == ' ' && digits(17, 2) &&
           text[19] == ':' && digits(20, 2) && text[22] == ':' && digits(23, 2) && text.substr(25) == " GMT";
}

bool isValidCallId(std::string_view text) {
    const std::size_t at = text.find('@');
    auto isWord = [](std::string_view w) {
        if (w.empty())
            return false;
        for (char c : w)
            if (!isWordChar(c))
                return false;
        return true;
    };
    // Without '@' the whole text is one word. With it both sides must be non-empty, so "a@" and
    // "@b" fail.
    if (at == std::string_view::npos)
        return isWord(text);
    return isWord(text.substr(0, at)) && isWord(text.substr(at + 1));
}

} // namespace kivora::sip

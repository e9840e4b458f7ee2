/*
 * Turns URI text into a Uri and back. Reading splits off the scheme, then hands the rest to the
 * SIP or tel reader, or keeps it undecoded for other schemes. Each reader takes an optional
 * output: with null it only checks, otherwise it stores decoded parts as it goes, so a refusal can
 * leave the output half filled. Writing escapes each part again with the same character classes
 * used for reading, so changing a class alters both directions together.
 */
#include "libs/sip/message/sip_uri.h"

#include "libs/sip/message/sip_grammar.h"
#include "libs/sip/message/value_parsers.h"

namespace kivora::sip {

using namespace grammar;

namespace {

constexpr std::uint16_t UserChars = Alnum | Mark | UserUnreserved;
constexpr std::uint16_t PasswordChars = Alnum | Mark | PasswordExtra;
constexpr std::uint16_t ParamChars = Alnum | Mark | ParamUnreserved;
constexpr std::uint16_t HeaderChars = Alnum | Mark | HeaderUnreserved;

// Checks the characters and escapes of one part and, when out is given, decodes it there.
bool decodePart(std::string_view s, std::uint16_t classes, std::string *out) {
    // A '%' skips the class check here and is judged afterwards by the escape helpers, so text
    // without escapes is copied straight over.
    bool escaped = false;
    for (char c : s) {
        if (c == '%')
            escaped = true;
        else if (!is(c, classes))
            return false;
    }
    if (!escaped) {
        if (out)
            out->assign(s);
        return true;
    }
    if (!out)
        return hasValidEscapes(s);
    auto decoded = unescape(s);
    if (!decoded)
        return false;
    *out = std::move(*decoded);
    return true;
}

bool isTelChar(char c) {
    return is(c, Hex) || c == '+' || c == '*' || c == '#' || c == '-' || c == '.' || c == '(' || c == ')' || c == 'p' ||
           c == 'w' || c == 'P' || c == 'W';
}

// Checks the characters and requires a colon, because isIpv6Host later goes by the colon to decide
// whether the host is written in brackets. Empty brackets are refused.
bool isValidIpv6(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!is(c, Hex) && c != ':' && c != '.')
            return false;
    return s.find(':') != std::string_view::npos;
}

// ";name[=value]..." up to the end of s or a '?'; pos is at the ';'.
bool parseUriParams(std::string_view s, std::size_t &pos, Parameters *out) {
    while (pos < s.size() && s[pos] == ';') {
        const std::size_t start = ++pos;
        while (pos < s.size() && s[pos] != ';' && s[pos] != '?')
            ++pos;
        const std::string_view item = s.substr(start, pos - start);
        const std::size_t eq = item.find('=');
        const std::string_view name = item.substr(0, eq);
        // Refuses ";;" and a trailing ';', which both yield an empty item.
        if (name.empty())
            return false;
        Parameter p;
        if (!decodePart(name, ParamChars, out ? &p.name : nullptr))
            return false;
        if (eq != std::string_view::npos) {
            // emplace makes the value present even when it is empty, so ";lr=" and ";lr" stay
            // different and are each written back as they were read.
            if (!decodePart(item.substr(eq + 1), ParamChars, out ? &p.value.emplace() : nullptr))
                return false;
        }
        if (out)
            out->append(std::move(p));
    }
    return true;
}

bool parseUriHeaders(std::string_view s, std::vector<UriHeader> *out) {
    std::size_t pos = 0;
    // The bound is <= so that an empty last item is still looked at. For "a=1&" the size is 4 and
    // the second round starts at pos 4 with an empty item, which has no '=' and is refused; a bare
    // '?' fails the same way. After a proper last item pos is size + 1 and the loop ends.
    while (pos <= s.size()) {
        std::size_t end = s.find('&', pos);
        if (end == std::string_view::npos)
            end = s.size();
        const std::string_view item = s.substr(pos, end - pos);
        const std::size_t eq = item.find('=');
        if (eq == 0 || eq == std::string_view::npos)
            return false;
        UriHeader h;
        if (!decodePart(item.substr(0, eq), HeaderChars, out ? &h.name : nullptr) ||
            !decodePart(item.substr(eq + 1), HeaderChars, out ? &h.value : nullptr))
            return false;
        if (out)
            out->push_back(std::move(h));
        pos = end + 1;
    }
    return true;
}

bool parseSipRest(std::string_view rest, Uri *uri) {
    std::string_view hostPart = rest;
    const std::size_t at = rest.find('@');
    if (at != std::string_view::npos) {
        const std::string_view userInfo = rest.substr(0, at);
        hostPart = rest.substr(at + 1);
        const std::size_t colon = userInfo.find(':');
        const std::string_view user = userInfo.substr(0, colon);
        if (user.empty() || !decodePart(user, UserChars, uri ? &uri->user : nullptr))
            return false;
        // A colon with nothing after it gives a password that is present but empty, unlike no
        // colon at all.
        if (colon != std::string_view::npos &&
            !decodePart(userInfo.substr(colon + 1), PasswordChars, uri ? &uri->password.emplace() : nullptr))
            return false;
    }

    std::size_t pos = 0;
    std::string_view host;
    if (!hostPart.empty() && hostPart[0] == '[') {
        const std::size_t close = hostPart.find(']');
        if (close == std::string_view::npos || !isValidIpv6(hostPart.substr(1, close - 1)))
            return false;
        // The brackets are dropped: in "[2001:db8::1]:5060" close is 12, the host is the 11
        // characters between, and pos becomes 13, at the port's colon.
        host = hostPart.substr(1, close - 1);
        pos = close + 1;
    } else {
        while (pos < hostPart.size() && is(hostPart[pos], HostChar))
            ++pos;
        if (pos == 0)
            return false;
        host = hostPart.substr(0, pos);
    }
    if (uri)
        uri->host = host;
    if (pos < hostPart.size() && hostPart[pos] == ':') {
        const std::size_t start = ++pos;
        while (pos < hostPart.size() && isDigit(hostPart[pos]))
            ++pos;
        // The limit of 65535 lets the value fit the 16-bit port field without being cut.
        const auto port = parseUnsigned(hostPart.substr(start, pos - start), 65535);
        if (!port)
            return false;
        if (uri)
            uri->port = std::uint16_t(*port);
    }
    if (!parseUriParams(hostPart, pos, uri ? &uri->params : nullptr))
        return false;
    if (pos < hostPart.size() && hostPart[pos] == '?') {
        if (!parseUriHeaders(hostPart.substr(pos + 1), uri ? &uri->headers : nullptr))
            return false;
        pos = hostPart.size();
    }
    // Anything left over, such as text directly after a closing ']', makes the whole URI invalid.
    return pos == hostPart.size();
}

bool parseTelRest(std::string_view rest, Uri *uri) {
    // The number may carry escapes (a '#' travels as %23).
    std::size_t pos = 0;
    while (pos < rest.size() && (isTelChar(rest[pos]) || rest[pos] == '%'))
        ++pos;
    const std::string_view number = rest.substr(0, pos);
    if (pos == 0 || !hasValidEscapes(number))
        return false;
    // Dereferencing the result relies on the escape check just above.
    if (uri)
        uri->user = *unescape(number);
    if (!parseUriParams(rest, pos, uri ? &uri->params : nullptr))
        return false;
    // Parameters stop at a '?', so a tel URI with a header part is refused here.
    return pos == rest.size();
}

// Writes an opaque URI body so that text set from outside can never leave the URI: the
// bytes a parsed one cannot hold become %XX, everything else (escapes included) stays.
void appendOpaque(std::string &out, std::string_view s) {
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        // The unsigned copy matters where char is signed: bytes from 0x80 up would be negative and
        // be caught by the wrong test. '%' is left alone because opaque text was never decoded;
        // encoding it would turn "%20" into "%2520".
        if (u <= 0x20 || u >= 0x7f || c == '<' || c == '>' || c == '"')
            appendPercentEncoded(out, c);
        else
            out.push_back(c);
    }
}

} // namespace

bool detail::parseUri(std::string_view text, Uri *out) {
    const std::size_t colon = text.find(':');
    // The scheme must start with a letter. Testing the colon position first guarantees that
    // text[0] exists.
    if (colon == 0 || colon == std::string_view::npos || !is(text[0], Alnum) || isDigit(text[0]))
        return false;
    const std::string_view scheme = text.substr(0, colon);
    for (char c : scheme)
        if (!is(c, Alnum | SchemeExtra))
            return false;
    const std::string_view rest = text.substr(colon + 1);

    if (iequals(scheme, "sip") || iequals(scheme, "sips")) {
        // The comparison ignored case, so only the length still tells "sip" from "sips".
        if (out)
            out->scheme = scheme.size() == 3 ? Uri::Scheme::Sip : Uri::Scheme::Sips;
        return parseSipRest(rest, out);
    }
    if (iequals(scheme, "tel")) {
        if (out)
            out->scheme = Uri::Scheme::Tel;
        return parseTelRest(rest, out);
    }
    // Any other scheme is kept opaque; it only has to be one printable word.
    if (rest.empty())
        return false;
    for (char c : rest) {
        const auto u = static_cast<unsigned char>(c);
        // Must refuse the same bytes that appendOpaque escapes, so that parsed opaque text is
        // written back unchanged.
        if (u <= 0x20 || u >= 0x7f || c == '<' || c == '>' || c == '"')
            return false;
    }
    if (out) {
        out->scheme = Uri::Scheme::Other;
        out->otherScheme = scheme;
        out->opaque = rest;
    }
    return true;
}

// A half-filled Uri from a failed parse is discarded by parseInto and never reaches the caller.
std::optional<Uri> Uri::parse(std::string_view text) { return detail::parseInto<Uri>(text, detail::parseUri); }

// Takes the parts as given, in decoded form and without checking them; escaping happens when the
// URI is written.
Uri Uri::sip(std::string_view user, std::string_view host, std::optional<std::uint16_t> port) {
    Uri uri;
    uri.user = user;
    uri.host = host;
    uri.port = port;
    return uri;
}

std::string_view Uri::schemeName() const {
    switch (scheme) {
    case Scheme::Sip:
        return "sip";
    case Scheme::Sips:
        return "sips";
    case Scheme::Tel:
        return "tel";
    case Scheme::Other:
        break;
    }
    // The view points into this Uri, so it must not outlive it or a change to otherScheme.
    return otherScheme;
}

std::string Uri::hostPort() const {
    std::string out;
    appendHostPort(out);
    return out;
}

void Uri::appendHostPort(std::string &out) const {
    // A host set from outside is escaped rather than trusted to be a host name.
    if (isIpv6Host()) {
        out.push_back('[');
        for (char c : host) {
            if (is(c, Hex) || c == ':' || c == '.')
                out.push_back(c);
            else
                appendPercentEncoded(out, c);
        }
        out.push_back(']');
    } else {
        appendEscaped(out, host, HostChar);
    }
    // No default port is filled in, so a URI without a port stays distinct from one that names it.
    if (port)
        out.append(":").append(std::to_string(*port));
}

// Names match regardless of case and the first match wins. The view refers to the stored header
// value.
std::optional<std::string_view> Uri::header(std::string_view name) const {
    for (const auto &h : headers)
        if (iequals(h.name, name))
            return std::string_view(h.value);
    return std::nullopt;
}

void Uri::writeTo(std::string &out) const {
    out.append(schemeName()).push_back(':');
    // Opaque URIs end here: params and headers are not written for them.
    if (scheme == Scheme::Other) {
        appendOpaque(out, opaque);
        return;
    }
    if (scheme == Scheme::Tel) {
        // '#' would start a fragment, so it travels escaped like anything outside the number.
        for (char c : user) {
            // Reading accepts a plain '#', but writing escapes it: "5#" comes out as "5%23", which
            // reads back as "5#".
            if (isTelChar(c) && c != '#')
                out.push_back(c);
            else
                appendPercentEncoded(out, c);
        }
    } else {
        // A password is written only along with a user, since the parser refuses an empty user
        // before the '@'.
        if (!user.empty()) {
            appendEscaped(out, user, UserChars);
            if (password) {
                out.push_back(':');
                appendEscaped(out, *password, PasswordChars);
            }
            out.push_back('@');
        }
        appendHostPort(out);
    }
    for (const auto &p : params) {
        out.push_back(';');
        appendEscaped(out, p.name, ParamChars);
        if (p.value) {
            out.push_back('=');
            appendEscaped(out, *p.value, ParamChars);
        }
    }
    char separator = '?';
    for (const auto &h : headers) {
        out.push_back(separator);
        separator = '&';
        appendEscaped(out, h.name, HeaderChars);
        out.push_back('=');
        appendEscaped(out, h.value, HeaderChars);
    }
}

std::string Uri::toString() const {
    std::string out;
    writeTo(out);
    return out;
}

} // namespace kivora::sip

#include "libs/sip/message/sip_uri.h"

#include "libs/sip/message/sip_grammar.h"

namespace kivora::sip {

using namespace grammar;

namespace {

constexpr std::uint16_t UserChars = Alnum | Mark | UserUnreserved;
constexpr std::uint16_t PasswordChars = Alnum | Mark | PasswordExtra;
constexpr std::uint16_t ParamChars = Alnum | Mark | ParamUnreserved;
constexpr std::uint16_t HeaderChars = Alnum | Mark | HeaderUnreserved;

bool allOf(std::string_view s, std::uint16_t classes)
{
    for (char c : s)
        if (c != '%' && !is(c, classes))
            return false;
    return true;
}

std::optional<std::string> decodePart(std::string_view s, std::uint16_t classes)
{
    if (!allOf(s, classes))
        return std::nullopt;
    if (s.find('%') == std::string_view::npos)
        return std::string(s);
    return unescape(s);
}

bool isTelChar(char c)
{
    return is(c, Hex) || c == '+' || c == '*' || c == '#' || c == '-' || c == '.' || c == '(' || c == ')'
        || c == 'p' || c == 'w' || c == 'P' || c == 'W';
}

bool isValidIpv6(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (!is(c, Hex) && c != ':' && c != '.')
            return false;
    return s.find(':') != std::string_view::npos;
}

// ";name[=value]..." up to the end of s or a '?'; pos is at the ';'.
bool parseUriParams(std::string_view s, std::size_t& pos, Parameters& out)
{
    while (pos < s.size() && s[pos] == ';') {
        const std::size_t start = ++pos;
        while (pos < s.size() && s[pos] != ';' && s[pos] != '?')
            ++pos;
        const std::string_view item = s.substr(start, pos - start);
        const std::size_t eq = item.find('=');
        const auto name = decodePart(item.substr(0, eq), ParamChars);
        if (!name || name->empty())
            return false;
        Parameter p{std::move(*name), std::nullopt, false};
        if (eq != std::string_view::npos) {
            auto value = decodePart(item.substr(eq + 1), ParamChars);
            if (!value)
                return false;
            p.value = std::move(*value);
        }
        out.append(std::move(p));
    }
    return true;
}

bool parseUriHeaders(std::string_view s, std::vector<UriHeader>& out)
{
    std::size_t pos = 0;
    while (pos <= s.size()) {
        std::size_t end = s.find('&', pos);
        if (end == std::string_view::npos)
            end = s.size();
        const std::string_view item = s.substr(pos, end - pos);
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            return false;
        auto name = decodePart(item.substr(0, eq), HeaderChars);
        auto value = decodePart(item.substr(eq + 1), HeaderChars);
        if (!name || name->empty() || !value)
            return false;
        out.push_back({std::move(*name), std::move(*value)});
        pos = end + 1;
    }
    return true;
}

bool parseSipRest(std::string_view rest, Uri& uri)
{
    std::string_view hostPart = rest;
    const std::size_t at = rest.find('@');
    if (at != std::string_view::npos) {
        const std::string_view userInfo = rest.substr(0, at);
        hostPart = rest.substr(at + 1);
        const std::size_t colon = userInfo.find(':');
        auto user = decodePart(userInfo.substr(0, colon), UserChars);
        if (!user || user->empty())
            return false;
        uri.user = std::move(*user);
        if (colon != std::string_view::npos) {
            auto password = decodePart(userInfo.substr(colon + 1), PasswordChars);
            if (!password)
                return false;
            uri.password = std::move(*password);
        }
    }

    std::size_t pos = 0;
    if (!hostPart.empty() && hostPart[0] == '[') {
        const std::size_t close = hostPart.find(']');
        if (close == std::string_view::npos || !isValidIpv6(hostPart.substr(1, close - 1)))
            return false;
        uri.host = hostPart.substr(1, close - 1);
        pos = close + 1;
    } else {
        while (pos < hostPart.size() && is(hostPart[pos], HostChar))
            ++pos;
        if (pos == 0)
            return false;
        uri.host = hostPart.substr(0, pos);
    }
    if (pos < hostPart.size() && hostPart[pos] == ':') {
        const std::size_t start = ++pos;
        while (pos < hostPart.size() && isDigit(hostPart[pos]))
            ++pos;
        const auto port = parseUnsigned(hostPart.substr(start, pos - start), 65535);
        if (!port)
            return false;
        uri.port = std::uint16_t(*port);
    }
    if (!parseUriParams(hostPart, pos, uri.params))
        return false;
    if (pos < hostPart.size() && hostPart[pos] == '?') {
        if (!parseUriHeaders(hostPart.substr(pos + 1), uri.headers))
            return false;
        pos = hostPart.size();
    }
    return pos == hostPart.size();
}

bool parseTelRest(std::string_view rest, Uri& uri)
{
    std::size_t pos = 0;
    while (pos < rest.size() && isTelChar(rest[pos]))
        ++pos;
    if (pos == 0)
        return false;
    uri.user = rest.substr(0, pos);
    if (!parseUriParams(rest, pos, uri.params))
        return false;
    return pos == rest.size();
}

} // namespace

std::optional<Uri> Uri::parse(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon == 0 || colon == std::string_view::npos || !is(text[0], Alnum) || isDigit(text[0]))
        return std::nullopt;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '<' || c == '>' || c == '"')
            return std::nullopt;
    }
    const std::string_view scheme = text.substr(0, colon);
    for (char c : scheme)
        if (!is(c, Alnum | SchemeExtra))
            return std::nullopt;
    const std::string_view rest = text.substr(colon + 1);

    Uri uri;
    if (iequals(scheme, "sip") || iequals(scheme, "sips")) {
        uri.scheme = scheme.size() == 3 ? Scheme::Sip : Scheme::Sips;
        if (!parseSipRest(rest, uri))
            return std::nullopt;
    } else if (iequals(scheme, "tel")) {
        uri.scheme = Scheme::Tel;
        if (!parseTelRest(rest, uri))
            return std::nullopt;
    } else {
        if (rest.empty())
            return std::nullopt;
        uri.scheme = Scheme::Other;
        uri.otherScheme = scheme;
        uri.opaque = rest;
    }
    return uri;
}

Uri Uri::sip(std::string_view user, std::string_view host, std::optional<std::uint16_t> port)
{
    Uri uri;
    uri.user = user;
    uri.host = host;
    uri.port = port;
    return uri;
}

std::string_view Uri::schemeName() const
{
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
    return otherScheme;
}

std::string Uri::hostPort() const
{
    std::string out;
    if (isIpv6Host())
        out.append("[").append(host).append("]");
    else
        out.append(host);
    if (port)
        out.append(":").append(std::to_string(*port));
    return out;
}

std::optional<std::string_view> Uri::header(std::string_view name) const
{
    for (const auto& h : headers)
        if (iequals(h.name, name))
            return std::string_view(h.value);
    return std::nullopt;
}

void Uri::writeTo(std::string& out) const
{
    out.append(schemeName()).push_back(':');
    if (scheme == Scheme::Other) {
        out.append(opaque);
        return;
    }
    if (scheme == Scheme::Tel) {
        out.append(user);
    } else {
        if (!user.empty()) {
            appendEscaped(out, user, UserChars);
            if (password) {
                out.push_back(':');
                appendEscaped(out, *password, PasswordChars);
            }
            out.push_back('@');
        }
        out.append(hostPort());
    }
    for (const auto& p : params) {
        out.push_back(';');
        appendEscaped(out, p.name, ParamChars);
        if (p.value) {
            out.push_back('=');
            appendEscaped(out, *p.value, ParamChars);
        }
    }
    char separator = '?';
    for (const auto& h : headers) {
        out.push_back(separator);
        separator = '&';
        appendEscaped(out, h.name, HeaderChars);
        out.push_back('=');
        appendEscaped(out, h.value, HeaderChars);
    }
}

std::string Uri::toString() const
{
    std::string out;
    writeTo(out);
    return out;
}

} // namespace kivora::sip

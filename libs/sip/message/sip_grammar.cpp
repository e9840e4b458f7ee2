#include "libs/sip/message/sip_grammar.h"

namespace kivora::sip::grammar {

bool isToken(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (!isTokenChar(c))
            return false;
    return true;
}

std::string_view trim(std::string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && isWhitespace(s[b]))
        ++b;
    while (e > b && isWhitespace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

std::optional<std::uint64_t> parseUnsigned(std::string_view digits, std::uint64_t max)
{
    if (digits.empty())
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : digits) {
        if (!isDigit(c))
            return std::nullopt;
        v = v * 10 + std::uint64_t(c - '0');
        if (v > max)
            return std::nullopt;
    }
    return v;
}

static int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> unescape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out.push_back(s[i]);
            continue;
        }
        if (i + 2 >= s.size())
            return std::nullopt;
        const int hi = hexValue(s[i + 1]);
        const int lo = hexValue(s[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(char(hi * 16 + lo));
        i += 2;
    }
    return out;
}

void appendEscaped(std::string& out, std::string_view s, std::uint16_t allowedClasses)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    for (char c : s) {
        if (is(c, Alnum | Mark | allowedClasses)) {
            out.push_back(c);
        } else {
            const auto u = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(digits[u >> 4]);
            out.push_back(digits[u & 15]);
        }
    }
}

std::optional<std::string> readQuoted(std::string_view s, std::size_t& pos)
{
    std::string out;
    for (std::size_t i = pos + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            pos = i + 1;
            return out;
        }
        if (c == '\\') {
            if (i + 1 >= s.size() || s[i + 1] == '\r' || s[i + 1] == '\n')
                return std::nullopt;
            out.push_back(s[++i]);
        } else if (c == '\r' || c == '\n') {
            return std::nullopt;
        } else {
            out.push_back(c);
        }
    }
    return std::nullopt;
}

void appendQuoted(std::string& out, std::string_view content)
{
    out.push_back('"');
    for (char c : content) {
        // Only these need the backslash; CR and LF cannot travel inside a quoted-string at all.
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back((c == '\r' || c == '\n') ? ' ' : c);
    }
    out.push_back('"');
}

void skipWhitespace(std::string_view s, std::size_t& pos)
{
    while (pos < s.size() && isWhitespace(s[pos]))
        ++pos;
}

} // namespace kivora::sip::grammar

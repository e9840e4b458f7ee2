/*
 * Converts text between its raw form and the two SIP encodings, percent escapes and
 * quoted-strings. The readers reject malformed input as a whole, while the writers append to the
 * caller's buffer and cannot report failure. hexValue serves both escape readers, and
 * appendEscaped hands every disallowed byte to appendPercentEncoded.
 */
#include "libs/sip/message/sip_grammar.h"

#include <cstring>

namespace kivora::sip::grammar {

static int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out.push_back(s[i]);
            continue;
        }
        // Both digits must exist: "%4" has size 2, so 0 + 2 >= 2 fails before s[i + 2] is read.
        if (i + 2 >= s.size())
            return std::nullopt;
        const int hi = hexValue(s[i + 1]);
        const int lo = hexValue(s[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // For example "%2F" gives 2 * 16 + 15 = 47, which is '/'.
        out.push_back(char(hi * 16 + lo));
        i += 2;
    }
    return out;
}

bool hasValidEscapes(std::string_view s) {
    // Resuming at i + 3 skips the two digits just checked.
    for (std::size_t i = s.find('%'); i != std::string_view::npos; i = s.find('%', i + 3))
        if (i + 2 >= s.size() || hexValue(s[i + 1]) < 0 || hexValue(s[i + 2]) < 0)
            return false;
    return true;
}

void appendPercentEncoded(std::string &out, char c) {
    static constexpr char digits[] = "0123456789ABCDEF";
    // char may be signed, and a negative value would index before digits; byte 0xE9 gives 14 and
    // 9, hence "%E9".
    const auto u = static_cast<unsigned char>(c);
    out.push_back('%');
    out.push_back(digits[u >> 4]);
    out.push_back(digits[u & 15]);
}

void appendEscaped(std::string &out, std::string_view s, std::uint16_t allowedClasses) {
    for (char c : s) {
        if (is(c, Alnum | Mark | allowedClasses))
            out.push_back(c);
        else
            appendPercentEncoded(out, c);
    }
}

// On failure neither pos nor out is changed, because both are written only after the whole string
// has been checked.
bool readQuoted(std::string_view s, std::size_t &pos, std::string *out) {
    // Find the closing quote with memchr, stepping over backslash pairs.
    const char *const begin = s.data() + pos + 1;
    const char *const end = s.data() + s.size();
    const char *p = begin;
    bool escaped = false;
    for (;;) {
        if (p >= end)
            return false;
        const char *quote = static_cast<const char *>(std::memchr(p, '"', std::size_t(end - p)));
        if (!quote)
            return false;
        const char *backslash = static_cast<const char *>(std::memchr(p, '\\', std::size_t(quote - p)));
        if (!backslash) {
            p = quote;
            break;
        }
        escaped = true;
        // Skips the escaped character too, so in a\"b the quote after the backslash does not end
        // the string.
        p = backslash + 2;
    }
    const std::string_view content(begin, std::size_t(p - begin));
    if (content.find('\r') != std::string_view::npos || content.find('\n') != std::string_view::npos)
        return false;
    if (out) {
        if (!escaped) {
            out->assign(content);
        } else {
            out->clear();
            // The scan above consumed backslashes in pairs, so one is always followed by another
            // character and ++j stays inside content.
            for (std::size_t j = 0; j < content.size(); ++j)
                out->push_back(content[j] == '\\' ? content[++j] : content[j]);
        }
    }
    pos = std::size_t(p - s.data()) + 1;
    return true;
}

void appendQuoted(std::string &out, std::string_view content) {
    out.push_back('"');
    for (char c : content) {
        // Only these need the backslash; CR and LF cannot travel inside a quoted-string at all.
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back((c == '\r' || c == '\n') ? ' ' : c);
    }
    out.push_back('"');
}

} // namespace kivora::sip::grammar

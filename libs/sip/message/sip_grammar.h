#pragma once

// Character classes and small scanning helpers shared by the message parsers (RFC 3261 §25.1).
// Internal to the message layer.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivora::sip::grammar {

enum CharClass : std::uint16_t {
    Alnum = 1 << 0,
    Mark = 1 << 1,             // - _ . ! ~ * ' ( )
    TokenExtra = 1 << 2,       // - . ! % * _ + ` ' ~
    WordExtra = 1 << 3,        // ( ) < > : \ " / [ ] ? { }
    UserUnreserved = 1 << 4,   // & = + $ , ; ? /
    PasswordExtra = 1 << 5,    // & = + $ ,
    ParamUnreserved = 1 << 6,  // [ ] / : & + $
    HeaderUnreserved = 1 << 7, // [ ] / ? : + $
    SchemeExtra = 1 << 8,      // + - .
    HostChar = 1 << 9,         // alnum - . _
    Hex = 1 << 10,
    Digit = 1 << 11,
    ListSpecial = 1 << 12, // " < > : characters that make a comma not split a list
};

constexpr std::array<std::uint16_t, 256> makeCharTable() {
    std::array<std::uint16_t, 256> t{};
    auto add = [&t](std::string_view chars, std::uint16_t cls) {
        for (char c : chars)
            t[static_cast<unsigned char>(c)] |= cls;
    };
    for (int c = '0'; c <= '9'; ++c)
        t[c] |= Alnum | HostChar | Hex | Digit;
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] |= Alnum | HostChar;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] |= Alnum | HostChar;
    add("abcdefABCDEF", Hex);
    add("-_.!~*'()", Mark);
    add("-.!%*_+`'~", TokenExtra);
    add("()<>:\\\"/[]?{}", WordExtra);
    add("&=+$,;?/", UserUnreserved);
    add("&=+$,", PasswordExtra);
    add("[]/:&+$", ParamUnreserved);
    add("[]/?:+$", HeaderUnreserved);
    add("+-.", SchemeExtra);
    add("-._", HostChar);
    add("\"<>", ListSpecial);
    return t;
}

inline constexpr std::array<std::uint16_t, 256> charTable = makeCharTable();

constexpr bool is(char c, std::uint16_t classes) { return (charTable[static_cast<unsigned char>(c)] & classes) != 0; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isTokenChar(char c) { return is(c, Alnum | TokenExtra); }
constexpr bool isWordChar(char c) { return is(c, Alnum | TokenExtra | WordExtra); }
constexpr bool isUnreserved(char c) { return is(c, Alnum | Mark); }
constexpr bool isWhitespace(char c) { return c == ' ' || c == '\t'; }

constexpr char toLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

constexpr bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (toLower(a[i]) != toLower(b[i]))
            return false;
    return true;
}

// The helpers below run for every character of a message, so they live here to be inlined.

inline bool isToken(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!isTokenChar(c))
            return false;
    return true;
}

inline std::string_view trim(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && isWhitespace(s[b]))
        ++b;
    while (e > b && isWhitespace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

inline void skipWhitespace(std::string_view s, std::size_t &pos) {
    while (pos < s.size() && isWhitespace(s[pos]))
        ++pos;
}

// Digits only, no sign, no overflow past max.
inline std::optional<std::uint64_t> parseUnsigned(std::string_view digits, std::uint64_t max) {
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

// Decodes %XX escapes; a '%' not followed by two hex digits fails.
std::optional<std::string> unescape(std::string_view s);
bool hasValidEscapes(std::string_view s);
// Escapes every byte that is not allowed raw in the given classes (alnum and mark always are).
void appendEscaped(std::string &out, std::string_view s, std::uint16_t allowedClasses);
void appendPercentEncoded(std::string &out, char c); // always "%XX"

// Reads a quoted-string starting at s[pos] == '"' into out (when given, unescaped) and moves
// pos past the closing quote; false when it never closes.
bool readQuoted(std::string_view s, std::size_t &pos, std::string *out);
void appendQuoted(std::string &out, std::string_view content);

// Splits a header value at top-level commas (outside quotes and angle brackets).
// Calls f(item) for each trimmed item; returns false if quotes or brackets do not balance.
template <typename F>
bool forEachCommaItem(std::string_view value, F &&f) {
    // Most values have neither quotes nor brackets: split them without the state machine.
    if (std::none_of(value.begin(), value.end(), [](char c) { return is(c, ListSpecial); })) {
        std::size_t start = 0;
        for (std::size_t comma = value.find(','); comma != std::string_view::npos; comma = value.find(',', start)) {
            f(trim(value.substr(start, comma - start)));
            start = comma + 1;
        }
        f(trim(value.substr(start)));
        return true;
    }
    bool inQuotes = false;
    bool inAngle = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (inQuotes) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inQuotes = false;
        } else if (c == '"') {
            inQuotes = true;
        } else if (c == '<') {
            inAngle = true;
        } else if (c == '>') {
            inAngle = false;
        } else if (c == ',' && !inAngle) {
            f(trim(value.substr(start, i - start)));
            start = i + 1;
        }
    }
    if (inQuotes || inAngle)
        return false;
    f(trim(value.substr(start)));
    return true;
}

} // namespace kivora::sip::grammar

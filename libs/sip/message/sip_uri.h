#pragma once

// A SIP, SIPS or TEL URI (RFC 3261 §19.1, RFC 3966), or any other absolute URI kept opaque.
// Parts are stored decoded (%XX undone) and escaped again when written, so a URI read and
// written back comes out in one canonical form. IPv6 hosts are stored without brackets.

#include "libs/sip/message/parameters.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivora::sip {

struct UriHeader {
    std::string name;
    std::string value;
    bool operator==(const UriHeader &) const = default;
};

struct Uri {
    enum class Scheme : std::uint8_t { Sip, Sips, Tel, Other };

    Scheme scheme = Scheme::Sip;
    std::string otherScheme; // scheme name as written, only for Scheme::Other
    std::string user;        // tel: the telephone number
    std::optional<std::string> password;
    std::string host; // "2001:db8::1" for "[2001:db8::1]"
    std::optional<std::uint16_t> port;
    Parameters params;
    std::vector<UriHeader> headers; // "?Replaces=..." and the like, decoded
    std::string opaque;             // text after "scheme:" for Scheme::Other

    // nullopt when the text is not a well-formed URI (whitespace, bad escapes, bad port, ...).
    static std::optional<Uri> parse(std::string_view text);
    static Uri sip(std::string_view user, std::string_view host, std::optional<std::uint16_t> port = std::nullopt);

    bool isSip() const { return scheme == Scheme::Sip || scheme == Scheme::Sips; }
    bool isIpv6Host() const { return host.find(':') != std::string::npos; }
    std::string_view schemeName() const;
    // "host" or "host:port", with brackets around an IPv6 host.
    std::string hostPort() const;
    std::optional<std::string_view> header(std::string_view name) const;

    void writeTo(std::string &out) const;
    std::string toString() const;

    bool operator==(const Uri &) const = default;

private:
    void appendHostPort(std::string &out) const;
};

} // namespace kivora::sip

#pragma once

// Typed forms of header field values. Each type parses one value (one comma-separated item
// where the header allows lists) and writes itself back in canonical form.
// parse() returns nullopt for malformed text.

#include "libs/sip/message/parameters.h"
#include "libs/sip/message/sip_uri.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivora::sip {

// name-addr / addr-spec with header parameters: From, To, Contact, Route, Record-Route,
// Refer-To, Referred-By, P-Asserted-Identity, Reply-To.
struct NameAddress {
    std::string displayName; // unquoted; empty when none
    Uri uri;
    Parameters params; // tag, expires, q, +sip.instance, reg-id, ...

    static std::optional<NameAddress> parse(std::string_view text);
    std::optional<std::string_view> tag() const { return params.value("tag"); }
    void writeTo(std::string &out) const; // always "name" <uri>;params
    std::string toString() const;
    bool operator==(const NameAddress &) const = default;
};

// One Via entry: "SIP/2.0/WSS host:port;branch=z9hG4bK...;received=...;rport=...".
struct Via {
    std::string protocolName = "SIP";
    std::string protocolVersion = "2.0";
    std::string transport; // "UDP", "TCP", "WS", "WSS", ... as written
    std::string host;      // without IPv6 brackets
    std::optional<std::uint16_t> port;
    Parameters params;

    static constexpr std::string_view magicCookie = "z9hG4bK";

    static std::optional<Via> parse(std::string_view text);
    std::optional<std::string_view> branch() const { return params.value("branch"); }
    // True when the branch marks an RFC 3261 transaction id.
    bool hasMagicCookie() const;
    std::optional<std::string_view> received() const { return params.value("received"); }
    bool hasRport() const { return params.has("rport"); }
    std::optional<std::uint16_t> rport() const;
    void writeTo(std::string &out) const;
    std::string toString() const;
    bool operator==(const Via &) const = default;
};

struct CSeq {
    std::uint32_t number = 0;
    std::string method;

    static std::optional<CSeq> parse(std::string_view text);
    std::string toString() const;
    bool operator==(const CSeq &) const = default;
};

// A value with trailing parameters: Content-Type ("application/sdp;charset=utf-8"), Event
// ("refer;id=7"), Subscription-State ("active;expires=60"), Content-Disposition, Reason.
struct ValueWithParams {
    std::string value; // whitespace around '/' removed
    Parameters params;

    static std::optional<ValueWithParams> parse(std::string_view text);
    void writeTo(std::string &out) const;
    std::string toString() const;
    bool operator==(const ValueWithParams &) const = default;
};

// WWW-Authenticate, Proxy-Authenticate, Authorization, Proxy-Authorization:
// "Digest realm=\"x\", nonce=\"y\", qop=\"auth\"". Parameters are comma-separated here.
struct AuthHeader {
    std::string scheme;
    Parameters params;

    static std::optional<AuthHeader> parse(std::string_view text);
    void writeTo(std::string &out) const;
    std::string toString() const;
    bool operator==(const AuthHeader &) const = default;
};

// Retry-After: "120 (comment);duration=60".
struct RetryAfter {
    std::uint32_t seconds = 0;
    std::string comment;
    Parameters params;

    static std::optional<RetryAfter> parse(std::string_view text);
    std::string toString() const;
    bool operator==(const RetryAfter &) const = default;
};

// The Replaces value of RFC 3891, also carried escaped inside a Refer-To URI.
struct Replaces {
    std::string callId;
    std::string toTag;
    std::string fromTag;
    bool earlyOnly = false;

    static std::optional<Replaces> parse(std::string_view text);
    std::string toString() const;
    bool operator==(const Replaces &) const = default;
};

// Parsers of simple scalar values; nullopt when malformed or out of range.
std::optional<std::uint32_t> parseDeltaSeconds(std::string_view text);
// True for an RFC 1123 date in GMT, the only form a Date header may take.
bool isValidSipDate(std::string_view text);
// Call-ID: word ["@" word].
bool isValidCallId(std::string_view text);

} // namespace kivora::sip

#pragma once

// Well-known SIP header names. Lookup accepts any letter case and the compact forms
// (i, m, f, t, v, l, c, k, s, e, o, r, b, u, x, y, a, j, d, n); serialisation always uses the
// full canonical name so written messages read the same whatever the peer sent.

#include <cstdint>
#include <string_view>

namespace kivora::sip {

enum class HeaderId : std::uint8_t {
    Other, // any header without an id; its name is kept as written
    Accept,
    AcceptContact,
    AcceptEncoding,
    AcceptLanguage,
    AlertInfo,
    Allow,
    AllowEvents,
    Authorization,
    CallId,
    CallInfo,
    Contact,
    ContentDisposition,
    ContentEncoding,
    ContentLanguage,
    ContentLength,
    ContentType,
    CSeq,
    Date,
    ErrorInfo,
    Event,
    Expires,
    From,
    Identity,
    IdentityInfo,
    InReplyTo,
    MaxForwards,
    MinExpires,
    MinSE,
    Organization,
    PAssertedIdentity,
    PPreferredIdentity,
    Priority,
    Privacy,
    ProxyAuthenticate,
    ProxyAuthorization,
    ProxyRequire,
    RAck,
    Reason,
    RecordRoute,
    ReferredBy,
    ReferTo,
    RejectContact,
    Replaces,
    ReplyTo,
    RequestDisposition,
    Require,
    RetryAfter,
    Route,
    RSeq,
    Server,
    SessionExpires,
    Subject,
    SubscriptionState,
    Supported,
    Timestamp,
    To,
    Unsupported,
    UserAgent,
    Via,
    Warning,
    WwwAuthenticate,
    Count_
};

// Case-insensitive; compact forms map to their header. Unknown names give HeaderId::Other.
HeaderId headerIdFromName(std::string_view name);
// The canonical full name ("Call-ID", "CSeq", "WWW-Authenticate"); empty for Other.
std::string_view canonicalHeaderName(HeaderId id);

} // namespace kivora::sip

#pragma once

// One SIP request or response.
//
// Parsing copies the received bytes once into the message; header fields are offsets into
// that copy. From, To, Via and Contact are built while the message is checked; every other
// typed value is parsed when asked for. Folded header lines are stored unfolded. Returned
// string_views and references stay valid until the message is changed or destroyed.
//
// Writing (toString) is canonical: full header names, values as stored, Content-Length last
// and always equal to the body size. Parsing the written text and writing again gives the
// same bytes.

#include "libs/base/result.h"
#include "libs/sip/message/header_names.h"
#include "libs/sip/message/header_values.h"
#include "libs/sip/message/sip_uri.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivora::sip {

// Caps that keep hostile input from costing unbounded memory or time.
struct ParseLimits {
    std::size_t maxMessageBytes = 64 * 1024;
    std::size_t maxHeaderCount = 128;
    std::size_t maxHeaderBytes = 8 * 1024; // one header field including its folded lines
    std::size_t maxBodyBytes = 48 * 1024;
};

// Why a response was made on this side instead of received: none for one off the wire.
enum class LocalResponseCause {
    None,
    NoAnswer,     // the transaction timed out (408)
    NotDelivered, // the request could not be sent, or the transport failed under it (503)
};

struct HeaderField {
    HeaderId id;
    std::string_view name; // canonical for known headers, as written otherwise
    std::string_view value;
};

class SipMessage {
public:
    // Parses one complete message (a WebSocket frame or a datagram). Besides framing it checks
    // the start line and every well-known header that is present (addresses, Via, CSeq and its
    // method, numbers, Date), so what it returns can be acted on. Missing headers are not an
    // error here: which ones a request needs is the transaction layer's call. A refused message
    // fails with the reason, for a log line.
    static Result<SipMessage> parse(std::string_view bytes, const ParseLimits &limits = {});

    static SipMessage makeRequest(std::string_view method, Uri requestUri);
    static SipMessage makeResponse(int statusCode, std::string_view reasonPhrase);

    bool isRequest() const { return statusCode_ == 0; }
    bool isResponse() const { return statusCode_ != 0; }
    // A response the transaction layer made up for a request that got none, and why.
    LocalResponseCause localCause() const { return localCause_; }
    void setLocalCause(LocalResponseCause cause) { localCause_ = cause; }

    // Requests
    std::string_view method() const { return view(method_); }
    const Uri &requestUri() const { return requestUri_; }
    void setRequestUri(Uri uri) { requestUri_ = std::move(uri); }

    // Responses
    int statusCode() const { return statusCode_; }
    std::string_view reasonPhrase() const { return view(reason_); }

    // Raw header fields in message order; a comma-separated line is one field.
    std::size_t headerCount() const { return fields_.size(); }
    HeaderField header(std::size_t index) const;
    bool hasHeader(HeaderId id) const;
    std::optional<std::string_view> headerValue(HeaderId id) const; // first field
    std::optional<std::string_view> headerValue(std::string_view name) const;
    std::vector<std::string_view> headerValues(HeaderId id) const; // every field
    // Every comma-separated item of every field of this header, in order.
    std::vector<std::string_view> headerItems(HeaderId id) const;

    // Header editing. CR and LF in values are replaced by spaces so a value can never start
    // a header of its own. Content-Length is managed by the writer and cannot be set.
    void addHeader(HeaderId id, std::string_view value);
    void addHeader(std::string_view name, std::string_view value);
    void prependHeader(HeaderId id, std::string_view value); // before the first of its kind
    void setHeader(HeaderId id, std::string_view value);     // replaces every field of that id
    void setHeader(std::string_view name, std::string_view value);
    void removeHeader(HeaderId id);
    void removeHeader(std::string_view name);

    // Typed reading. nullopt / empty when the header is absent or malformed.
    // From, To, Via and Contact, which every transaction reads, are built once (while parsing,
    // or on first use for a message built here) and returned by reference; the reference
    // stays valid until the message is edited.
    const std::optional<NameAddress> &from() const { return typed().from; }
    const std::optional<NameAddress> &to() const { return typed().to; }
    const std::vector<Via> &vias() const { return typed().vias; }
    std::optional<Via> topVia() const;
    const std::vector<NameAddress> &contacts() const { return typed().contacts; }
    std::string_view callId() const;
    std::optional<CSeq> cseq() const;
    bool isContactWildcard() const; // "Contact: *"
    std::vector<NameAddress> routes() const;
    std::vector<NameAddress> recordRoutes() const;
    std::optional<NameAddress> referTo() const;
    std::optional<NameAddress> referredBy() const;
    std::optional<std::uint32_t> maxForwards() const;
    std::optional<std::uint32_t> expires() const;
    std::optional<std::uint32_t> minExpires() const;
    std::optional<RetryAfter> retryAfter() const;
    std::optional<ValueWithParams> contentType() const;
    std::optional<ValueWithParams> event() const;
    std::optional<ValueWithParams> subscriptionState() const;
    std::vector<std::string> allow() const;
    std::vector<std::string> supported() const;
    std::vector<std::string> require() const;
    std::vector<std::string> tokenList(HeaderId id) const;  // any comma-separated token header
    std::vector<AuthHeader> authHeaders(HeaderId id) const; // WWW-/Proxy-Authenticate, (Proxy-)Authorization
    std::vector<NameAddress> nameAddresses(HeaderId id) const;

    // Body. setBody also sets Content-Type (or removes it for an empty body).
    std::string_view body() const { return view(body_); }
    void setBody(std::string_view body, std::string_view contentType);

    void writeTo(std::string &out) const;
    std::string toString() const;

private:
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Field {
        HeaderId id;
        Span name;
        Span value;
    };

    struct TypedHeaders {
        std::optional<NameAddress> from;
        std::optional<NameAddress> to;
        std::vector<Via> vias;
        std::vector<NameAddress> contacts;
    };

    const TypedHeaders &typed() const;
    void headersChanged() { typed_.reset(); }
    std::string_view view(Span s) const { return std::string_view(storage_).substr(s.offset, s.length); }
    Span store(std::string_view text);
    Span storeHeaderValue(std::string_view value);
    Field makeField(HeaderId id, std::string_view name, std::string_view value);
    std::optional<NameAddress> singleNameAddress(HeaderId id) const;
    std::optional<std::uint32_t> deltaSeconds(HeaderId id) const;
    std::optional<ValueWithParams> valueWithParams(HeaderId id) const;
    template <typename F>
    void forEachItem(HeaderId id, F &&f) const;

    friend class MessageParser;

    std::string storage_; // received bytes, then any text added later
    std::vector<Field> fields_;
    mutable std::optional<TypedHeaders> typed_; // filled lazily; single-threaded use like any value
    Span method_;
    Uri requestUri_;
    int statusCode_ = 0;
    Span reason_;
    Span body_;
    LocalResponseCause localCause_ = LocalResponseCause::None;
};

} // namespace kivora::sip

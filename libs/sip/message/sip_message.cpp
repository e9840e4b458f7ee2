/*
 * Keeps a SIP message as one text buffer, storage_, plus field records whose spans are offsets
 * into it, so records survive a reallocation while views handed to callers may not. Header edits
 * call headersChanged, append any new text and then change the record list. Readers scan the
 * records in order: single-value ones take the first match, and comma-list ones split each match
 * and skip empty items. From, To, Via and Contact are parsed together on first use and kept in
 * typed_. writeTo serialises the start line, the records, a computed Content-Length and the body.
 */
#include "libs/sip/message/sip_message.h"

#include "libs/sip/message/sip_grammar.h"
#include "libs/sip/message/value_parsers.h"

#include <algorithm>
#include <utility>

namespace kivora::sip {

using namespace grammar;

SipMessage SipMessage::makeRequest(std::string_view method, Uri requestUri) {
    SipMessage m;
    // Stored like a header value, so a line break in the method becomes a space and cannot end the
    // request line early.
    m.method_ = m.storeHeaderValue(method);
    m.requestUri_ = std::move(requestUri);
    return m;
}

SipMessage SipMessage::makeResponse(int statusCode, std::string_view reasonPhrase) {
    SipMessage m;
    // Keeps the status code at three digits within the SIP classes: 42 becomes 100 and 700 becomes
    // 699.
    m.statusCode_ = std::clamp(statusCode, 100, 699);
    m.reason_ = m.storeHeaderValue(reasonPhrase);
    return m;
}

SipMessage::Span SipMessage::store(std::string_view text) {
    const Span s{std::uint32_t(storage_.size()), std::uint32_t(text.size())};
    storage_.append(text);
    return s;
}

// Appends the value with CR and LF turned into spaces, so it cannot start a new header line, then
// trims it within the buffer. With 10 bytes already stored, " ab " fills 10 to 13; the span
// becomes offset 11, length 2, and the buffer is cut to 13. The skipped leading space stays
// behind, unreferenced.
SipMessage::Span SipMessage::storeHeaderValue(std::string_view value) {
    const std::size_t start = storage_.size();
    for (char c : value)
        storage_.push_back((c == '\r' || c == '\n') ? ' ' : c);
    const std::string_view stored = trim(std::string_view(storage_).substr(start));
    const auto offset = std::size_t(stored.data() - storage_.data());
    storage_.resize(offset + stored.size());
    return {std::uint32_t(offset), std::uint32_t(stored.size())};
}

SipMessage::Field SipMessage::makeField(HeaderId id, std::string_view name, std::string_view value) {
    Field f{id, {}, {}};
    // Known headers get their name from the id when read or written, so only an unrecognised name
    // needs its own text.
    if (id == HeaderId::Other)
        f.name = store(name);
    f.value = storeHeaderValue(value);
    return f;
}

HeaderField SipMessage::header(std::size_t index) const {
    const Field &f = fields_.at(index);
    return {f.id, f.id == HeaderId::Other ? view(f.name) : canonicalHeaderName(f.id), view(f.value)};
}

bool SipMessage::hasHeader(HeaderId id) const {
    return std::any_of(fields_.begin(), fields_.end(), [id](const Field &f) { return f.id == id; });
}

std::optional<std::string_view> SipMessage::headerValue(HeaderId id) const {
    for (const auto &f : fields_)
        if (f.id == id)
            return view(f.value);
    return std::nullopt;
}

// A recognised name is looked up by id, so it matches however it was spelled when added. Other
// names are compared without case, and only against fields that are themselves Other.
std::optional<std::string_view> SipMessage::headerValue(std::string_view name) const {
    const HeaderId id = headerIdFromName(name);
    if (id != HeaderId::Other)
        return headerValue(id);
    for (const auto &f : fields_)
        if (f.id == HeaderId::Other && iequals(view(f.name), name))
            return view(f.value);
    return std::nullopt;
}

// One view per field, not split at commas. The views point into storage_, so read or copy them
// before the next edit.
std::vector<std::string_view> SipMessage::headerValues(HeaderId id) const {
    std::vector<std::string_view> out;
    for (const auto &f : fields_)
        if (f.id == id)
            out.push_back(view(f.value));
    return out;
}

std::vector<std::string_view> SipMessage::headerItems(HeaderId id) const {
    std::vector<std::string_view> out;
    for (const auto &f : fields_)
        if (f.id == id)
            forEachCommaItem(view(f.value), [&out](std::string_view item) {
                // Empty items are dropped, so "a,,b" yields a and b. If quotes or brackets do not
                // balance, items already passed on before the end are kept and the remainder is
                // left out.
                if (!item.empty())
                    out.push_back(item);
            });
    return out;
}

void SipMessage::addHeader(HeaderId id, std::string_view value) {
    headersChanged();
    // Content-Length is computed from the body in writeTo, so a value given here is ignored. Other
    // carries no name, so such a header must go through the overload that takes one.
    if (id == HeaderId::ContentLength || id == HeaderId::Other)
        return;
    fields_.push_back(makeField(id, {}, value));
}

void SipMessage::addHeader(std::string_view name, std::string_view value) {
    const HeaderId id = headerIdFromName(name);
    if (id != HeaderId::Other)
        return addHeader(id, value);
    // A name that is empty or holds a space, colon or line break is not a token, and the header is
    // silently not added.
    if (isToken(name)) {
        headersChanged();
        fields_.push_back(makeField(id, name, value));
    }
}

void SipMessage::prependHeader(HeaderId id, std::string_view value) {
    headersChanged();
    if (id == HeaderId::ContentLength || id == HeaderId::Other)
        return;
    // The new field goes directly before the first one with this id, or to the very front when
    // there is none. Prepending Via c to [To, Via a, Via b] gives [To, Via c, Via a, Via b], which
    // makes c the topmost Via.
    auto first = std::find_if(fields_.begin(), fields_.end(), [id](const Field &f) { return f.id == id; });
    if (first == fields_.end())
        first = fields_.begin();
    const auto index = first - fields_.begin();
    Field f = makeField(id, {}, value);
    fields_.insert(fields_.begin() + index, f);
}

void SipMessage::setHeader(HeaderId id, std::string_view value) {
    headersChanged();
    if (id == HeaderId::ContentLength || id == HeaderId::Other)
        return;
    if (!hasHeader(id))
        return addHeader(id, value);
    const Span stored = storeHeaderValue(value);
    bool kept = false;
    // exchange returns the old value of kept: false for the first match, which stays, and true for
    // later ones, which are erased. The loop below then finds a single field to update, still in
    // its original position.
    std::erase_if(fields_, [&](const Field &f) { return f.id == id && std::exchange(kept, true); });
    for (auto &f : fields_)
        if (f.id == id)
            f.value = stored;
}

void SipMessage::setHeader(std::string_view name, std::string_view value) {
    const HeaderId id = headerIdFromName(name);
    if (id != HeaderId::Other)
        return setHeader(id, value);
    // Unlike the overload by id, this moves the header to the end of the list, since the old
    // fields are removed before the new one is appended.
    removeHeader(name);
    addHeader(name, value);
}

void SipMessage::removeHeader(HeaderId id) {
    headersChanged();
    // Only the records go; the text they pointed to is left in storage_.
    std::erase_if(fields_, [id](const Field &f) { return f.id == id; });
}

void SipMessage::removeHeader(std::string_view name) {
    const HeaderId id = headerIdFromName(name);
    if (id != HeaderId::Other)
        return removeHeader(id);
    headersChanged();
    std::erase_if(fields_, [&](const Field &f) { return f.id == HeaderId::Other && iequals(view(f.name), name); });
}

// ---- typed reading -------------------------------------------------------------------------

std::optional<NameAddress> SipMessage::singleNameAddress(HeaderId id) const {
    const auto v = headerValue(id);
    return v ? NameAddress::parse(*v) : std::nullopt;
}

std::optional<std::uint32_t> SipMessage::deltaSeconds(HeaderId id) const {
    const auto v = headerValue(id);
    return v ? parseDeltaSeconds(*v) : std::nullopt;
}

std::optional<ValueWithParams> SipMessage::valueWithParams(HeaderId id) const {
    const auto v = headerValue(id);
    return v ? ValueWithParams::parse(*v) : std::nullopt;
}

// Parses on the first call and returns the stored result afterwards. The helpers used here read
// fields_ directly and must not call typed() themselves, or they would recurse before typed_ is
// set.
const SipMessage::TypedHeaders &SipMessage::typed() const {
    if (!typed_) {
        TypedHeaders t;
        t.from = singleNameAddress(HeaderId::From);
        t.to = singleNameAddress(HeaderId::To);
        forEachItem(HeaderId::Via, [&t](std::string_view item) {
            // Parses straight into a new last element and removes it again on failure, so a
            // malformed Via is skipped without losing the others.
            if (!detail::parseVia(item, &t.vias.emplace_back()))
                t.vias.pop_back();
        });
        // "*" stands for all bindings and is not an address, so contacts stays empty for it.
        if (!isContactWildcard())
            t.contacts = nameAddresses(HeaderId::Contact);
        // Assigned only once everything is built, so an exception during parsing leaves typed_
        // empty and not half filled.
        typed_ = std::move(t);
    }
    return *typed_;
}

std::optional<NameAddress> SipMessage::referTo() const { return singleNameAddress(HeaderId::ReferTo); }
std::optional<NameAddress> SipMessage::referredBy() const { return singleNameAddress(HeaderId::ReferredBy); }

std::string_view SipMessage::callId() const { return headerValue(HeaderId::CallId).value_or(std::string_view()); }

std::optional<CSeq> SipMessage::cseq() const {
    const auto v = headerValue(HeaderId::CSeq);
    return v ? CSeq::parse(*v) : std::nullopt;
}

// Walks the same items as headerItems but passes each to f at once, without building a vector
// first.
template <typename F>
void SipMessage::forEachItem(HeaderId id, F &&f) const {
    for (const auto &field : fields_)
        if (field.id == id)
            forEachCommaItem(view(field.value), [&f](std::string_view item) {
                if (!item.empty())
                    f(item);
            });
}

std::optional<Via> SipMessage::topVia() const {
    const auto &all = vias();
    return all.empty() ? std::nullopt : std::optional<Via>(all.front());
}

std::vector<NameAddress> SipMessage::nameAddresses(HeaderId id) const {
    std::vector<NameAddress> out;
    forEachItem(id, [&out](std::string_view item) {
        if (!detail::parseNameAddress(item, &out.emplace_back()))
            out.pop_back();
    });
    return out;
}

std::vector<NameAddress> SipMessage::routes() const { return nameAddresses(HeaderId::Route); }
std::vector<NameAddress> SipMessage::recordRoutes() const { return nameAddresses(HeaderId::RecordRoute); }

bool SipMessage::isContactWildcard() const {
    const auto v = headerValue(HeaderId::Contact);
    // Needs an exact match on the first Contact field; surrounding blanks were already trimmed if
    // the value went through storeHeaderValue.
    return v && *v == "*";
}

std::optional<std::uint32_t> SipMessage::maxForwards() const {
    const auto v = headerValue(HeaderId::MaxForwards);
    // Values above 255 are rejected, not clamped: "255" is returned, while "256" and "-1" give
    // nullopt.
    const auto n = v ? parseUnsigned(trim(*v), 255) : std::nullopt;
    return n ? std::optional<std::uint32_t>(std::uint32_t(*n)) : std::nullopt;
}

std::optional<std::uint32_t> SipMessage::expires() const { return deltaSeconds(HeaderId::Expires); }
std::optional<std::uint32_t> SipMessage::minExpires() const { return deltaSeconds(HeaderId::MinExpires); }

std::optional<RetryAfter> SipMessage::retryAfter() const {
    const auto v = headerValue(HeaderId::RetryAfter);
    return v ? RetryAfter::parse(*v) : std::nullopt;
}

std::optional<ValueWithParams> SipMessage::contentType() const { return valueWithParams(HeaderId::ContentType); }
std::optional<ValueWithParams> SipMessage::event() const { return valueWithParams(HeaderId::Event); }
std::optional<ValueWithParams> SipMessage::subscriptionState() const {
    return valueWithParams(HeaderId::SubscriptionState);
}

std::vector<std::string> SipMessage::tokenList(HeaderId id) const {
    // One pass per field: split at commas, trim, keep the items that are tokens.
    std::vector<std::string> out;
    out.reserve(16); // method and option-tag lists are short but rarely single
    for (const auto &field : fields_) {
        if (field.id != id)
            continue;
        const std::string_view value = view(field.value);
        std::size_t start = 0;
        // In "INVITE, ACK", 11 characters long, the items start at 0 and 7; start then becomes 12
        // and the loop ends. An empty value still takes one pass, which adds nothing.
        while (start <= value.size()) {
            std::size_t end = start;
            bool token = true;
            while (end < value.size() && value[end] != ',') {
                // Blanks are let through because they may surround the item. One inside it, as in
                // "foo bar", is caught by isToken after trimming.
                token = token && (isTokenChar(value[end]) || isWhitespace(value[end]));
                ++end;
            }
            const std::string_view item = trim(value.substr(start, end - start));
            if (token && !item.empty() && isToken(item))
                out.emplace_back(item);
            start = end + 1;
        }
    }
    return out;
}

std::vector<std::string> SipMessage::allow() const { return tokenList(HeaderId::Allow); }
std::vector<std::string> SipMessage::supported() const { return tokenList(HeaderId::Supported); }
std::vector<std::string> SipMessage::require() const { return tokenList(HeaderId::Require); }

// Each field is parsed whole, because commas in these headers also separate the parameters of a
// single challenge or credential. Fields that fail to parse are skipped.
std::vector<AuthHeader> SipMessage::authHeaders(HeaderId id) const {
    std::vector<AuthHeader> out;
    for (const auto &f : fields_)
        if (f.id == id)
            if (auto a = AuthHeader::parse(view(f.value)))
                out.push_back(std::move(*a));
    return out;
}

// ---- body and writing ----------------------------------------------------------------------

void SipMessage::setBody(std::string_view body, std::string_view contentType) {
    // Uses store, not storeHeaderValue, because line breaks and outer blanks are part of a body.
    // When the body is empty, contentType is ignored and any existing Content-Type is removed.
    body_ = store(body);
    if (body.empty())
        removeHeader(HeaderId::ContentType);
    else
        setHeader(HeaderId::ContentType, contentType);
}

void SipMessage::writeTo(std::string &out) const {
    out.reserve(out.size() + storage_.size() + 64);
    if (isRequest()) {
        out.append(method()).push_back(' ');
        requestUri_.writeTo(out);
        out.append(" SIP/2.0\r\n");
    } else {
        out.append("SIP/2.0 ").append(std::to_string(statusCode_)).push_back(' ');
        out.append(reasonPhrase()).append("\r\n");
    }
    for (const auto &f : fields_) {
        // Skipped so that the message carries exactly one Content-Length, the one written below
        // from the body's real size in bytes.
        if (f.id == HeaderId::ContentLength)
            continue;
        out.append(f.id == HeaderId::Other ? view(f.name) : canonicalHeaderName(f.id)).append(": ");
        out.append(view(f.value)).append("\r\n");
    }
    // The second CRLF is the blank line that separates headers from body; it is needed even when
    // the body is empty.
    out.append("Content-Length: ").append(std::to_string(body_.length)).append("\r\n\r\n");
    out.append(body());
}

std::string SipMessage::toString() const {
    std::string out;
    writeTo(out);
    return out;
}

} // namespace kivora::sip

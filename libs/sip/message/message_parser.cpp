/*
 * Parses one received SIP message into a SipMessage. The run goes through fixed stages: size and
 * framing checks, a copy of the input into the message, the start line, the header fields, the
 * body and last the header values. Most of the message is recorded as spans, offset and length
 * pairs, which are computed on the input but used on the copy, so both must begin with the same
 * bytes. Each stage returns a Result, and the first failure ends the run and replaces the partly
 * built message.
 */
#include "libs/sip/message/sip_grammar.h"
#include "libs/sip/message/sip_message.h"
#include "libs/sip/message/value_parsers.h"

#include <cstring>
#include <string>

namespace kivora::sip {

using namespace grammar;

// Framing, start line and header splitting in one pass over the received bytes, then a check
// of every well-known header present so that nothing malformed reaches the upper layers.
class MessageParser {
public:
    // The parser keeps references to limits and to the message inside result, so it lives only
    // within this call.
    static Result<SipMessage> parse(std::string_view in, const ParseLimits &limits) {
        // The message is built in place in the result, so it is never moved.
        Result<SipMessage> result{SipMessage()};
        MessageParser p(in, limits, result.value());
        if (Result<> checked = p.run(); !checked)
            result = Failure(checked.error());
        return result;
    }

private:
    MessageParser(std::string_view in, const ParseLimits &limits, SipMessage &msg)
        : in_(in), limits_(limits), msg_(msg) {}

    static constexpr std::string_view sipVersion = "SIP/2.0";

    // Header names are tokens, plain ASCII.
    static QString latin1(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

    Result<> run() {
        // The second bound holds whatever the limits say: it keeps the offsets within the 32 bits
        // that span() stores.
        if (in_.size() > limits_.maxMessageBytes || in_.size() > 0x7fffffffu)
            return Failure(QStringLiteral("message larger than %1 bytes").arg(limits_.maxMessageBytes));
        std::size_t pos = 0;
        while (in_.substr(pos, 2) == "\r\n") // keep-alive CRLFs before the start line
            pos += 2;
        // Everything before this point must be complete. Because the empty line exists, the later
        // searches for a line end inside the header section always find one.
        const std::size_t headerEnd = in_.find("\r\n\r\n", pos);
        if (headerEnd == std::string_view::npos)
            return Failure(QStringLiteral("no empty line after the header section"));

        msg_.storage_.reserve(in_.size() + 64);
        // The whole input is copied, skipped keep-alive line breaks included, so an offset into
        // in_ is also the offset into storage_. This has to come before the header stage, which
        // may store further values in the message.
        msg_.storage_.assign(in_);

        const std::size_t startEnd = in_.find("\r\n", pos);
        if (Result<> checked = parseStartLine(pos, startEnd); !checked)
            return checked;
        // The end passed here lies behind the CRLF of the last header line. With no headers at all
        // startEnd equals headerEnd, the range is empty and no field is added.
        if (Result<> checked = splitHeaders(startEnd + 2, headerEnd + 2); !checked)
            return checked;
        if (Result<> checked = frameBody(headerEnd + 4); !checked)
            return checked;
        return validateHeaders();
    }

    SipMessage::Span span(std::size_t begin, std::size_t end) const {
        return {std::uint32_t(begin), std::uint32_t(end - begin)};
    }

    Result<> parseStartLine(std::size_t begin, std::size_t end) {
        // In "INVITE sip:bob@x SIP/2.0" the spaces are at 6 and 16, so the URI is the nine
        // characters between them. A line that starts with the protocol name is a response
        // instead.
        const std::string_view line = in_.substr(begin, end - begin);
        if (line.starts_with("SIP/") || line.starts_with("sip/"))
            return parseStatusLine(line, begin);
        // Request-Line = Method SP Request-URI SP SIP-Version, single spaces, nothing after.
        const std::size_t sp1 = line.find(' ');
        if (sp1 == std::string_view::npos)
            return Failure(QStringLiteral("malformed request line"));
        const std::string_view method = line.substr(0, sp1);
        const std::size_t sp2 = line.find(' ', sp1 + 1);
        if (!isToken(method) || sp2 == std::string_view::npos)
            return Failure(QStringLiteral("malformed request line"));
        // The rest of the line is compared as a whole, so an extra space or word after the version
        // fails too.
        if (!iequals(line.substr(sp2 + 1), sipVersion))
            return Failure(QStringLiteral("unsupported SIP version"));
        auto uri = Uri::parse(line.substr(sp1 + 1, sp2 - sp1 - 1));
        if (!uri)
            return Failure(QStringLiteral("malformed Request-URI"));
        // RFC 3261 does not allow the "?name=value" part of a URI in a request line.
        if (!uri->headers.empty())
            return Failure(QStringLiteral("Request-URI carries headers"));
        msg_.method_ = span(begin, begin + sp1);
        msg_.requestUri_ = std::move(*uri);
        return {};
    }

    Result<> parseStatusLine(std::string_view line, std::size_t begin) {
        // Status-Line = SIP-Version SP Status-Code SP Reason-Phrase
        const std::size_t sp1 = line.find(' ');
        if (sp1 == std::string_view::npos || !iequals(line.substr(0, sp1), sipVersion))
            return Failure(QStringLiteral("unsupported SIP version"));
        const std::string_view rest = line.substr(sp1 + 1);
        // The code takes exactly three characters and then a space or the end, so "2000" is
        // refused while "200" without a phrase is accepted.
        if (rest.size() < 3 || (rest.size() > 3 && rest[3] != ' '))
            return Failure(QStringLiteral("malformed status code"));
        const auto code = parseUnsigned(rest.substr(0, 3), 999);
        if (!code || *code < 100 || *code > 699)
            return Failure(QStringLiteral("malformed status code"));
        // The line was cut at the first CRLF, but a lone CR or LF, or a zero byte, could still be
        // inside it.
        for (char c : rest)
            if (c == '\r' || c == '\n' || c == '\0')
                return Failure(QStringLiteral("malformed reason phrase"));
        msg_.statusCode_ = int(*code);
        // In "SIP/2.0 200 OK" sp1 is 7, so the phrase begins at 7 + 1 + 4 = 12. For "SIP/2.0 200"
        // the minimum is 3, which puts the start at the line end and gives an empty phrase.
        const std::size_t reasonBegin = begin + sp1 + 1 + std::min<std::size_t>(rest.size(), 4);
        msg_.reason_ = span(reasonBegin, begin + line.size());
        return {};
    }

    Result<> splitHeaders(std::size_t pos, std::size_t end) {
        msg_.fields_.reserve(16);
        while (pos < end) {
            // Only the line right after the start line can get here with leading whitespace;
            // further on such a line is taken as a continuation of the field before it.
            if (isWhitespace(in_[pos]))
                return Failure(QStringLiteral("header line starts with whitespace"));
            // A field runs until a CRLF not followed by whitespace (folded lines continue it).
            std::size_t fieldEnd = pos;
            bool folded = false;
            for (;;) {
                fieldEnd = in_.find("\r\n", fieldEnd);
                // "Subject: a", CRLF, " b" is one field: the CRLF is followed by a space, so the
                // search resumes behind it. The length test comes first so that in_ is not read
                // past its end.
                if (fieldEnd + 2 < in_.size() && isWhitespace(in_[fieldEnd + 2]) && fieldEnd < end) {
                    folded = true;
                    fieldEnd += 2;
                    continue;
                }
                break;
            }
            // The limit covers the whole field, with its name and all its continuation lines.
            if (fieldEnd - pos > limits_.maxHeaderBytes)
                return Failure(QStringLiteral("header field longer than %1 bytes").arg(limits_.maxHeaderBytes));
            // Tested before adding, so exactly maxHeaderCount fields are still accepted.
            if (msg_.fields_.size() >= limits_.maxHeaderCount)
                return Failure(QStringLiteral("more than %1 header fields").arg(limits_.maxHeaderCount));
            if (Result<> added = addField(pos, fieldEnd, folded); !added)
                return added;
            pos = fieldEnd + 2;
        }
        return {};
    }

    Result<> addField(std::size_t begin, std::size_t end, bool folded) {
        std::size_t pos = begin;
        while (pos < end && isTokenChar(in_[pos]))
            ++pos;
        const std::size_t nameEnd = pos;
        while (pos < end && isWhitespace(in_[pos]))
            ++pos;
        // Whitespace between name and colon is allowed, as in "Subject : x". The test for the end
        // has to precede the read of in_[pos].
        if (nameEnd == begin || pos == end || in_[pos] != ':')
            return Failure(QStringLiteral("malformed header line"));
        const std::string_view name = in_.substr(begin, nameEnd - begin);
        SipMessage::Field field{headerIdFromName(name), span(begin, nameEnd), {}};
        std::string_view value = in_.substr(pos + 1, end - pos - 1);
        std::string unfolded;
        // A folded value is not one contiguous piece of the input, so it is joined in a local
        // string: "a", CRLF, " b" becomes "a b".
        if (folded) {
            // Each CRLF of a continuation goes, its whitespace stays.
            unfolded.reserve(value.size());
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
                    ++i;
                else
                    unfolded.push_back(value[i]);
            }
            value = unfolded;
        }
        // Proper line breaks are gone by now, so a CR or LF still found is a lone one.
        if (std::memchr(value.data(), '\r', value.size()) || std::memchr(value.data(), '\n', value.size()))
            return Failure(QStringLiteral("stray line break in ") + latin1(name));
        if (folded) {
            // The message has to keep its own copy here, since unfolded is destroyed when this
            // function returns.
            field.value = msg_.storeHeaderValue(value);
        } else {
            const std::string_view trimmed = trim(value);
            // trimmed is a view into in_, so the pointer difference is its offset there. This
            // would not hold for a folded value, which lies in another buffer.
            const std::size_t offset = std::size_t(trimmed.data() - in_.data());
            field.value = span(offset, offset + trimmed.size());
        }
        msg_.fields_.push_back(field);
        return {};
    }

    Result<> frameBody(std::size_t bodyBegin) {
        const std::size_t available = in_.size() - bodyBegin;
        std::optional<std::uint64_t> length;
        for (const auto &f : msg_.fields_) {
            if (f.id != HeaderId::ContentLength)
                continue;
            // The value is read through the message and not from in_, because a folded one exists
            // only there.
            const auto value = parseUnsigned(msg_.view(f.value), 0xFFFFFFFFu);
            if (!value)
                return Failure(QStringLiteral("malformed Content-Length"));
            if (!length)
                length = value;
        }
        // Without Content-Length the body is the rest of the frame.
        const std::uint64_t bodyLength = length.value_or(available);
        if (bodyLength > limits_.maxBodyBytes)
            return Failure(QStringLiteral("body larger than %1 bytes").arg(limits_.maxBodyBytes));
        // A body may be shorter than what was received but not longer: with 14 bytes available, a
        // length of 10 is accepted and 20 fails.
        if (bodyLength > available)
            return Failure(QStringLiteral("Content-Length larger than the received body"));
        // Octets after the body (as in a datagram with trailing garbage) are ignored.
        msg_.body_ = span(bodyBegin, bodyBegin + bodyLength);
        return {};
    }

    // Checks the fields that are present; a missing header is no error here. Values of repeated
    // Via and Contact fields collect in one list each, in field order.
    Result<> validateHeaders() {
        // From, To, Via and Contact are built here once, for the typed getters to hand out.
        SipMessage::TypedHeaders &typed = msg_.typed_.emplace();
        bool wildcard = false;
        for (const auto &f : msg_.fields_) {
            if (!isValid(f, typed, wildcard))
                return Failure(QStringLiteral("malformed %1 header").arg(latin1(canonicalHeaderName(f.id))));
            if (f.id == HeaderId::CSeq && msg_.isRequest()) {
                // isValid has just accepted this same value, so the result can be used without a
                // test. The comparison is case-sensitive, and a response is left out because it
                // has no method of its own to compare.
                const auto cseq = CSeq::parse(msg_.view(f.value));
                if (cseq->method != msg_.method())
                    return Failure(QStringLiteral("CSeq method does not match the request method"));
            }
        }
        // A "*" in one Contact field empties the list, including entries that other Contact fields
        // added before or after it.
        if (wildcard)
            typed.contacts.clear();
        return {};
    }

    template <typename T>
    static bool buildItems(std::string_view value, std::vector<T> &out, bool (*parse)(std::string_view, T *)) {
        bool ok = true;
        // The item is appended before it is parsed, so a failed one stays in out; that does no
        // harm because the whole message is then refused. After a failure the && keeps later items
        // from being built.
        const bool balanced =
            forEachCommaItem(value, [&](std::string_view item) { ok = ok && parse(item, &out.emplace_back()); });
        return ok && balanced;
    }

    static bool buildSingle(std::string_view value, std::optional<NameAddress> &out) {
        // Only the first of a repeated single-value header is kept; the others are checked.
        if (out)
            return detail::parseNameAddress(value, nullptr);
        return detail::parseNameAddress(value, &out.emplace());
    }

    // The checking twin of buildItems: T is deduced from the parser, and the null target makes it
    // validate without building.
    template <typename T>
    static bool eachItem(std::string_view value, bool (*parse)(std::string_view, T *)) {
        bool ok = true;
        const bool balanced = forEachCommaItem(value, [&](std::string_view item) { ok = ok && parse(item, nullptr); });
        return ok && balanced;
    }

    // Apart from the typed headers only checks: nothing is built, getters parse when asked.
    bool isValid(const SipMessage::Field &f, SipMessage::TypedHeaders &typed, bool &wildcard) const {
        const std::string_view v = msg_.view(f.value);
        switch (f.id) {
        case HeaderId::From:
            return buildSingle(v, typed.from);
        case HeaderId::To:
            return buildSingle(v, typed.to);
        case HeaderId::ReferTo:
        case HeaderId::ReferredBy:
            return detail::parseNameAddress(v, nullptr);
        case HeaderId::Contact:
            // The wildcard is no address and would fail the name-addr parser, so it is handled
            // first and passed on through the flag.
            if (v == "*") {
                wildcard = true;
                return true;
            }
            return buildItems(v, typed.contacts, detail::parseNameAddress);
        case HeaderId::Route:
        case HeaderId::RecordRoute:
            return eachItem(v, detail::parseNameAddress);
        case HeaderId::Via:
            return buildItems(v, typed.vias, detail::parseVia);
        case HeaderId::CSeq:
            return CSeq::parse(v).has_value();
        case HeaderId::CallId:
            return isValidCallId(v);
        case HeaderId::MaxForwards:
            // Max-Forwards is limited to 0 to 255, so 70 passes and 256 is malformed.
            return parseUnsigned(v, 255).has_value();
        case HeaderId::Expires:
        case HeaderId::MinExpires:
            return parseDeltaSeconds(v).has_value();
        case HeaderId::RetryAfter:
            return detail::parseRetryAfter(v, nullptr);
        case HeaderId::Date:
            return isValidSipDate(v);
        case HeaderId::ContentType:
        case HeaderId::Event:
        case HeaderId::SubscriptionState:
            return detail::parseValueWithParams(v, nullptr);
        case HeaderId::Authorization:
        case HeaderId::ProxyAuthorization:
        case HeaderId::WwwAuthenticate:
        case HeaderId::ProxyAuthenticate:
            return detail::parseAuthHeader(v, nullptr);
        default:
            // Headers without a case are accepted as they are. Content-Length ends up here too, as
            // frameBody has already checked it.
            return true;
        }
    }

    // The caller's bytes, used for searching and for computing offsets. msg_ holds the copy that
    // those offsets are applied to.
    std::string_view in_;
    const ParseLimits &limits_;
    SipMessage &msg_;
};

Result<SipMessage> SipMessage::parse(std::string_view bytes, const ParseLimits &limits) {
    return MessageParser::parse(bytes, limits);
}

} // namespace kivora::sip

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
    static ParseResult parse(std::string_view in, const ParseLimits &limits) {
        // The message is built in place in the result, so it is never moved.
        ParseResult result;
        MessageParser p(in, limits, result.message.emplace());
        result.error = p.run();
        if (!result.error.empty())
            result.message.reset();
        return result;
    }

private:
    MessageParser(std::string_view in, const ParseLimits &limits, SipMessage &msg)
        : _in(in), _limits(limits), _msg(msg) {}

    static constexpr std::string_view sipVersion = "SIP/2.0";

    std::string run() {
        if (_in.size() > _limits.maxMessageBytes || _in.size() > 0x7fffffffu)
            return "message larger than " + std::to_string(_limits.maxMessageBytes) + " bytes";
        std::size_t pos = 0;
        while (_in.substr(pos, 2) == "\r\n") // keep-alive CRLFs before the start line
            pos += 2;
        const std::size_t headerEnd = _in.find("\r\n\r\n", pos);
        if (headerEnd == std::string_view::npos)
            return "no empty line after the header section";

        _msg._storage.reserve(_in.size() + 64);
        _msg._storage.assign(_in);

        const std::size_t startEnd = _in.find("\r\n", pos);
        if (auto error = parseStartLine(pos, startEnd); !error.empty())
            return error;
        if (auto error = splitHeaders(startEnd + 2, headerEnd + 2); !error.empty())
            return error;
        if (auto error = frameBody(headerEnd + 4); !error.empty())
            return error;
        return validateHeaders();
    }

    SipMessage::Span span(std::size_t begin, std::size_t end) const {
        return {std::uint32_t(begin), std::uint32_t(end - begin)};
    }

    std::string parseStartLine(std::size_t begin, std::size_t end) {
        const std::string_view line = _in.substr(begin, end - begin);
        if (line.starts_with("SIP/") || line.starts_with("sip/"))
            return parseStatusLine(line, begin);
        // Request-Line = Method SP Request-URI SP SIP-Version, single spaces, nothing after.
        const std::size_t sp1 = line.find(' ');
        if (sp1 == std::string_view::npos)
            return "malformed request line";
        const std::string_view method = line.substr(0, sp1);
        const std::size_t sp2 = line.find(' ', sp1 + 1);
        if (!isToken(method) || sp2 == std::string_view::npos)
            return "malformed request line";
        if (!iequals(line.substr(sp2 + 1), sipVersion))
            return "unsupported SIP version";
        auto uri = Uri::parse(line.substr(sp1 + 1, sp2 - sp1 - 1));
        if (!uri)
            return "malformed Request-URI";
        if (!uri->headers.empty())
            return "Request-URI carries headers";
        _msg._method = span(begin, begin + sp1);
        _msg._requestUri = std::move(*uri);
        return {};
    }

    std::string parseStatusLine(std::string_view line, std::size_t begin) {
        // Status-Line = SIP-Version SP Status-Code SP Reason-Phrase
        const std::size_t sp1 = line.find(' ');
        if (sp1 == std::string_view::npos || !iequals(line.substr(0, sp1), sipVersion))
            return "unsupported SIP version";
        const std::string_view rest = line.substr(sp1 + 1);
        if (rest.size() < 3 || (rest.size() > 3 && rest[3] != ' '))
            return "malformed status code";
        const auto code = parseUnsigned(rest.substr(0, 3), 999);
        if (!code || *code < 100 || *code > 699)
            return "malformed status code";
        for (char c : rest)
            if (c == '\r' || c == '\n' || c == '\0')
                return "malformed reason phrase";
        _msg._statusCode = int(*code);
        const std::size_t reasonBegin = begin + sp1 + 1 + std::min<std::size_t>(rest.size(), 4);
        _msg._reason = span(reasonBegin, begin + line.size());
        return {};
    }

    std::string splitHeaders(std::size_t pos, std::size_t end) {
        _msg._fields.reserve(16);
        while (pos < end) {
            if (isWhitespace(_in[pos]))
                return "header line starts with whitespace";
            // A field runs until a CRLF not followed by whitespace (folded lines continue it).
            std::size_t fieldEnd = pos;
            bool folded = false;
            for (;;) {
                fieldEnd = _in.find("\r\n", fieldEnd);
                if (fieldEnd + 2 < _in.size() && isWhitespace(_in[fieldEnd + 2]) && fieldEnd < end) {
                    folded = true;
                    fieldEnd += 2;
                    continue;
                }
                break;
            }
            if (fieldEnd - pos > _limits.maxHeaderBytes)
                return "header field longer than " + std::to_string(_limits.maxHeaderBytes) + " bytes";
            if (_msg._fields.size() >= _limits.maxHeaderCount)
                return "more than " + std::to_string(_limits.maxHeaderCount) + " header fields";
            if (auto error = addField(pos, fieldEnd, folded); !error.empty())
                return error;
            pos = fieldEnd + 2;
        }
        return {};
    }

    std::string addField(std::size_t begin, std::size_t end, bool folded) {
        std::size_t pos = begin;
        while (pos < end && isTokenChar(_in[pos]))
            ++pos;
        const std::size_t nameEnd = pos;
        while (pos < end && isWhitespace(_in[pos]))
            ++pos;
        if (nameEnd == begin || pos == end || _in[pos] != ':')
            return "malformed header line";
        const std::string_view name = _in.substr(begin, nameEnd - begin);
        SipMessage::Field field{headerIdFromName(name), span(begin, nameEnd), {}};
        std::string_view value = _in.substr(pos + 1, end - pos - 1);
        std::string unfolded;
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
        if (std::memchr(value.data(), '\r', value.size()) || std::memchr(value.data(), '\n', value.size()))
            return "stray line break in " + std::string(name);
        if (folded) {
            field.value = _msg.storeHeaderValue(value);
        } else {
            const std::string_view trimmed = trim(value);
            const std::size_t offset = std::size_t(trimmed.data() - _in.data());
            field.value = span(offset, offset + trimmed.size());
        }
        _msg._fields.push_back(field);
        return {};
    }

    std::string frameBody(std::size_t bodyBegin) {
        const std::size_t available = _in.size() - bodyBegin;
        std::optional<std::uint64_t> length;
        for (const auto &f : _msg._fields) {
            if (f.id != HeaderId::ContentLength)
                continue;
            const auto value = parseUnsigned(_msg.view(f.value), 0xFFFFFFFFu);
            if (!value)
                return "malformed Content-Length";
            if (!length)
                length = value;
        }
        // Without Content-Length the body is the rest of the frame.
        const std::uint64_t bodyLength = length.value_or(available);
        if (bodyLength > _limits.maxBodyBytes)
            return "body larger than " + std::to_string(_limits.maxBodyBytes) + " bytes";
        if (bodyLength > available)
            return "Content-Length larger than the received body";
        // Octets after the body (as in a datagram with trailing garbage) are ignored.
        _msg._body = span(bodyBegin, bodyBegin + bodyLength);
        return {};
    }

    std::string validateHeaders() {
        // From, To, Via and Contact are built here once, for the typed getters to hand out.
        SipMessage::TypedHeaders &typed = _msg._typed.emplace();
        bool wildcard = false;
        for (const auto &f : _msg._fields) {
            if (!isValid(f, typed, wildcard))
                return "malformed " + std::string(canonicalHeaderName(f.id)) + " header";
            if (f.id == HeaderId::CSeq && _msg.isRequest()) {
                const auto cseq = CSeq::parse(_msg.view(f.value));
                if (cseq->method != _msg.method())
                    return "CSeq method does not match the request method";
            }
        }
        if (wildcard)
            typed.contacts.clear();
        return {};
    }

    template <typename T>
    static bool buildItems(std::string_view value, std::vector<T> &out, bool (*parse)(std::string_view, T *)) {
        bool ok = true;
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

    template <typename T>
    static bool eachItem(std::string_view value, bool (*parse)(std::string_view, T *)) {
        bool ok = true;
        const bool balanced = forEachCommaItem(value, [&](std::string_view item) { ok = ok && parse(item, nullptr); });
        return ok && balanced;
    }

    // Apart from the typed headers only checks: nothing is built, getters parse when asked.
    bool isValid(const SipMessage::Field &f, SipMessage::TypedHeaders &typed, bool &wildcard) const {
        const std::string_view v = _msg.view(f.value);
        switch (f.id) {
        case HeaderId::From:
            return buildSingle(v, typed.from);
        case HeaderId::To:
            return buildSingle(v, typed.to);
        case HeaderId::ReferTo:
        case HeaderId::ReferredBy:
            return detail::parseNameAddress(v, nullptr);
        case HeaderId::Contact:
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
            return true;
        }
    }

    std::string_view _in;
    const ParseLimits &_limits;
    SipMessage &_msg;
};

ParseResult SipMessage::parse(std::string_view bytes, const ParseLimits &limits) {
    return MessageParser::parse(bytes, limits);
}

} // namespace kivora::sip

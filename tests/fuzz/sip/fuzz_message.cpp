// libFuzzer target for the SIP message parser. Besides "never crash, hang or leak" it checks
// that whatever the parser accepts is written in a form that parses again and writes the same.

#include "libs/sip/message/header_values.h"
#include "libs/sip/message/sip_message.h"
#include "libs/sip/message/sip_uri.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace kivora::sip;
using kivora::Result;

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

void readEverything(const SipMessage &m) {
    std::size_t sink = m.method().size() + m.reasonPhrase().size() + m.body().size();
    (void)m.from();
    (void)m.to();
    (void)m.referTo();
    (void)m.referredBy();
    sink += m.vias().size() + m.contacts().size() + m.routes().size() + m.recordRoutes().size();
    (void)m.topVia();
    (void)m.cseq();
    (void)m.maxForwards();
    (void)m.expires();
    (void)m.minExpires();
    (void)m.retryAfter();
    (void)m.contentType();
    (void)m.event();
    (void)m.subscriptionState();
    sink += m.allow().size() + m.supported().size() + m.require().size();
    sink += m.authHeaders(HeaderId::WwwAuthenticate).size() + m.authHeaders(HeaderId::ProxyAuthorization).size();
    for (std::size_t i = 0; i < m.headerCount(); ++i)
        sink += m.header(i).value.size();
    require(sink != std::size_t(-1));
}

// Writing spells compact names out and adds a Content-Length field, so a message accepted right
// at the limits can come out a little over them; its second reading allows for that.
ParseLimits roomForWriting() {
    ParseLimits limits;
    limits.maxMessageBytes *= 2;
    limits.maxHeaderCount += 1;
    limits.maxHeaderBytes *= 2;
    return limits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    const Result<SipMessage> result = SipMessage::parse(input);
    if (result) {
        readEverything(*result);
        const std::string written = result->toString();
        const Result<SipMessage> again = SipMessage::parse(written, roomForWriting());
        require(again.ok());
        require(again->toString() == written);
    } else {
        require(!result.error().isEmpty());
    }

    // The value parsers are also reached directly, on text no header check has filtered.
    if (const auto uri = Uri::parse(input)) {
        const auto back = Uri::parse(uri->toString());
        require(back.has_value() && back->toString() == uri->toString());
    }
    if (const auto address = NameAddress::parse(input))
        require(NameAddress::parse(address->toString()).has_value());
    if (const auto via = Via::parse(input))
        require(Via::parse(via->toString()).has_value());
    (void)AuthHeader::parse(input);
    (void)Replaces::parse(input);
    (void)RetryAfter::parse(input);
    return 0;
}

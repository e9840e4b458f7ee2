/*
 * Screens a request and builds the refusal when it can't be taken. The checks run in a fixed order
 * and the first that fails decides the answer: unknown extensions, then what a new dialog needs,
 * then the session interval. A request with several faults therefore gets one response, and
 * nothing is stored between calls.
 */
#include "libs/sip/ua/request_checks.h"

#include "libs/sip/message/message_factory.h"
#include "libs/sip/ua/session_timer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace kivora::sip {

namespace {

// The known tags are lower case, so folding the asked one is enough: "Timer" matches. Sizes are
// compared first, which keeps std::equal from reading past a shorter tag.
bool isSupportedExtension(std::string_view tag) {
    static constexpr std::array<std::string_view, 2> known{"replaces", "timer"};
    return std::any_of(known.begin(), known.end(), [tag](std::string_view item) {
        return item.size() == tag.size() && std::equal(item.begin(), item.end(), tag.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               });
    });
}

} // namespace

std::optional<SipMessage> refusalOf(const SipMessage &request) {
    const std::string_view method = request.method();
    // ACK and CANCEL are never refused for their Require (RFC 3261 8.2.2.3).
    if (method == "ACK" || method == "CANCEL")
        return std::nullopt;
    // All unknown tags are gathered for one answer: a Require of "timer, foo, bar" gives "foo,
    // bar".
    std::string unsupported;
    for (const auto &tag : request.require()) {
        if (isSupportedExtension(tag))
            continue;
        if (!unsupported.empty())
            unsupported += ", ";
        unsupported += tag;
    }
    if (!unsupported.empty()) {
        SipMessage response = makeResponse(request, 420);
        response.addHeader(HeaderId::Unsupported, unsupported);
        return response;
    }
    // A To tag marks an INVITE within an existing dialog, which skips the next two checks but not
    // the interval check.
    const bool opensDialog = method == "INVITE" && request.to() && !request.to()->tag();
    if (opensDialog && (!request.from() || !request.from()->tag()))
        return makeResponse(request, 400, {}, "Missing From tag");
    if (opensDialog && (request.contacts().empty() || request.isContactWildcard()))
        return makeResponse(request, 400, {}, "Missing Contact");
    if (method == "INVITE" || method == "UPDATE") {
        if (const auto tooShort = SessionTimer::refusedInterval(request)) {
            SipMessage response = makeResponse(request, 422);
            response.addHeader(HeaderId::MinSE, std::to_string(*tooShort));
            return response;
        }
    }
    return std::nullopt;
}

void describeCapabilities(SipMessage &response) { response.setHeader(HeaderId::Accept, acceptedBodies); }

} // namespace kivora::sip

/*
 * Builds a response from a received request and supplies standard reason phrases. makeResponse
 * creates the message with its status line, then copies the headers that tie it to the request, in
 * a fixed order, as raw text where it can. A header that the request lacks is left out and not
 * reported, so the result is only as complete as the request.
 */
#include "libs/sip/message/message_factory.h"

#include <array>

namespace kivora::sip {

namespace {

struct Reason {
    int code;
    std::string_view text;
};

// The array size must match the number of entries: one too many does not compile, one too few
// leaves an entry with code 0 and an empty text.
constexpr std::array<Reason, 52> reasons = {{
    {100, "Trying"},
    {180, "Ringing"},
    {181, "Call Is Being Forwarded"},
    {182, "Queued"},
    {183, "Session Progress"},
    {199, "Early Dialog Terminated"},
    {200, "OK"},
    {202, "Accepted"},
    {204, "No Notification"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Moved Temporarily"},
    {305, "Use Proxy"},
    {380, "Alternative Service"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {410, "Gone"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Unsupported URI Scheme"},
    {420, "Bad Extension"},
    {421, "Extension Required"},
    {423, "Interval Too Brief"},
    {480, "Temporarily Unavailable"},
    {481, "Call/Transaction Does Not Exist"},
    {482, "Loop Detected"},
    {483, "Too Many Hops"},
    {484, "Address Incomplete"},
    {485, "Ambiguous"},
    {486, "Busy Here"},
    {487, "Request Terminated"},
    {488, "Not Acceptable Here"},
    {489, "Bad Event"},
    {491, "Request Pending"},
    {493, "Undecipherable"},
    {500, "Server Internal Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Server Time-out"},
    {505, "Version Not Supported"},
    {513, "Message Too Large"},
    {600, "Busy Everywhere"},
    {603, "Decline"},
}};

} // namespace

// Scans the table, then handles two codes kept outside it. The views returned refer to string
// literals, so they stay valid for the whole run of the program.
std::string_view defaultReasonPhrase(int statusCode) {
    for (const auto &r : reasons)
        if (r.code == statusCode)
            return r.text;
    if (statusCode == 604)
        return "Does Not Exist Anywhere";
    if (statusCode == 606)
        return "Not Acceptable";
    return "Unknown";
}

SipMessage makeResponse(const SipMessage &request, int statusCode, std::string_view toTag,
                        std::string_view reasonPhrase) {
    SipMessage response =
        SipMessage::makeResponse(statusCode, reasonPhrase.empty() ? defaultReasonPhrase(statusCode) : reasonPhrase);
    // Each Via value is copied, because the response travels back along the hops they name.
    for (auto value : request.headerValues(HeaderId::Via))
        response.addHeader(HeaderId::Via, value);
    // Responses in this range can set up a dialog, whose route set the peer takes from
    // Record-Route.
    if (statusCode > 100 && statusCode < 300)
        for (auto value : request.headerValues(HeaderId::RecordRoute))
            response.addHeader(HeaderId::RecordRoute, value);
    if (auto from = request.headerValue(HeaderId::From))
        response.addHeader(HeaderId::From, *from);
    if (auto to = request.to()) {
        // For "<sip:b@x>", status 180 and toTag "t1" the result is "<sip:b@x>;tag=t1", written
        // from the parsed form. A tag already present wins, as it names an existing dialog. In the
        // other cases, an empty toTag included, To is copied as received.
        if (statusCode > 100 && !to->tag() && !toTag.empty()) {
            to->params.set("tag", toTag);
            response.addHeader(HeaderId::To, to->toString());
        } else {
            response.addHeader(HeaderId::To, *request.headerValue(HeaderId::To));
        }
    }
    if (auto callId = request.headerValue(HeaderId::CallId))
        response.addHeader(HeaderId::CallId, *callId);
    if (auto cseq = request.headerValue(HeaderId::CSeq))
        response.addHeader(HeaderId::CSeq, *cseq);
    return response;
}

} // namespace kivora::sip

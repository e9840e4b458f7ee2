#pragma once

#include "libs/sip/message/sip_message.h"
#include "libs/sip/ua/call_host.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kivora::sip {

// The session timer of one call (RFC 4028), run when the far end or a proxy asks for one: the
// interval both ends agreed, who refreshes, and the end of a session nobody refreshed. Every 2xx
// to an INVITE or UPDATE of the dialog, either way, agrees anew and restarts the clock.
class SessionTimer {
public:
    // Our Min-SE: the smallest interval RFC 4028 allows.
    static constexpr std::uint32_t minimumInterval = 90;

    // `refresh` is called at half the interval while we refresh; `expire` shortly before an
    // interval runs out without a refresh (the call then ends).
    SessionTimer(const CallTimerFactory &makeTimer, std::function<void()> refresh, std::function<void()> expire);

    // A Session-Expires below our minimum: the Min-SE to answer 422 with. Nullopt when acceptable.
    static std::optional<std::uint32_t> refusedInterval(const SipMessage &request);

    // We answer the far end's INVITE or UPDATE with `ok`: agrees to the interval it asks for and
    // says who refreshes. A request without Session-Expires turns the timer off.
    void answer(const SipMessage &request, SipMessage &ok);
    // A 2xx to our INVITE or UPDATE: the interval and refresher it names. Without Session-Expires
    // there is no timer.
    void confirm(const SipMessage &ok);
    // Our INVITE, re-INVITE or UPDATE: asks to go on with the interval in force (or the one a 422
    // asked for); nothing while no timer was ever asked for.
    void addRequestHeaders(SipMessage &request) const;
    // A 422 to our request: true when it names a larger Min-SE, which the request asks for when
    // sent again.
    bool raiseTo(const SipMessage &response);

    void stop();
    bool isRunning() const { return interval_.has_value(); }
    bool weRefresh() const { return weRefresh_; }
    std::optional<std::uint32_t> interval() const { return interval_; }

private:
    void start(std::uint32_t interval, bool weRefresh);

    std::unique_ptr<CallTimer> refreshTimer_;
    std::unique_ptr<CallTimer> expiryTimer_;
    std::optional<std::uint32_t> interval_;  // agreed
    std::optional<std::uint32_t> requested_; // after a 422, before an agreement
    std::uint32_t minimum_ = minimumInterval;
    bool weRefresh_ = false;
};

} // namespace kivora::sip

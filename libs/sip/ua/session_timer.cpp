/*
 * Negotiates the session interval and runs the two timers that follow from it. answer() handles a
 * request we received and confirm() a 2xx to one we sent; both end in start() when an interval is
 * agreed and in stop() when it is not. addRequestHeaders() writes the agreed or wished interval
 * into our own requests, and raiseTo() lifts it after a refusal that names a larger minimum. The
 * refresher's role is relative to who sent the request, so it is turned into weRefresh_ before
 * being kept.
 */
#include "libs/sip/ua/session_timer.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string>

namespace kivora::sip {

namespace {

// Reads the leading digits and ignores what follows: " 90x" gives 90. Text without digits, a minus
// sign or a number too large for 32 bits gives nothing.
std::optional<std::uint32_t> secondsIn(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

struct SessionExpires {
    std::uint32_t interval = 0;
    std::string refresher; // "uac", "uas" or empty
};

std::optional<SessionExpires> sessionExpiresOf(const SipMessage &message) {
    const auto header = message.headerValue(HeaderId::SessionExpires);
    if (!header)
        return std::nullopt;
    const auto parsed = ValueWithParams::parse(*header);
    if (!parsed)
        return std::nullopt;
    // An interval of 0 or an unreadable one counts as no Session-Expires at all, so the callers
    // treat the message as not asking for a timer.
    const auto interval = secondsIn(parsed->value);
    if (!interval || *interval == 0)
        return std::nullopt;
    SessionExpires result;
    result.interval = *interval;
    if (const auto refresher = parsed->params.value("refresher"))
        result.refresher = std::string(*refresher);
    return result;
}

std::optional<std::uint32_t> minSeOf(const SipMessage &message) {
    const auto header = message.headerValue(HeaderId::MinSE);
    if (!header)
        return std::nullopt;
    // Min-SE may carry parameters of its own after the number.
    return secondsIn(header->substr(0, header->find(';')));
}

bool supportsTimer(const SipMessage &message) {
    const auto tags = message.supported();
    return std::find(tags.begin(), tags.end(), "timer") != tags.end();
}

} // namespace

SessionTimer::SessionTimer(const CallTimerFactory &makeTimer, std::function<void()> refresh,
                           std::function<void()> expire)
    : refreshTimer_(makeTimer(std::move(refresh))), expiryTimer_(makeTimer(std::move(expire))) {}

std::optional<std::uint32_t> SessionTimer::refusedInterval(const SipMessage &request) {
    const auto asked = sessionExpiresOf(request);
    if (asked && asked->interval < minimumInterval)
        return minimumInterval;
    return std::nullopt;
}

void SessionTimer::answer(const SipMessage &request, SipMessage &ok) {
    const auto asked = sessionExpiresOf(request);
    if (!asked) {
        stop();
        return;
    }
    // A caller that supports timers and leaves the choice to us refreshes itself.
    std::string refresher = asked->refresher;
    // A request without a usable refresher gives "uac" if its Supported lists timer; otherwise the
    // sender can't be relied on to refresh, and we do it as "uas".
    if (refresher != "uac" && refresher != "uas")
        refresher = supportsTimer(request) ? "uac" : "uas";
    ok.setHeader(HeaderId::SessionExpires, std::to_string(asked->interval) + ";refresher=" + refresher);
    if (refresher == "uac")
        ok.setHeader(HeaderId::Require, "timer");
    start(asked->interval, refresher == "uas");
}

void SessionTimer::confirm(const SipMessage &ok) {
    const auto agreed = sessionExpiresOf(ok);
    if (!agreed) {
        stop();
        return;
    }
    // We sent the request, so "uac" is us; a 2xx that does not say leaves it to us.
    start(agreed->interval, agreed->refresher != "uas");
}

void SessionTimer::addRequestHeaders(SipMessage &request) const {
    // An agreed interval goes before a wished one, and the refresher is named just when there is
    // an agreement to repeat. As sender of this request we are its "uac", whoever sent the earlier
    // one.
    const auto interval = interval_ ? interval_ : requested_;
    if (!interval)
        return;
    std::string value = std::to_string(*interval);
    if (interval_)
        value += weRefresh_ ? ";refresher=uac" : ";refresher=uas";
    request.setHeader(HeaderId::SessionExpires, value);
    request.setHeader(HeaderId::MinSE, std::to_string(minimum_));
}

// True means the next request will ask for more. From 1800, a Min-SE of 3600 raises it; a second
// 3600 returns false, so a caller that resends on true stops there.
bool SessionTimer::raiseTo(const SipMessage &response) {
    const auto wanted = minSeOf(response);
    const std::uint32_t current = interval_ ? *interval_ : requested_.value_or(0);
    if (!wanted || *wanted <= current)
        return false;
    minimum_ = std::max(minimum_, *wanted);
    requested_ = *wanted;
    // addRequestHeaders() prefers the agreed interval, so raising requested_ alone would have no
    // effect within a running session.
    if (interval_)
        interval_ = *wanted;
    return true;
}

void SessionTimer::start(std::uint32_t interval, bool weRefresh) {
    interval_ = interval;
    requested_.reset();
    weRefresh_ = weRefresh;
    const std::chrono::milliseconds whole = std::chrono::seconds(interval);
    refreshTimer_->stop();
    if (weRefresh)
        refreshTimer_->start(whole / 2);
    // RFC 4028 10: the side that does not refresh gives up a little before the end, so that its
    // BYE still finds the session; the refresher gives up at the end.
    const std::chrono::milliseconds margin =
        weRefresh ? std::chrono::milliseconds(0)
                  : std::min<std::chrono::milliseconds>(std::chrono::seconds(32), whole / 3);
    // For 1800 s the refresher refreshes at 900 s and gives up at 1800 s; the other side gives up
    // at 1768 s. For 90 s a third is less than 32 s, so the other side gives up at 60 s.
    expiryTimer_->start(whole - margin);
}

void SessionTimer::stop() {
    // Without an agreed interval, addRequestHeaders() falls back to requested_, or adds nothing
    // when that is empty too.
    interval_.reset();
    refreshTimer_->stop();
    expiryTimer_->stop();
}

} // namespace kivora::sip

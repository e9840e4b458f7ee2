#pragma once

#include <chrono>
#include <functional>

namespace kivora::sip {

// Delays between reconnection attempts: doubling from `initial` up to `maximum`, each spread by
// up to a tenth either way so that many clients dropped together do not return together.
class ReconnectBackoff {
public:
    using Duration = std::chrono::milliseconds;

    ReconnectBackoff(Duration initial = std::chrono::seconds(2), Duration maximum = std::chrono::seconds(30));

    // The delay before the next attempt; each call counts as one more failed attempt.
    Duration next();
    void reset() { m_attempt = 0; }
    int attempts() const { return m_attempt; }

    // For tests: the jitter fraction in [0, 1) to use instead of a random one.
    void setJitterSource(std::function<double()> source) { m_jitter = std::move(source); }

private:
    Duration m_initial;
    Duration m_maximum;
    int m_attempt = 0;
    std::function<double()> m_jitter;
};

} // namespace kivora::sip

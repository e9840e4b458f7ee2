/*
 * Turns the number of attempts since the last reset into a delay.
 */
#include "libs/sip/transport/reconnect_backoff.h"

#include <QRandomGenerator>

#include <algorithm>

namespace kivora::sip {

ReconnectBackoff::ReconnectBackoff(Duration initial, Duration maximum)
    : m_initial(initial), m_maximum(std::max(initial, maximum)),
      m_jitter([] { return QRandomGenerator::global()->generateDouble(); }) {}

ReconnectBackoff::Duration ReconnectBackoff::next() {
    const int doublings = std::min(m_attempt, 16);
    ++m_attempt;
    // From 2 s up to 30 s the bases are 2, 4, 8, 16, 30.
    const auto base = std::min(Duration(m_initial.count() << doublings), m_maximum);
    const auto spread = Duration(static_cast<long long>(base.count() * (0.9 + 0.2 * m_jitter())));
    // A 2000 ms base can spread down to 1800, which is raised to 2000 again.
    return std::clamp(spread, m_initial, m_maximum);
}

} // namespace kivora::sip

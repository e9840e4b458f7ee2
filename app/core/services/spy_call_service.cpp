/*
 * Turns start and stop requests into events, gated on the phase that updateState last stored.
 * Since that phase moves only through updateState, a request repeated before then raises its event
 * again.
 */
#include "core/services/spy_call_service.h"

SpyCallService &SpyCallService::instance() {
    static auto *service = new SpyCallService;
    return *service;
}

void SpyCallService::requestStart(const SpyTarget &target) {
    if (state_.phase != SpyPhase::idle)
        return;
    Q_EMIT eventRaised(SpyCallEvent{SpyEventType::start, target});
}

void SpyCallService::requestStop() {
    if (state_.phase == SpyPhase::idle)
        return;
    Q_EMIT eventRaised(SpyCallEvent{SpyEventType::stopRequested, std::nullopt});
}

void SpyCallService::notifyChannels(const QStringList &keys) {
    if (state_.phase == SpyPhase::idle || !state_.target)
        return;
    if (!keys.contains(state_.target->channelKey))
        requestStop();
}

void SpyCallService::updateState(const SpyState &state) {
    state_ = state;
    // state_ is replaced first, so a directly connected slot that calls state() sees the new
    // value.
    Q_EMIT stateChanged(state_);
}

void SpyCallService::reset() { updateState(SpyState{}); }

QString SpyCallService::buildChannelKey(const std::optional<QString> &callerNumber,
                                        const std::optional<QString> &extension,
                                        const std::optional<QString> &lineNumber) {
    // Absent parts keep their bars, so "100", none, "7" gives "100||7"; an absent part and an
    // empty one give the same key.
    const QChar bar = QLatin1Char('|');
    return callerNumber.value_or(QString()) + bar + extension.value_or(QString()) + bar +
           lineNumber.value_or(QString());
}

/*
 * Turns a tap on a live call into a start request to the hub, and lists the hub's keys for a whole
 * channel list. Both functions build a key from the same three fields in the same order, so a key
 * from the list can be compared with the key of a requested target.
 */
#include "Features/dashboard_feature/logic/live_call_spy.h"

#include "core/services/spy_call_service.h"

SpyTapOutcome requestLiveCallSpy(const dashboard::ChannelInfo &channel, SpyCallService &hub) {
    const auto blank = [](const dashboard::Text &text) { return !text || text->isEmpty(); };
    // Both texts are dereferenced below, so an absent one has to leave here.
    if (blank(channel.extension) || blank(channel.callerIdNum))
        return SpyTapOutcome::missingParty;
    if (hub.state().phase != SpyPhase::idle)
        return SpyTapOutcome::alreadySpying;
    SpyTarget target;
    target.callerNumber = *channel.callerIdNum;
    target.extension = *channel.extension;
    target.direction = channel.direction.value_or(QStringLiteral("unknown"));
    target.channelKey = SpyCallService::buildChannelKey(channel.callerIdNum, channel.extension, channel.lineNumber);
    hub.requestStart(target);
    return SpyTapOutcome::requested;
}

QStringList liveChannelKeys(const std::optional<std::vector<dashboard::ChannelInfo>> &channels) {
    QStringList keys;
    if (!channels)
        return keys;
    keys.reserve(int(channels->size()));
    for (const dashboard::ChannelInfo &channel : *channels)
        keys << SpyCallService::buildChannelKey(channel.callerIdNum, channel.extension, channel.lineNumber);
    return keys;
}

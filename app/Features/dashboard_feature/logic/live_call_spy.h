#pragma once

#include "Features/dashboard_feature/data/dashboard_response.h"

#include <QStringList>

#include <optional>
#include <vector>

class SpyCallService;

// What a Spy tap on a live-call card came to.
enum class SpyTapOutcome {
    requested,     // the listen-in hub was asked to start
    missingParty,  // no extension or no caller number to listen to
    alreadySpying, // a listen-in is running already
};

// Asks the hub to listen in on the channel, unless it lacks a party or the hub is busy.
SpyTapOutcome requestLiveCallSpy(const dashboard::ChannelInfo &channel, SpyCallService &hub);

// The hub's keys of the listed channels (none without a list).
QStringList liveChannelKeys(const std::optional<std::vector<dashboard::ChannelInfo>> &channels);

#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// A local description as the media engine makes it: the SDP text (optional) and its type.
struct SessionDescription {
    std::optional<QString> sdp;
    QString type; // "offer" or "answer"
};

using SdpModifier = std::function<SessionDescription(const SessionDescription &)>;

// Takes the redundant-audio codec and the mixed header-extension flag out of a local description and
// gives each audio section a 20 ms packet time when it has none. A result the media engine could not
// parse, or one without a usable audio section, is not used: the description comes back unchanged.
SessionDescription patchSdpOffer(const SessionDescription &description);

// The modifiers the call screen answers with, in order.
const std::vector<SdpModifier> &sdpOfferModifiers();

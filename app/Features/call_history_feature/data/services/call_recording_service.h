#pragma once

#include "Features/call_history_feature/data/models/call_history_item.h"

#include <optional>

// Turns a call-history row into a playable recording address from the stored server mode and
// tenant. Reads the preference store afresh on every call.
class CallRecordingService {
public:
    static CallRecordingService &instance();

    // The stored "serverMode" is not "local" (none stored counts as secure).
    bool isSecure() const;
    // The stored "myDomain", or "default" when none (or no valid tenant name) is stored.
    QString currentDomain() const;
    // Only rows with a recording get an address.
    std::optional<QString> getRecordingUrl(const CallHistoryItem &item) const;
};

// The row's recording address through the process's CallRecordingService.
std::optional<QString> fullRecordingUrl(const CallHistoryItem &item);

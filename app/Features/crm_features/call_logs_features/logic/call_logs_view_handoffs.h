#pragma once

#include "core/utils/value_notifier.h"

#include <QString>

#include <optional>

// Values a running call hands to the call-logs section for a new call log; the section takes each
// and sets it back to none.
class CallLogsViewHandoffs {
public:
    static CallLogsViewHandoffs &instance();

    ValueNotifier<std::optional<QString>> pendingLinkedId;
    ValueNotifier<std::optional<QString>> pendingPrefillDirection; // "incoming" or "outgoing"
    ValueNotifier<std::optional<QString>> pendingPrefillCallDate;  // "2026-03-07 09:05"
    ValueNotifier<std::optional<QString>> pendingPrefillPhone;

private:
    CallLogsViewHandoffs() = default;
};

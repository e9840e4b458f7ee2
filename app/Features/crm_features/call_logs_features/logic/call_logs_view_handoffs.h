#pragma once

#include "core/utils/value_notifier.h"

#include <QString>

#include <optional>

// One finished or running call handed to the call-logs section for a new call log. Its parts travel
// together, so a call log never gets the linked id of another call.
struct CallLogHandoff {
    QString phone;                    // never empty
    std::optional<QString> direction; // "incoming" or "outgoing", when known
    QString callDate;                 // local time, "2026-03-07 09:05"
    std::optional<QString> linkedId;  // the server's id of the call, when it gave one
    quint64 serial = 0;               // tells two hand-offs of the same call apart

    friend bool operator==(const CallLogHandoff &, const CallLogHandoff &) = default;
};

// The hand-off waiting for the call-logs section; the section takes it and sets it back to none.
class CallLogsViewHandoffs {
public:
    static CallLogsViewHandoffs &instance();

    // Sets pendingCallLog to handoff with a serial of its own.
    void handOff(CallLogHandoff handoff);

    ValueNotifier<std::optional<CallLogHandoff>> pendingCallLog;

private:
    CallLogsViewHandoffs() = default;
    quint64 serial_ = 0;
};

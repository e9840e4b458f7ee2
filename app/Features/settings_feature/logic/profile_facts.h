#pragma once

#include "core/platform/sip_state.h"

#include <QString>

// What the settings show of the signed-in agent, from the preference store.
struct ProfileFacts {
    QString name;      // first and last name, or userFallback when both are empty
    QString initials;  // "U" without a first name
    QString extension; // "---" when none is stored
    QString email;     // empty when none is stored

    static ProfileFacts read(const QString &userFallback);
};

// The settings panel's connection chip: while registered the agent's presence status with its colour,
// otherwise the published connection state.
struct ConnectionChip {
    QString text;
    quint32 argb = 0;

    static ConnectionChip of(bool registered, SipConnectionStatus status);
};

#pragma once

#include "core/utils/value_notifier.h"

#include <QList>
#include <QString>

#include <optional>

// A write of the agent's that a sign-out left unsaved: refused, or still unanswered when the token was given up.
struct UnsavedWrite {
    QString record;                 // as its page titles it: "Ticket #102"
    std::optional<QString> refusal; // the server's words; none: no answer came before the sign-out
    bool operator==(const UnsavedWrite &) const = default;
};

// The writes the sign-outs since the last sign-in left unsaved, which the sign-in screen names until the next one.
ValueNotifier<QList<UnsavedWrite>> &unsavedAtSignOut();

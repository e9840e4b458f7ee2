#pragma once

#include "Features/crm_features/leads_features/data/leads_response.h"
#include "core/utils/value_notifier.h"

#include <QString>

#include <optional>

// Values other views hand to the leads section, and the one it hands back. The receiving view takes
// a value and sets it back to none.
class LeadsViewHandoffs {
public:
    static LeadsViewHandoffs &instance();

    // A lead to open for editing; it may carry only its id.
    ValueNotifier<std::optional<Lead>> pendingEditLead;
    // A number to put into a new lead's form.
    ValueNotifier<std::optional<QString>> pendingPrefillPhone;
    // Set by the leads section when it saved a lead for a handed-over number.
    ValueNotifier<std::optional<QString>> leadCreatedForPhone;

private:
    LeadsViewHandoffs() = default;
};

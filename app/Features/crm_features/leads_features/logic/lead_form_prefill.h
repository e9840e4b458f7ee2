#pragma once

#include "Features/crm_features/leads_features/data/lead_fields_meta.h"
#include "Features/crm_features/shared/logic/record_form.h"

#include <QSet>

#include <optional>

// Filling the edit-lead form once from the stored lead.
namespace lead_form_prefill {

// The owner choice a stored owner stands for: an option whose id is the value, or whose id ends in "-" and
// the value when the value is a number (7 is "user-7"), or whose name is the value in any case.
std::optional<QString> resolveOwnerSelection(const Json &value, const QList<record_form::Item> &owners);

// Writes each field's stored value into form: the field's own value, else the lead's entry under its key
// ("owned_by_id" for the owner), else the lead's custom field. Dates keep their part before "T"; selects are
// matched by id, else by name in any case. Answers the keys that received a value.
QSet<QString> prefill(record_form::Form &form, const QList<LeadFieldMetaWithValue> &fields,
                      const std::optional<Json> &lead);

// The owner alone, for owners that were listed after the form was filled; true when one was chosen.
bool prefillOwner(record_form::Form &form, const QList<LeadFieldMetaWithValue> &fields,
                  const std::optional<Json> &lead);

} // namespace lead_form_prefill

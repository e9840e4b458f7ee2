#pragma once

#include "crm_store.h"

#include <optional>

// The lead forms of a tenant's CRM: GET "/api/leads/fields" and GET "/api/leads/get/<id>". The field
// descriptions are the fixture's "lead_fields", else a built-in set that covers every kind of input.
std::optional<CrmStore::Reply> routeLeadForm(CrmStore::Json &crm, const CrmStore::Request &request);

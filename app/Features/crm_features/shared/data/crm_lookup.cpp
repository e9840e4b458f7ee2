#include "Features/crm_features/shared/data/crm_lookup.h"

#include "Features/crm_features/shared/data/crm_schemas.h"

std::optional<crm::TextEntries> CrmLookupAnswer::user() const {
    const Json *data = value("data");
    const Json *user = data ? json::field(*data, "user") : nullptr;
    if (!user || !user->is_object())
        return std::nullopt;
    return crm::textEntries(user);
}

Json CrmLookupAnswer::read(const Json &json) { return crm::readRecord(json, crm::schemas::lookupAnswer()); }

QList<CrmLookupItem> crmLookupItems(const crm::TextEntries &entries) {
    QList<CrmLookupItem> items;
    for (const auto &[key, name] : entries) {
        bool ok = false;
        const qlonglong id = key.trimmed().toLongLong(&ok);
        if (ok)
            items << CrmLookupItem{id, name};
    }
    return items;
}

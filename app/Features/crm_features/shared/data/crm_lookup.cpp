/*
 * Gets the user entries out of a lookup answer by way of its data record, and turns such entries
 * into items with numeric ids. A missing record, or a user that is not an object, gives none.
 */
#include "Features/crm_features/shared/data/crm_lookup.h"

#include "Features/crm_features/shared/data/crm_schemas.h"

const crm::RecordSchema &CrmLookupData::schema() { return crm::schemas::lookupData(); }

std::optional<crm::TextEntries> CrmLookupData::user() const {
    const Json *user = value("user");
    if (!user || !user->is_object())
        return std::nullopt;
    return crm::textEntries(user);
}

std::optional<crm::TextEntries> CrmLookupAnswer::user() const {
    const std::optional<CrmLookupData> data = recordAt<CrmLookupData>("data");
    return data ? data->user() : std::nullopt;
}

Json CrmLookupAnswer::read(const Json &json) { return crm::readRecord(json, crm::schemas::lookupAnswer()); }

QList<CrmLookupItem> crmLookupItems(const crm::TextEntries &entries) {
    QList<CrmLookupItem> items;
    for (const auto &[key, name] : entries) {
        bool ok = false;
        const qlonglong id = key.trimmed().toLongLong(&ok);
        // Keys that are not whole numbers are skipped: " 12 " gives id 12, "abc" gives no item.
        if (ok)
            items << CrmLookupItem{id, name};
    }
    return items;
}

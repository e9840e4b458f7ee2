/*
 * Finds the CRM record behind a phone number and returns its name and kind. searchByPhone turns
 * away input that cannot identify anyone and normalizes the rest; search then asks for leads and,
 * if no lead row comes back, for contacts, taking the first row of whichever list answers. Both
 * requests use the same client and query. A failure raised on the way ends in a default result
 * instead of reaching the caller.
 */
#include "Features/crm_features/shared/logic/crm_lookup_service.h"

#include "Features/crm_features/contacts_features/data/contacts_response.h"
#include "Features/crm_features/leads_features/data/leads_response.h"
#include "Features/crm_features/shared/logic/crm_api_access.h"
#include "core/networking/api_service.h"
#include "core/utils/phone_utils.h"

namespace {

// A null pointer and a JSON null both give an empty text, so callers need only test isEmpty.
QString jsonText(const Json *value) {
    if (!value || value->is_null())
        return QString();
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    return json::text(*value);
}

// A blank full_name counts as missing. The joined form is trimmed because one part may be absent:
// no first name and last name "Haddad" gives " Haddad", then "Haddad".
std::optional<QString> personName(const crm::CrmRecord &record) {
    const QString full = record.text("full_name").value_or(QString()).trimmed();
    if (!full.isEmpty())
        return full;
    const QString joined = (record.text("first_name").value_or(QString()) + QLatin1Char(' ') +
                            record.text("last_name").value_or(QString()))
                               .trimmed();
    if (!joined.isEmpty())
        return joined;
    return std::nullopt;
}

// An index field's value as shown: a list joined with ", ", anything else as its text, trimmed.
QString indexFieldDisplay(const Json &field) {
    const Json *value = field.is_object() && field.contains("value") ? &field.at("value") : nullptr;
    if (!value || value->is_null())
        return QString();
    if (value->is_array()) {
        QStringList parts;
        // Empty elements keep their place: ["a", null, "b"] is shown as "a, , b".
        for (const Json &element : *value)
            parts << jsonText(&element);
        return parts.join(QStringLiteral(", "));
    }
    return jsonText(value).trimmed();
}

std::optional<QString> leadName(const Lead &lead) {
    if (std::optional<QString> name = personName(lead))
        return name;
    const Json *fields = lead.value("index_fields");
    if (fields && fields->is_array() && !fields->empty()) {
        // Only the first index field is tried; when it shows nothing, the lead stays without a
        // name.
        const QString shown = indexFieldDisplay(fields->front());
        if (!shown.isEmpty())
            return shown;
    }
    return std::nullopt;
}

// Counts ASCII digits only, so a number written in another script's digits has none here.
bool hasDigit(const QString &text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

// An empty std::function would throw when called, so the default argument is replaced by
// openCrmApi.
CrmLookupService::CrmLookupService(ApiSource api) : api_(api ? std::move(api) : ApiSource(openCrmApi)) {}

CrmLookupService &CrmLookupService::instance() {
    // Never deleted, so no destructor runs at program exit.
    static auto *service = new CrmLookupService;
    return *service;
}

QCoro::Task<CrmLookupResult> CrmLookupService::searchByPhone(QString phone, bool contactsAllowed, bool leadsAllowed) {
    // A caller identity without digits names nobody: asking for phone "0" could only find a wrong record.
    if (!hasDigit(phone) || (!contactsAllowed && !leadsAllowed))
        co_return CrmLookupResult{};
    const QString normalized = PhoneUtils::normalizeForComparison(phone);
    if (normalized.isEmpty())
        co_return CrmLookupResult{};
    co_return co_await search(normalized, contactsAllowed, leadsAllowed);
}

// The number is taken by value: the coroutine's frame then owns it across each co_await.
QCoro::Task<CrmLookupResult> CrmLookupService::search(QString normalized, bool contactsAllowed, bool leadsAllowed) {
    CrmLookupResult answer;
    try {
        const std::shared_ptr<ApiService> api = api_();
        if (!api)
            co_return answer;
        CrmListQuery query;
        query.page = 1;
        query.perPage = 5;
        query.phone = normalized;
        if (leadsAllowed) {
            const HttpResponse response = co_await api->getLeads(query);
            // Another status is not an error here: the contacts are still asked. An exception, by
            // contrast, skips them.
            if (response.statusCode == 200) {
                const QList<Lead> rows = LeadsResponse::fromJson(response.json()).leads();
                if (!rows.isEmpty()) {
                    const Lead &first = rows.constFirst();
                    answer.found = true;
                    // The name may be absent although found is true.
                    answer.name = leadName(first);
                    answer.type = QStringLiteral("lead");
                    if (const std::optional<int64_t> id = first.id())
                        answer.id = int(*id);
                    co_return answer;
                }
            }
        }
        // Here answer is still at its defaults, since the lead branch returns as soon as it has
        // filled it.
        if (contactsAllowed) {
            const HttpResponse response = co_await api->getContacts(query);
            if (response.statusCode == 200) {
                const QList<Contact> rows = ContactsResponse::fromJson(response.json()).contacts();
                if (!rows.isEmpty()) {
                    answer.found = true;
                    answer.name = personName(rows.constFirst());
                    answer.type = QStringLiteral("contact");
                    co_return answer;
                }
            }
        }
    } catch (...) {
        // Every failure names nobody.
    }
    // A fresh result, not answer: an exception may have come after found was set, leaving answer
    // half filled.
    co_return CrmLookupResult{};
}

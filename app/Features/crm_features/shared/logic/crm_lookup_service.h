#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ApiService;

// Who the other party of a call is in the CRM.
struct CrmLookupResult {
    bool found = false;
    std::optional<QString> name;
    QString type;          // "lead", "contact", or "" when nothing was found
    std::optional<int> id; // the lead's id; never for a contact

    bool operator==(const CrmLookupResult &) const = default;
};

// Names a caller from the CRM: a lead with the number first, then a contact, each the first row
// of the server's phone-filtered first page. Never fails: every problem answers not found.
//
// The API client is made for each lookup from the stored tenant and token (a later sign-in to
// another company is looked up there), and nothing is sent without both, nor for a number
// without a digit.
class CrmLookupService {
public:
    // Builds the client for one lookup; none when the session is incomplete.
    using ApiSource = std::function<std::shared_ptr<ApiService>()>;

    explicit CrmLookupService(ApiSource api = {});
    static CrmLookupService &instance();

    QCoro::Task<CrmLookupResult> searchByPhone(QString phone, bool contactsAllowed, bool leadsAllowed);

private:
    QCoro::Task<CrmLookupResult> search(QString normalized, bool contactsAllowed, bool leadsAllowed);

    ApiSource api_;
};

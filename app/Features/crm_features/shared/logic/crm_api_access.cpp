/*
 * Builds the company's API access from the stored session.
 */
#include "Features/crm_features/shared/logic/crm_api_access.h"

#include "core/networking/api_service.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client_factory.h"
#include "core/services/shared_pref.h"

std::shared_ptr<ApiService> openCrmApi() {
    const SharedPref &prefs = SharedPref::preferences();
    const std::optional<QString> token = prefs.getString(QStringLiteral("accessToken"));
    const std::optional<QString> company = prefs.getString(QStringLiteral("myDomain"));
    // Tested before the shared client is touched, so a call that returns nullptr leaves the
    // authorization header as it was.
    if (!token || !company || !isValidTenantName(*company))
        return nullptr;
    HttpClient &client = HttpClientFactory::getClient();
    HttpClientFactory::setAuthorizationHeader(*token);
    return std::make_shared<ApiService>(client, tenantBaseUrl(false, *company));
}

/*
 * Creates the three empty text notifiers behind each account form cubit and deletes them again
 * when the cubit closes.
 */
#include "Features/profile_features/logic/account_cubits.h"

#include "core/networking/base_url.h"
#include "core/networking/http_client_factory.h"
#include "core/services/shared_pref.h"

template <typename State>
AccountFormCubit<State>::AccountFormCubit(QObject *parent) : Cubit<State>(State::initial, parent) {
    for (ValueNotifier<QString> *&field : fields_)
        field = new ValueNotifier<QString>(QString(), this);
    // The pages would talk to the tenant's API; nothing is sent yet, so neither is kept.
    static_cast<void>(HttpClientFactory::getClient());
    const QString tenant = SharedPref::preferences().getString(QStringLiteral("myDomain")).value_or(QString());
    static_cast<void>(adjustUrl(tenantBaseUrl(false, isValidTenantName(tenant) ? tenant : QString())));
}

template <typename State>
void AccountFormCubit<State>::onClose() {
    // Clearing each pointer makes a repeated close harmless, as deleting null does nothing. After
    // a close textFields() hands out null pointers.
    for (ValueNotifier<QString> *&field : fields_) {
        delete field;
        field = nullptr;
    }
}

// The template's bodies live in this source, so a further state type needs its own instantiation
// here to link.
template class AccountFormCubit<EditAccountDetailsState>;
template class AccountFormCubit<ChangePasswordState>;

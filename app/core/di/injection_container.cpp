#include "core/di/injection_container.h"

#include "Features/auth_feature/logic/login_cubit.h"
#include "Features/crm_features/leads_features/logic/lead_form_cubits.h"
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/profile_features/logic/account_cubits.h"
#include "Features/reporting_features/performance_features/logic/display_performance_cubit.h"
#include "Features/reporting_features/traffic_display/logic/display_traffic_bloc.h"
#include "core/di/service_locator.h"
#include "core/networking/api_service.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/platform/sip_service_factory.h"
#include "core/services/shared_pref.h"

#include "libs/sip/ua/user_agent.h"

namespace {

void initCoreServices() {
    HttpClient &sharedClient = HttpClientFactory::getClient();
    sl().registerLazySingleton<ApiService>([&sharedClient] { return std::make_shared<ApiService>(sharedClient); });
    // A second user agent beside the shared one of SipServiceFactory; nothing asks for it yet.
    sl().registerLazySingleton<kivora::sip::UserAgent>(
        [] { return std::shared_ptr<kivora::sip::UserAgent>(SipServiceFactory::buildHelperWithLogging()); });
    // The registry keeps the client for the process; the repository only borrows it.
    sl().registerLazySingleton<DisplayTrafficRepoImp>([] {
        return std::make_shared<DisplayTrafficRepoImp>(
            std::shared_ptr<ApiService>(&sl().get<ApiService>(), [](ApiService *) {}));
    });
}

void initPreferences() {
    // The store lives for the whole process; the registry only lends it out.
    sl().registerSingleton<SharedPref>(std::shared_ptr<SharedPref>(&SharedPref::preferences(), [](SharedPref *) {}));
}

void initCubits() {
    sl().registerFactory<LoginCubit>([] {
        // Sign-in talks through a plain client of its own: the shared time-outs, no 401 hook.
        return std::make_unique<LoginCubit>(LoginCubit::makeClient());
    });
    // The account pages' holders; no page asks for them yet.
    sl().registerFactory<ChangePasswordCubit>([] { return std::make_unique<ChangePasswordCubit>(); });
    sl().registerFactory<EditAccountDetailsCubit>([] { return std::make_unique<EditAccountDetailsCubit>(); });
    // The add-lead page's holder; the page builds its own, so nothing asks for it yet.
    sl().registerFactory<AddLeadCubit>([] { return std::make_unique<AddLeadCubit>(); });
    // Each traffic view owns a new event processor over the one repository.
    sl().registerFactory<DisplayTrafficBloc>([] {
        return std::make_unique<DisplayTrafficBloc>(
            std::shared_ptr<DisplayTrafficRepo>(&sl().get<DisplayTrafficRepoImp>(), [](DisplayTrafficRepo *) {}));
    });
    // Each performance page owns a holder of its own, which starts loading as it is built.
    sl().registerFactory<DisplayPerformanceCubit>(
        [] { return std::make_unique<DisplayPerformanceCubit>(PerformanceService{}); });
}

// The call lives here, not in a view: every dial panel binds to this one controller.
void initTelephony() {
    sl().registerLazySingleton<DialPanelController>([] { return std::make_shared<DialPanelController>(); });
}

} // namespace

QCoro::Task<void> setupInjector() {
    initCoreServices();
    initPreferences();
    initCubits();
    initTelephony();
    co_return;
}

DialPanelController &startCallController() { return sl().get<DialPanelController>(); }

void resetApiService() {
    if (sl().isRegistered<ApiService>())
        sl().get<ApiService>().refreshBaseUrl();
}

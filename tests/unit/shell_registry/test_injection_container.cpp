/*
 * Checks what setupInjector() puts into the process-wide registry sl(): which entries are shared,
 * which are made anew, and in what order they are registered. It also checks that
 * resetApiService() points the shared ApiService at the tenant now in the preferences. The
 * preferences are opened once for the whole run, while the registry is emptied before each test,
 * so a test that needs entries calls setupInjector() itself.
 */
#include "../server/test_support.h"

#include "Features/auth_feature/logic/login_cubit.h"
#include "Features/crm_features/leads_features/logic/lead_form_cubits.h"
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/profile_features/logic/account_cubits.h"
#include "Features/reporting_features/performance_features/logic/display_performance_cubit.h"
#include "Features/reporting_features/traffic_display/logic/display_traffic_bloc.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/networking/api_service.h"
#include "core/networking/base_url.h"
#include "core/networking/http_client_factory.h"

#include "libs/sip/ua/user_agent.h"

#include <QPointer>
#include <QtTest>

using server_test::await;

class InjectionContainerTest : public QObject {
    Q_OBJECT

    void storeTenant(const QString &tenant) {
        // Both writes are awaited, so a resetApiService() that follows reads the new tenant and
        // not the one before.
        await(SharedPref::preferences().setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        await(SharedPref::preferences().setString(QStringLiteral("myDomain"), tenant));
    }

private Q_SLOTS:
    void initTestCase() {
        server_test::openFreshPreferences(dir_);
        ServerConfig::setServiceDomain(QStringLiteral("localhost:8123"));
    }

    // sl() outlives a single test. Without this, entries from one test would still be there for
    // the next, and the test without a registry would find an ApiService.
    void init() { sl().reset(); }

    void entriesKeepTheirKinds() {
        await(setupInjector());
        QCOMPARE(&sl().get<ApiService>(), &sl().get<ApiService>());
        // The service must use the factory's one client and not hold another, hence the comparison
        // of addresses.
        QCOMPARE(&sl().get<ApiService>().client(), &HttpClientFactory::getClient());
        QCOMPARE(&sl().get<SharedPref>(), &SharedPref::preferences());
        QVERIFY(sl().isRegistered<kivora::sip::UserAgent>());

        // Both objects are kept alive while their addresses are compared; a freed one could have
        // its address used again and look like the same object.
        auto first = sl().make<LoginCubit>();
        auto second = sl().make<LoginCubit>();
        QVERIFY(first.get() != second.get());
        auto firstReport = sl().make<DisplayPerformanceCubit>();
        auto secondReport = sl().make<DisplayPerformanceCubit>();
        QVERIFY(firstReport.get() != secondReport.get());
        auto firstLead = sl().make<AddLeadCubit>();
        auto secondLead = sl().make<AddLeadCubit>();
        QVERIFY(firstLead.get() != secondLead.get());
    }

    // The table's order, all ten entries.
    void entriesAreRegisteredInTheTablesOrder() {
        await(setupInjector());
        // The comparison covers length as well as order, so a new entry in setupInjector() needs
        // its place in this list too.
        const std::vector<std::type_index> expected{typeid(ApiService),
                                                    typeid(kivora::sip::UserAgent),
                                                    typeid(DisplayTrafficRepoImp),
                                                    typeid(SharedPref),
                                                    typeid(LoginCubit),
                                                    typeid(ChangePasswordCubit),
                                                    typeid(EditAccountDetailsCubit),
                                                    typeid(AddLeadCubit),
                                                    typeid(DisplayTrafficBloc),
                                                    typeid(DisplayPerformanceCubit),
                                                    typeid(DialPanelController)};
        QVERIFY(sl().registrationOrder() == expected);
    }

    // The account holders are stubs: three empty fields, the initial state for good, fields gone on close.
    void accountHoldersAreStubs() {
        await(setupInjector());
        auto edit = sl().make<EditAccountDetailsCubit>();
        auto password = sl().make<ChangePasswordCubit>();
        QVERIFY(edit->state() == EditAccountDetailsState::initial);
        QVERIFY(password->state() == ChangePasswordState::initial);
        // The QPointer turns null when the field is destroyed, which lets the check after close()
        // see that the field is gone without touching freed memory.
        QPointer<QObject> field(password->textFields()[2]);
        QVERIFY(field && password->textFields()[2]->value().isEmpty());
        password->close();
        QVERIFY(!field);
    }

    void resetBuildsTheServiceAndFollowsTheTenant() {
        storeTenant(QStringLiteral("acme"));
        await(setupInjector());
        resetApiService(); // first request: built, then refreshed
        QCOMPARE(sl().get<ApiService>().baseUrl(), QStringLiteral("http://acme.localhost:8123/api"));

        // The address is kept over the tenant change: code that holds a reference to the service
        // must see the new base URL on the same object, not be left with an old one.
        ApiService *shared = &sl().get<ApiService>();
        storeTenant(QStringLiteral("globex"));
        resetApiService();
        QCOMPARE(&sl().get<ApiService>(), shared);
        QCOMPARE(shared->baseUrl(), QStringLiteral("http://globex.localhost:8123/api"));
    }

    // With an empty registry the reset must neither throw nor register an ApiService as a side
    // effect.
    void resetWithoutRegistryDoesNothing() {
        resetApiService();
        QVERIFY(!sl().isRegistered<ApiService>());
    }

private:
    // Holds the preferences on disk for as long as the test object lives, and removes them with
    // it.
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(InjectionContainerTest)
#include "test_injection_container.moc"

/*
 * Hosts the traffic page of one direction in a scaffold, with one builder for a compact body,
 * which borrows this screen's bloc, and one for a desktop body, which obtains its own through
 * takeTrafficBloc().
 */
#include "Features/reporting_features/traffic_display/presentation/traffic_screen.h"

#include "Features/reporting_features/traffic_display/logic/display_traffic_bloc.h"
#include "Features/reporting_features/traffic_display/presentation/mobile_traffic_dashboard.h"
#include "Features/reporting_features/traffic_display/presentation/windows_traffic_view.h"
#include "core/di/service_locator.h"
#include "core/networking/api_service.h"
#include "core/networking/http_client_factory.h"
#include "core/widgets/custom_scaffold.h"

#include <QVBoxLayout>

std::unique_ptr<DisplayTrafficBloc> TrafficScreen::takeTrafficBloc() {
    if (sl().isRegistered<DisplayTrafficBloc>())
        return sl().make<DisplayTrafficBloc>();
    // Each layer receives the one below it through its constructor: HTTP client, API service,
    // repository, bloc.
    return std::make_unique<DisplayTrafficBloc>(
        std::make_shared<DisplayTrafficRepoImp>(std::make_shared<ApiService>(HttpClientFactory::getClient())));
}

TrafficScreen::TrafficScreen(bool initialOutbound, QWidget *parent)
    : QWidget(parent), initialOutbound_(initialOutbound), bloc_(takeTrafficBloc()) {
    setObjectName(QStringLiteral("TrafficScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CustomScaffold(
        {nullptr, [this](QWidget *frame) { return new MobileTrafficDashboard(bloc_.get(), initialOutbound_, frame); },
         [this](QWidget *frame) { return new WindowsTrafficView(initialOutbound_, frame); }},
        this));
}

// Defaulted here because the header only declares DisplayTrafficBloc, and unique_ptr needs the
// full type to delete it.
TrafficScreen::~TrafficScreen() = default;

#pragma once

#include <QCoroTask>

// Fills the registry once at start-up: core services, repositories, the preference store facade,
// then the state-holder factories. Builds nothing but the shared HTTP client, which it takes at once.
QCoro::Task<void> setupInjector();

class DialPanelController;

// Builds the registered call controller, so that it follows calls before any dial panel exists.
DialPanelController &startCallController();

// Points the registry's ApiService (built now if nobody asked for it yet) at the stored tenant.
void resetApiService();

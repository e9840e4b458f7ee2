#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/logic/transfer_manager.h"
#include "Features/layout/logic/current_permissions.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/platform/media_engine_provider.h"
#include "core/services/shared_pref.h"
#include "integration/media/media_test_support.h"
#include "telephony_kamailio.h"
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"

#include <QTemporaryDir>

namespace telephony_test {

// The phone as the program starts it, against a private Kamailio it trusts: an isolated media
// engine, a stand-in wake lock, fresh preferences that show caller numbers, the injector and the
// call controller with a 440 Hz tone as its microphone, for an agent whose rights hold "phone" (as
// the workspace's permission poll would leave them). Null when Kamailio did not start. With
// systemAudio the engine opens the sound server's devices (a test's private PulseAudio).
inline DialPanelController *startProductionPhone(kivora::sip::testing::KamailioServer &kamailio,
                                                 QTemporaryDir &preferences, bool systemAudio = false) {
    MediaEngineProvider::configure(media_test::isolatedOptions(systemAudio));
    MediaEngineProvider::engine().certificateReady().waitForFinished();
    installFakeWakeLock();
    startTrustedKamailio(kamailio);
    if (QTest::currentTestFailed())
        return nullptr;
    server_test::openFreshPreferences(preferences);
    server_test::await(SharedPref::preferences().setBool(QStringLiteral("showCid"), true));
    currentUserPermissions().setValue({QStringLiteral("phone")});
    sl().reset();
    server_test::await(setupInjector());
    DialPanelController &controller = startCallController();
    controller.setStreamOpener([] { return MediaEngineProvider::engine().createToneStream(440); });
    return &controller;
}

// Leaves the agent's phone idle after a test: a transfer cancelled, a listen-in ended, the call hung
// up, each waited for.
inline void endTheAgentsCall(DialPanelController &controller) {
    if (TransferManager::instance().currentSession())
        controller.cancelAttendedTransfer();
    QTRY_VERIFY_WITH_TIMEOUT(!TransferManager::instance().currentSession(), 5000);
    if (controller.state().isSpyMode)
        controller.endSpyCall();
    if (controller.state().isInCall)
        controller.hangup();
    QTRY_VERIFY_WITH_TIMEOUT(!controller.state().isInCall, 5000);
}

} // namespace telephony_test

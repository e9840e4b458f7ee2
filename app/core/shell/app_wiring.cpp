#include "core/shell/app_wiring.h"

#include "Features/crm_features/shared/logic/recording_files.h"
#include "Features/crm_features/shared/presentation/late_writes.h"
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/settings_feature/data/settings_service.h"
#include "core/app/app_mode.h"
#include "core/app/startup_hooks.h"
#include "core/di/injection_container.h"
#include "core/notification/local_notification_service.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_ua_service.h"
#include "core/platform/telephony_hooks.h"
#include "core/routing/app_router.h"
#include "core/routing/navigation_service.h"
#include "core/services/audio_device_service.h"
#include "core/services/desktop_permission_service.h"
#include "core/services/desktop_seams.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
#include "core/shell/app_startup.h"
#include "core/shell/application_alert_sound.h"
#include "core/shell/camera_permission.h"
#include "core/shell/window_layout.h"
#include "core/shell/window_manager.h"
#include "core/shell/windows_tray_service.h"
#include "core/utils/bidi_text.h"
#include "core/utils/run_detached.h"
#include "core/widgets/overlay_layer.h"
#include "services/error_log_service.h"
#include "services/user_state_reset.h"
#include "services/windows_audio_service.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>

namespace {

bool replaceAllRoutes(const QString &name) {
    Navigator *navigator = NavigationService::instance().navigator();
    if (!navigator)
        return false;
    navigator->pushAndRemoveUntil(AppRouter::generateRoute(RouteSettings{name, std::nullopt}),
                                  [](const Route &) { return false; });
    return true;
}

QWidget *sessionWindow() {
    Navigator *navigator = NavigationService::instance().navigator();
    return navigator ? navigator->window() : nullptr;
}

// The window outlives the session: a CRM write the agent left running reports nothing over it once they have
// signed out, and the outcomes already shown go. One that was not saved is named on the sign-in screen instead.
void forgetLateOutcomes() { crm_section::LateWrites::endSession(sessionWindow()); }

// The dialogs and panels open over the window belong to the agent who signs out. Panels go (their
// awaiting callers resume as closed from outside); dialogs are refused, which also ends one that runs
// its own loop.
void closeOpenDialogs() {
    Navigator *navigator = NavigationService::instance().navigator();
    if (!navigator)
        return;
    QWidget *window = navigator->window();
    for (QDialog *dialog : window->findChildren<QDialog *>()) {
        if (dialog->isVisible())
            dialog->reject();
    }
    for (OverlayLayer *overlay : window->findChildren<OverlayLayer *>()) {
        overlay->hide();
        overlay->deleteLater();
    }
}

// The microphone, then the camera; the answers are not used at start-up.
QCoro::Task<void> requestPermissions() {
    QCoro::Task<DesktopPermissionStatus> microphone =
        DesktopPermissionService::instance().requestMicrophonePermission();
    co_await std::move(microphone);
    QCoro::Task<CameraAccess> camera = requestCameraPermission();
    co_await std::move(camera);
}

QCoro::Task<void> startDeviceMonitoring() {
    AudioDeviceService::instance().startMonitoringDeviceChanges();
    co_return;
}

QCoro::Task<kivora::Result<kivora::media::MediaStreamPtr>> openChosenMicrophone() {
    QCoro::Task<void> apply = AudioDeviceService::instance().applyPreferredDevices();
    co_await std::move(apply);
    co_return co_await MediaEngineProvider::engine().getUserMedia();
}

} // namespace

void followCallsWithAudioDevices(SipUaService &sip) {
    AudioDeviceService &audio = AudioDeviceService::instance();
    sip.setPreferredDevicesApplier([&audio] { return audio.applyPreferredDevices(); });
    QObject::connect(&sip, &SipUaService::liveLocalStreamChanged, &audio, &AudioDeviceService::setLiveLocalStream);
    QObject::connect(&sip, &SipUaService::livePeerConnectionChanged, &audio,
                     &AudioDeviceService::setLivePeerConnection);
    audio.setLiveLegsSource([&sip] { return sip.liveLegs(); });
}

void installApplicationHooks(StartupHooks &startup, SessionHooks &session) {
    startup.openPreferences = []() -> QCoro::Task<void> {
        QCoro::Task<void> opening = SharedPref::init(); // its options default outside the co_await (CONVENTIONS.md)
        co_await std::move(opening);
        // Numbers stay hidden in the console and the log unless the signed-in tenant shows them.
        ErrorLogService::setHideCallerNumbers(!SharedPref::preferences().getBool(QStringLiteral("showCid")));
    };
    startup.forcePhoneOnlyMode = [] {
        return SharedPref::preferences().getBool(QStringLiteral("force_phone_only_mode"));
    };
    startup.initializeTray = [] { return WindowsTrayService::instance().initialize(); };
    startup.requestPermissions = requestPermissions;
    startup.startDeviceMonitoring = startDeviceMonitoring;
    startup.initializeNotifications = [] { return LocalNotificationService::initialize(); };
    startup.setupInjector = []() -> QCoro::Task<void> {
        co_await setupInjector();
        // The dial panel's calls open the chosen microphone, as the telephony service's do, through
        // the engine's sound server.
        DialPanelController &calls = startCallController();
        calls.setStreamOpener(openChosenMicrophone);
        calls.followSoundServer(MediaEngineProvider::engine());
    };

    session.settleWrites = [](std::chrono::milliseconds bound) {
        return crm_section::LateWrites::settleSession(sessionWindow(), bound);
    };
    session.keepWrites = [] { crm_section::LateWrites::keepSession(sessionWindow()); };
    session.resetApiService = [] { resetApiService(); };
    session.replaceAllRoutes = replaceAllRoutes;
    session.forgetUser = [] {
        forgetSignedInUserState();
        forgetLateOutcomes(); // first: the pages of the panels that close report to the window
        AudioDeviceService::instance().forgetChoices();
        closeOpenDialogs();
    };

    // The log's device information names the stored SIP account; the store opens before the log.
    ErrorLogService::instance().setPreferenceReader(
        [](const QString &key) { return SharedPref::preferences().getString(key); });

    installTelephonyHooks(startup, session);
    SipServiceFactory::setServiceConfigurator(followCallsWithAudioDevices);

    setWindowLayoutApplier([](AppMode mode) { return applyWindowLayout(mode); });
    // The frame is known only once the window is on screen: the layout is made again to count it. Queued, so
    // the window is not moved from inside the move that told of the frame.
    QObject::connect(
        &WindowManager::instance(), &WindowManager::frameChanged, qApp,
        [] { runDetached(applyWindowLayout(currentAppMode())); }, Qt::QueuedConnection);
    WindowsAudioService::instance().setAlertSound(&ApplicationAlertSound::instance());

    SettingsService::instance().setAlwaysOnTopApplier(
        [](bool enabled) { runDetached(WindowManager::instance().setAlwaysOnTop(enabled)); });
    SettingsService::instance().setAlwaysOnTopReader([] { return WindowManager::instance().isAlwaysOnTop(); });
    // A copy is the value itself: the marks that keep a shown number left to right stay behind.
    SettingsService::instance().setClipboardWriter(
        [](const QString &text) { QGuiApplication::clipboard()->setText(withoutIsolates(text)); });
    DesktopSeams::setUrlOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); });
    // Recordings handed to the system's player live only while the application runs.
    recording_files::installCleanup();
    DesktopSeams::setFolderOpener(
        [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
    DesktopSeams::setClipboardWriter(
        [](const QString &text) { QGuiApplication::clipboard()->setText(withoutIsolates(text)); });
    DesktopSeams::setIncomingCallWindowRaiser(
        [] { runDetached(WindowsTrayService::instance().showWindowForIncomingCall()); });
}

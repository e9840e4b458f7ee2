#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/desktop_dial_panel.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_bar.h"
#include "Features/layout/logic/current_permissions.h"
#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/windows_phone_only_view.h"
#include "Features/settings_feature/presentation/compact_settings_view.h"
#include "core/app/app_environment.h"
#include "core/app/app_mode.h"
#include "core/app/startup_hooks.h"
#include "core/di/service_locator.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_ua_service.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_media_engine.h"
#include "core/services/audio_device_service.h"
#include "core/services/session_hooks.h"
#include "core/services/session_manager.h"
#include "core/services/shared_pref.h"
#include "core/shell/app_wiring.h"
#include "engine/binary_messenger.h"
#include "engine/plugin_registrar.h"
#include "host/linux/windows_audio_plugin.h"
#include "integration/media/media_test_support.h"
#include "integration/media/pipewire_server.h"
#include "peer_phone.h"
#include "production_phone.h"
#include "support/build_paced.h"
#include "support/skipping_clock.h"
#include "telephony_kamailio.h"
#include "ui/settings/settings_test_support.h"
#include "unit/server/test_support.h"
#include "unit/telephony_sip/telephony_test_support.h"

#include "libs/sip/ua/call.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <gst/gst.h>

#include <cmath>
#include <mutex>
#include <vector>

namespace call_devices {

namespace sip = kivora::sip;
namespace media = kivora::media;

// Counts the engine's warnings that a microphone did not start: each one is a wait the agent paid.
inline QtMessageHandler previousHandler = nullptr;
inline QAtomicInt microphonesThatDidNotStart;
// The same by microphone: a probe of another one (Settings checking the default) may wait meanwhile.
inline QMutex waitsByMicrophoneMutex;
inline QHash<QString, int> waitsByMicrophone;
inline void countMicrophoneWaits(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtWarningMsg && message.contains(QLatin1String("did not start"))) {
        microphonesThatDidNotStart.fetchAndAddOrdered(1);
        static const QRegularExpression named(QStringLiteral("Microphone (\\S+) did not start"));
        if (const QRegularExpressionMatch found = named.match(message); found.hasMatch()) {
            QMutexLocker lock(&waitsByMicrophoneMutex);
            ++waitsByMicrophone[found.captured(1)];
        }
    }
    previousHandler(type, context, message);
}
inline int waitsFor(const QString &microphone) {
    QMutexLocker lock(&waitsByMicrophoneMutex);
    return waitsByMicrophone.value(microphone);
}

// Everything a track or a recording delivered since it was attached, so that every 100 ms of it can be
// judged afterwards, those while the test thread was busy changing the server too.
class ToneLog : public media::AudioFrameSink {
public:
    static constexpr int rate = 48000;
    static constexpr int window = rate / 10;

    void pushAudio(GstBuffer *buffer) override {
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return;
        const auto *samples = reinterpret_cast<const qint16 *>(map.data);
        std::lock_guard lock(mutex_);
        samples_.insert(samples_.end(), samples, samples + map.size / sizeof(qint16));
        gst_buffer_unmap(buffer, &map);
    }

    // Where the audio received so far ends: a moment to judge from.
    qsizetype mark() const {
        std::lock_guard lock(mutex_);
        return qsizetype(samples_.size());
    }

    // Whether span ms of audio have arrived since the mark.
    bool hasSince(qsizetype from, int spanMs) const { return mark() >= from + qsizetype(spanMs) * rate / 1000; }

    // Pitch (by zero crossings) and loudness of each 100 ms from `from` for span ms.
    struct Window {
        double frequency;
        double rms;
    };
    std::vector<Window> windows(qsizetype from, int spanMs) const {
        std::lock_guard lock(mutex_);
        std::vector<Window> result;
        for (qsizetype start = from;
             start + window <= from + qsizetype(spanMs) * rate / 1000 && start + window <= qsizetype(samples_.size());
             start += window) {
            int crossings = 0;
            double sum = 0;
            for (qsizetype i = start; i < start + window; ++i) {
                sum += double(samples_[i]) * samples_[i];
                if (i > start)
                    crossings += (samples_[i - 1] < 0) != (samples_[i] < 0);
            }
            result.push_back({crossings / 2.0 * 10.0, std::sqrt(sum / window) / 32768.0});
        }
        return result;
    }

    // How loud a tone of hz is in each 100 ms from `from` for span ms (Goertzel), as a share of full scale:
    // what a sink plays is a mix, the far end's tone among others.
    std::vector<double> toneLevels(double hz, qsizetype from, int spanMs) const {
        std::lock_guard lock(mutex_);
        std::vector<double> result;
        for (qsizetype start = from;
             start + window <= from + qsizetype(spanMs) * rate / 1000 && start + window <= qsizetype(samples_.size());
             start += window)
            result.push_back(
                media_test::toneAmplitude(samples_.data() + start, samples_.data() + start + window, hz, rate));
        return result;
    }

private:
    mutable std::mutex mutex_;
    std::vector<qint16> samples_;
};

// Records a source of the sound server from the test's side, as the desktop would hear it: "<sink>_listen"
// is what the sink plays.
class Listener {
public:
    explicit Listener(const QString &source) : source_(source), recording_(source, &log_) { listening() << source_; }
    ~Listener() { listening().removeOne(source_); }
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    const ToneLog &log() const { return log_; }

    // The sources listeners record now, once for each: the test's streams, not the program's.
    static QStringList &listening() {
        static QStringList sources;
        return sources;
    }

private:
    QString source_;
    ToneLog log_;
    media_test::SourceRecording recording_;
};

// How long the UI thread stood still: the worst lateness of a 20 ms timer on it.
class StallMeter : public QObject {
public:
    StallMeter() {
        connect(&timer_, &QTimer::timeout, this, [this] { worst_ = std::max(worst_, since_.restart() - interval); });
        timer_.start(interval);
        since_.start();
    }
    // Including the wait that has not ended yet.
    qint64 worstMs() const { return std::max(worst_, since_.elapsed() - interval); }

private:
    static constexpr int interval = 20;
    QTimer timer_;
    QElapsedTimer since_;
    qint64 worst_ = 0;
};

// Where the agent is in the program's window while the call runs.
enum class Place {
    workspaceSettings, // the workspace with Settings open, on its audio devices
    workspaceSection,  // the workspace on another section
    phoneOnly,         // the phone-only window
    phoneOnlySettings, // the phone-only window with its Settings slid in
};

// The desk the device tests share: a private sound server (microphones "mic440" and "mic880" hear tones of
// their own, "microphone" hears silence, "speakers" and "headphones" are the outputs), the program's
// start-up wiring (the call controller that opens the chosen microphone after the microphone check, the SIP
// service's legs reported to the audio devices, the host's audio channel that sets the desktop's defaults
// when the agent chooses), a bare dial panel whose bars are read, the program's own window on demand
// (the workspace or the phone-only window, over the local contact-centre server), and the customer 1002:
// the scripted peer's phone on a private Kamailio, whose received audio is what the agent sends.
class Fixture {
protected:
    SkippingClock clock_;
    std::unique_ptr<media_test::SoundServer> sound_;
    std::unique_ptr<media_test::SinkTone> feed440_;
    std::unique_ptr<media_test::SinkTone> feed880_;
    std::unique_ptr<media_test::SinkTone> quietRoom_;
    QTemporaryDir dir_;
    kivora::sip::testing::KamailioServer kamailio_;
    DevServer server_;
    quint16 serverPort_ = 0;
    QtWindowManager windowManager_;
    // The host's native audio channel, which sets the desktop's defaults when the agent chooses.
    std::unique_ptr<kivora::engine::EventLoopMessenger> messenger_;
    std::unique_ptr<kivora::engine::PluginRegistrar> registrar_;
    StartupHooks startup_;
    DialPanelController *controller_ = nullptr;
    std::unique_ptr<WebRtcSipMediaEngine> farMedia_;
    std::unique_ptr<kivora::sip::peer::PeerPhone> customer_;
    std::shared_ptr<sip::LocalMediaStream> customerStream_;
    std::unique_ptr<QWidget> window_;
    DesktopDialPanel *panel_ = nullptr;
    std::unique_ptr<QWidget> programWindow_;
    ZambrelApp *root_ = nullptr;
    QObject context_;
    QList<DialPanelNotice> bars_;
    // What the panel's bar showed right after each notice: its text and colour.
    QList<std::pair<QString, QColor>> shown_;
    // The sound server was taken away for good: nothing of it is put back after the test.
    bool soundServerGone_ = false;

    bool onPipeWire() const { return qgetenv("KIVORA_TEST_SOUND_SERVER") == "pipewire"; }
    const DialPanelState &state() const { return controller_->state(); }
    static AudioDeviceService &devices() { return AudioDeviceService::instance(); }
    static media::MediaEngine &engine() { return MediaEngineProvider::engine(); }

    media::PeerConnection *customerLeg() const { return farMedia_->peerConnectionFor(customerStream_); }

    // Listens to what the customer receives until `heard` holds.
    bool customerHears(const std::function<bool(const media_test::ToneProbe &)> &heard, int timeoutMs = 8000) {
        media::PeerConnection *leg = customerLeg();
        if (!leg || leg->isClosed())
            return false;
        media_test::ToneProbe probe;
        leg->remoteTrack()->addSink(&probe);
        const auto detach = qScopeGuard([&] { leg->remoteTrack()->removeSink(&probe); });
        if (QTest::qWaitFor([&] { return heard(probe); }, timeoutMs))
            return true;
        qWarning() << "the customer hears" << probe.frequency() << "Hz at" << probe.rms();
        return false;
    }
    bool customerHears(double frequency, int timeoutMs = 8000) {
        if (customerHears([frequency](const media_test::ToneProbe &probe) { return probe.hears(frequency); },
                          timeoutMs))
            return true;
        // Whose fault: what the microphones the program records from carry meanwhile, each 100 ms.
        for (const QString &source : microphonesInUse()) {
            Listener listener(source);
            if (!QTest::qWaitFor([&] { return listener.log().hasSince(0, 500); }, 3000))
                qWarning().noquote() << "the microphone" << source << "delivered under 500 ms in 3 s";
            QStringList levels;
            for (const double level : listener.log().toneLevels(frequency, 0, 500))
                levels << QString::number(level, 'f', 2);
            qWarning().noquote() << "the microphone" << source << "carries" << frequency << "Hz at" << levels.join(' ');
        }
        return false;
    }

    // The sinks the program plays on, the test's own tones left out.
    QStringList sinksPlayedOn() const {
        QStringList sinks = sound_->sinksInUse();
        for (const QString &feed : media_test::SinkTone::playing())
            sinks.removeOne(feed);
        sinks.removeDuplicates();
        return sinks;
    }

    // The microphones the program records from, the test's listeners left out.
    QStringList microphonesInUse() const {
        QStringList sources = sound_->sourcesInUse();
        for (const QString &listened : Listener::listening())
            sources.removeOne(listened);
        return sources;
    }

    // The program's streams on the sound server, as its events name them ("source-output #7",
    // "sink-input #3"): its recordings and its playbacks (the agent's and the customer's legs both play
    // on the chosen output). Taken while the test's own streams are on devices the program's are not.
    QStringList programStreams() const {
        QStringList streams;
        const auto names = [this](const char *kind) {
            QMap<QString, QString> byIndex;
            for (const QString &line : sound_->pactl({"list", "short", kind}).split('\n', Qt::SkipEmptyParts))
                byIndex.insert(line.section('\t', 0, 0), line.section('\t', 1, 1));
            return byIndex;
        };
        const QMap<QString, QString> sources = names("sources");
        for (const QString &line : sound_->clientStreams("source-outputs")) {
            if (!Listener::listening().contains(sources.value(line.section('\t', 1, 1))))
                streams << QStringLiteral("source-output #") + line.section('\t', 0, 0);
        }
        const QMap<QString, QString> sinks = names("sinks");
        for (const QString &line : sound_->clientStreams("sink-inputs")) {
            if (!media_test::SinkTone::playing().contains(sinks.value(line.section('\t', 1, 1))))
                streams << QStringLiteral("sink-input #") + line.section('\t', 0, 0);
        }
        return streams;
    }

    // The agent presses Call for the customer from the panel; the customer's phone answers.
    void callTheCustomer() {
        clock_.skip(DialPanelController::dialDebounce + std::chrono::milliseconds(100));
        controller_->setNumber(QStringLiteral("1002"));
        controller_->placeCall();
        QTRY_VERIFY_WITH_TIMEOUT(state().callConfirmed, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(customer_->currentCall() && customer_->currentCall()->isEstablished(), 5000);
    }

    // The test's own tones into the microphones' feeds, and silence into the quiet room's; again after a
    // server went, as they went with it.
    void feedTheMicrophones() {
        feed440_.reset();
        feed880_.reset();
        quietRoom_.reset();
        feed440_ = std::make_unique<media_test::SinkTone>("mic440_feed", 440);
        feed880_ = std::make_unique<media_test::SinkTone>("mic880_feed", 880);
        quietRoom_ = std::make_unique<media_test::SinkTone>("quiet_room", 0);
    }

    void setUp() {
        // One run a sound server: KIVORA_TEST_SOUND_SERVER=pipewire for a PipeWire desktop's.
        sound_ = media_test::startSoundServer(onPipeWire() ? media_test::SoundServerKind::PipeWire
                                                           : media_test::SoundServerKind::PulseAudio);
        QVERIFY2(sound_->isReady(), "the sound server did not start");
        MediaEngineProvider::configure(media_test::isolatedOptions(true));
        engine().certificateReady().waitForFinished();
        feedTheMicrophones();
        messenger_ = std::make_unique<kivora::engine::EventLoopMessenger>();
        registrar_ = std::make_unique<kivora::engine::PluginRegistrar>("WindowsAudioPlugin", messenger_.get());
        kivora::host::WindowsAudioPlugin::registerWithRegistrar(registrar_.get());
        telephony_test::installFakeWakeLock();
        telephony_test::startTrustedKamailio(kamailio_);
        QVERIFY(!QTest::currentTestFailed());
        // The local contact-centre server, for the program's window: the workspace polls it for the agent's rights.
        server_.loadFixtures();
        serverPort_ = server_.start();
        QVERIFY(serverPort_ != 0);
        ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(serverPort_));
        AppFonts::install();
        WindowManager::setInstance(&windowManager_);
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, messenger_.get()});
        server_test::openFreshPreferences(dir_);
        settings_test::storeSignedInAgent(serverPort_);
        currentUserPermissions().setValue({QStringLiteral("phone")});
        sl().reset();
        // The program's own start-up: the audio devices follow the sound server's changes, the call
        // controller opens the chosen microphone after the microphone check, the SIP service reports its
        // legs to the audio devices, and a sign-out forgets the agent's choices.
        installApplicationHooks(startup_, SessionHooks::instance());
        server_test::await(startup_.startDeviceMonitoring());
        server_test::await(startup_.setupInjector());
        controller_ = &sl().get<DialPanelController>();

        window_ = std::make_unique<QWidget>();
        (new QVBoxLayout(window_.get()))->setContentsMargins(0, 0, 0, 0);
        panel_ = new DesktopDialPanel(*controller_, false, window_.get());
        window_->layout()->addWidget(panel_);
        window_->resize(360, 720);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Connected after the panel: the bar is read as the panel has just shown it.
        QObject::connect(controller_, &DialPanelController::notice, &context_, [this](const DialPanelNotice &notice) {
            bars_ << notice;
            const DialPanelBar *bar = panel_->bar();
            shown_ << std::pair{bar->isShowingBar() ? bar->text() : QString(), bar->color()};
        });

        farMedia_ = std::make_unique<WebRtcSipMediaEngine>(engine());
        customerStream_ = WebRtcLocalStream::wrap(server_test::await(engine().createToneStream(660)).value());
        const QString user = QStringLiteral("1002");
        customer_ = std::make_unique<kivora::sip::peer::PeerPhone>(
            kivora::sip::peer::PeerAccount{kamailio_.wssUrl(), user,
                                           kivora::sip::testing::KamailioServer::password(user), kamailio_.domain(),
                                           kamailio_.caFile()},
            *farMedia_, customerStream_);
        customer_->answerDelay = std::chrono::milliseconds(200);
        customer_->autoAnswer = true;
        customer_->start();
        registerTheAgent();
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(customer_->isRegistered(), 10000);
        previousHandler = qInstallMessageHandler(countMicrophoneWaits);
    }

    // The agent's extension 1001 on the private Kamailio, as the program's SIP service registers it.
    void registerTheAgent() {
        SipUaService &service = SipServiceFactory::desktopService();
        server_test::await(service.registerAccount(
            QStringLiteral("1001"), kivora::sip::testing::KamailioServer::password(QStringLiteral("1001")),
            kamailio_.wssUrl().toString(), QStringLiteral("wss"), QStringLiteral("sip:1001@127.0.0.1")));
        QVERIFY(telephony_test::becomesRegistered([this] { return state().isRegistered; }, kamailio_));
    }

    // Before each test: the desktop's defaults, and the system's default chosen.
    void resetDevices() {
        bars_.clear();
        shown_.clear();
        sound_->setDefault("source", "microphone");
        sound_->setDefault("sink", "speakers");
        server_test::await(devices().setPreferredInputDevice(QString()));
        server_test::await(devices().setPreferredOutputDevice(QString()));
        QTRY_COMPARE(engine().defaultDevice(media::AudioDeviceKind::Input), QStringLiteral("microphone"));
    }

    // After each test: no call, the program's window closed, every microphone there and sounding.
    void tidyUp() {
        telephony_test::endTheAgentsCall(*controller_);
        for (const sip::CallPtr &call : customer_->agent().calls()) {
            if (!call->isEnded())
                call->hangup();
        }
        QTRY_VERIFY_WITH_TIMEOUT(customer_->agent().calls().isEmpty(), 5000);
        closeTheProgramWindow();
        if (soundServerGone_)
            return;
        sound_->pactl({"suspend-source", "mic440", "0"});
        // Whatever a test unplugged or chose is back as the next one expects it.
        QTRY_VERIFY_WITH_TIMEOUT(sound_->names("sources").contains(QStringLiteral("mic440")), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(microphonesInUse(), QStringList(), 5000);
    }

    void tearDown() {
        if (previousHandler)
            qInstallMessageHandler(previousHandler);
        if (controller_)
            telephony_test::endTheAgentsCall(*controller_);
        closeTheProgramWindow();
        customer_.reset();
        server_test::await(SipServiceFactory::instance().unregister());
        delete panel_;
        window_.reset();
        registrar_.reset();
        feed440_.reset();
        feed880_.reset();
        quietRoom_.reset();
        WindowManager::setInstance(nullptr);
    }

    // The program's window at the place: the workspace (the agent's rights hold the CRM) or the
    // phone-only window (they hold the phone alone), with or without Settings on its audio devices.
    void showThePlace(Place place) {
        const bool phoneOnly = place == Place::phoneOnly || place == Place::phoneOnlySettings;
        DevJson rights = DevJson::array({"phone"});
        if (!phoneOnly) {
            rights.push_back("crm");
            rights.push_back("contacts.browse");
        }
        server_.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), rights);
        appModeNotifier().setValue(phoneOnly ? AppMode::phoneOnly : AppMode::phoneAndDashboard);
        closeTheProgramWindow();
        root_ = settings_test::showRootView(programWindow_, windowManager_, {1440, 1000}, QStringLiteral("/home"));
        if (phoneOnly) {
            WindowsPhoneOnlyView *view = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((view = root_->findChild<WindowsPhoneOnlyView *>()) && !view->isLoading(), 15000);
            if (place == Place::phoneOnlySettings)
                view->toggleSettings();
        } else {
            DashboardLayoutScreen *workspace = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(
                (workspace = root_->findChild<DashboardLayoutScreen *>()) && !workspace->showsSpinner(), 15000);
            if (place == Place::workspaceSettings)
                workspace->sections()->emit(DashboardSection::settings);
            else
                workspace->sections()->openLanding();
            QTRY_VERIFY(workspace->sections()->state() != DashboardSection::settings ||
                        place == Place::workspaceSettings);
        }
        if (place == Place::workspaceSettings || place == Place::phoneOnlySettings)
            openTheAudioDevices();
    }

    // Settings, shown in the program's window, on the tab of its audio devices with both lists read.
    CompactSettingsView *openTheAudioDevices() {
        CompactSettingsView *view = nullptr;
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT((view = root_->findChild<CompactSettingsView *>()) && view->isVisible(), 10000);
            QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("settingsTab:1")), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(
                settingsList(view, "microphoneSelector") && settingsList(view, "microphoneSelector")->count() > 2 &&
                    settingsList(view, "speakerSelector") && settingsList(view, "speakerSelector")->count() > 2,
                10000);
            // Its microphone check done: on a loaded machine it may still be opening microphones (a wait of its
            // own each) when the test goes on to count the call's.
            QTRY_VERIFY_WITH_TIMEOUT(!view->state().audio.permissionCheckRunning, 15000);
        }();
        return view;
    }

    // A device list of Settings; found anew, as the card is rebuilt when the lists change.
    static QComboBox *settingsList(const QWidget *settings, const char *name) {
        return settings->findChild<QComboBox *>(QString::fromLatin1(name));
    }

    // The agent picks an item of a Settings list, as a click on it does.
    static void chooseInSettings(QComboBox *list, const QString &deviceId) {
        const int index = list->findData(deviceId);
        QVERIFY2(index >= 0, qPrintable(deviceId));
        list->setCurrentIndex(index);
        Q_EMIT list->activated(index);
    }

    void closeTheProgramWindow() {
        delete root_;
        root_ = nullptr;
        programWindow_.reset();
    }
};

} // namespace call_devices

Q_DECLARE_METATYPE(call_devices::Place)

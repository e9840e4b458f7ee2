/*
 * Tests the mobile telephony rules: SDP rewriting, register and socket addresses, plug-in events,
 * the Android SIP service, and the functions behind the call screen, transfers, status pick and
 * call log. Many are tables run through a plain function. The service tests put MobilePluginSide
 * in the platform's place: commands from the service arrive in its handler, and the events it
 * sends come back as changes in the shared sipStateManager(). The service and the state manager
 * last beyond a single test, so cleanup() disposes of the one and resets the other.
 */
#include "Features/agent_status/logic/available_status_sync.h"
#include "Features/dial_features/call_feature/logic/call_cubit.h"
#include "Features/dial_features/call_feature/logic/call_screen_rules.h"
#include "Features/dial_features/dial_panel/logic/transfer_manager.h"
#include "core/platform/android_sip_service.h"
#include "core/platform/platform_channels.h"
#include "core/platform/sip_state_manager.h"
#include "core/utils/sdp_offer_patch.h"
#include "support/fake_clock.h"
#include "support/glyph_check.h"
#include "support/optional_text_metatype.h"
#include "support/scripted_call.h"
#include "unit/server/test_support.h"

#include "support/test_metatypes.h"
#include <QSignalSpy>

#include <QtTest>

namespace sip = kivora::sip;
using MobileOptionalText = std::optional<QString>;

// Lets the test tables carry these enums as columns; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(CallStatus)
Q_DECLARE_METATYPE(RuntimePermission)

namespace {

// Put in front of each row's body. Its last line, a=extmap-allow-mixed, is one that the patch
// takes out, so the expected text is cut off there.
const QString mobileSdpHead = QStringLiteral("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
                                             "a=extmap-allow-mixed\r\n");

// The platform side of the plug-in as the tests play it: records the commands, answers them.
struct MobilePluginSide {
    QList<std::pair<QString, QVariantMap>> commands;
    QVariant appearOnTop;
    bool failUnregister = false;

    MobilePluginSide() {
        // The handler captures this and sits in a process-wide object, so it is valid only while
        // this object lives; the destructor takes it out again.
        PlatformChannels::instance().setMethodHandler(
            WebrtcSipPlugin::methodChannel, [this](QString method, QVariantMap args) -> QCoro::Task<QVariant> {
                // Recorded before any answer or failure, so a command that goes on to throw is in
                // the list as well.
                commands.append({method, args});
                if (method == u"unregister" && failUnregister)
                    throw PlatformChannelError(QStringLiteral("ENGINE"), QStringLiteral("engine gone"));
                // The question and the request get the same reply, so false plays a user who is
                // asked and still does not allow it.
                if (method == u"canAppearOnTop" || method == u"requestAppearOnTopPermission")
                    co_return appearOnTop;
                co_return QVariant();
            });
    }
    ~MobilePluginSide() { PlatformChannels::instance().setMethodHandler(WebrtcSipPlugin::methodChannel, nullptr); }

    // Emitted directly, without a queue on this side: the tests check the resulting state on the
    // next line and do not turn the event loop in between.
    static void send(const QString &channel, const QVariantMap &event) {
        Q_EMIT PlatformChannels::instance().eventChannel(channel).event(event);
    }
};

} // namespace

class MobileTelephonyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { server_test::openFreshPreferences(prefsDir_); }

    void cleanup() {
        // exists() is asked first, so a test that did not use the service does not reach for one
        // here.
        if (AndroidSipService::exists())
            AndroidSipService::instance().dispose();
        // Objects given to deleteLater() go only when the event loop handles them. They are
        // deleted here, so that none is left to react during the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sipStateManager().reset();
        // A test's FakeClock is a local that is gone once the test returns, so the next test must
        // not find it installed.
        Clock::setInstance(nullptr);
    }

    void sdpPatch_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expectedBody");
        const QString audio = QStringLiteral("m=audio 9 UDP/TLS/RTP/SAVPF 111 63 9 0 8\r\n");
        // Payload 63 is mapped to red, so it leaves the m= line together with its rtpmap, fmtp and
        // rtcp-fb lines: 111 63 9 0 8 becomes 111 9 0 8. The ptime line goes to the end of the
        // audio section, just ahead of m=video, and the video section stays as it was.
        QTest::newRow("red removed, ptime added")
            << audio + "a=rtpmap:111 opus/48000/2\r\na=rtpmap:63 red/48000/2\r\na=fmtp:63 111/111\r\n"
                       "a=rtcp-fb:63 nack\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\na=rtpmap:96 VP8/90000\r\n"
            << "m=audio 9 UDP/TLS/RTP/SAVPF 111 9 0 8\r\na=rtpmap:111 opus/48000/2\r\na=ptime:20\r\n"
               "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=rtpmap:96 VP8/90000\r\n";
        QTest::newRow("own ptime kept") << "m=audio 9 RTP/AVP 0\r\na=ptime:10\r\n"
                                        << "m=audio 9 RTP/AVP 0\r\na=ptime:10\r\n";
        QTest::newRow("only the first red payload")
            << "m=audio 9 RTP/AVP 0 63 64\r\na=rtpmap:63 red/48000/2\r\na=rtpmap:64 red/48000/2\r\n"
            << "m=audio 9 RTP/AVP 0 64\r\na=rtpmap:64 red/48000/2\r\na=ptime:20\r\n";
        QTest::newRow("blank lines dropped") << "m=audio 9 RTP/AVP 0\r\n\r\n\r\n"
                                             << "m=audio 9 RTP/AVP 0\r\na=ptime:20\r\n";
        // A patch that would leave the audio section without a codec is not applied.
        QTest::newRow("unusable result: unchanged") << "m=audio 9 RTP/AVP 63\r\na=rtpmap:63 red/48000/2\r\n"
                                                    << QString();
    }
    void sdpPatch() {
        QFETCH(QString, body);
        QFETCH(QString, expectedBody);
        const QString sdp = mobileSdpHead + body;
        // The type is handed through as given: an answer is patched in the same way as an offer.
        const SessionDescription patched = patchSdpOffer({sdp, QStringLiteral("answer")});
        QCOMPARE(patched.type, QStringLiteral("answer"));
        // An empty expected body stands for an unchanged description, extmap line included.
        // Otherwise the head is compared only up to that line, which the patch removes.
        QCOMPARE(*patched.sdp,
                 expectedBody.isEmpty() ? sdp : mobileSdpHead.section(QStringLiteral("a=extmap"), 0, 0) + expectedBody);
        // A description without text stays without text.
        QVERIFY(!patchSdpOffer({std::nullopt, QStringLiteral("offer")}).sdp);
    }

    void hostExtraction_data() {
        QTest::addColumn<QString>("registerUri");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<QString>("host");
        // The blank in front and the web scheme after sip: are dropped. Port and parameters stay
        // in the normalized address but are no part of the host.
        QTest::newRow("sip, web scheme, user, port, params") << " sip:https://1001@pbx.example.com:5061;transport=tls"
                                                             << "sip:1001@pbx.example.com:5061;transport=tls"
                                                             << "pbx.example.com";
        QTest::newRow("web url") << "wss://pbx.example.com:8089/ws"
                                 << "wss://pbx.example.com:8089/ws"
                                 << "pbx.example.com";
        QTest::newRow("bare host") << "pbx.example.com"
                                   << "pbx.example.com"
                                   << "pbx.example.com";
    }
    void hostExtraction() {
        QFETCH(QString, registerUri);
        QFETCH(QString, normalized);
        QFETCH(QString, host);
        QCOMPARE(mobile_sip::normalizeRegisterUri(registerUri), normalized);
        QCOMPARE(mobile_sip::extractHostFromRegisterUri(mobile_sip::normalizeRegisterUri(registerUri)), host);
    }

    void socketUrls_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("sent");
        // A web scheme becomes its socket counterpart, https to wss, and /ws is added where there
        // is no path.
        QTest::newRow("https, no path") << "https://pbx.example.com"
                                        << "tls"
                                        << "wss://pbx.example.com/ws";
        // An address with a path of its own goes through as it is, query included.
        QTest::newRow("ws with port, path, query") << "ws://pbx.example.com:8088/sip?x=1"
                                                   << "udp"
                                                   << "ws://pbx.example.com:8088/sip?x=1";
        // Without a scheme the transport decides, in capitals or not: TLS gives wss. No port is
        // added here, unlike in defaultSocketUrlFor(), which puts in 8089.
        QTest::newRow("no scheme, tls") << "pbx.example.com"
                                        << "TLS"
                                        << "wss://pbx.example.com/ws";
        QTest::newRow("default tls") << mobile_sip::defaultSocketUrlFor("pbx.example.com", "TLS") << "TLS"
                                     << "wss://pbx.example.com:8089/ws";
        QTest::newRow("default udp") << mobile_sip::defaultSocketUrlFor("pbx.example.com", "udp") << "udp"
                                     << "ws://pbx.example.com:8089/ws";
    }
    void socketUrls() {
        QFETCH(QString, given);
        QFETCH(QString, transport);
        QFETCH(QString, sent);
        QCOMPARE(mobile_sip::normalizeSocketUrl(given, transport), sent);
    }

    // The event channels go with the channels object that made them.
    void eventChannelsGoWithTheirOwner() {
        // A QPointer turns null when its object is destroyed, so it can still be asked after the
        // scope has ended.
        QPointer<PlatformEventChannel> channel;
        {
            PlatformChannels channels;
            channel = &channels.eventChannel(WebrtcSipPlugin::callChannel);
            // Asking again for the same name gives the same object, so senders and receivers meet
            // on one channel.
            QCOMPARE(&channels.eventChannel(WebrtcSipPlugin::callChannel), channel.data());
        }
        QVERIFY(!channel);
    }

    void pluginEvents() {
        QCOMPARE(readRegistrationEvent(QVariantMap{{"state", "OK"}}).toString(),
                 QStringLiteral("RegEvent(WebrtcRegState.ok, 0, null)"));
        // State names are matched with their case: "ok" is not "OK" and reads as none, without an
        // error. A registration event that has no state at all throws.
        QCOMPARE(readRegistrationEvent(QVariantMap{{"state", "ok"}}).state, WebrtcRegState::none);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, readRegistrationEvent(QVariantMap{{"reason", 5}}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, readCallEvent(QVariant(QStringLiteral("x"))));
        const WebrtcCallEvent unsupported = readCallEvent(QVariantMap{{"state", "UNSUPPORTED"}, {"feature", "video"}});
        QCOMPARE(unsupported.state, WebrtcCallState::unsupported);
        QCOMPARE(unsupported.feature, MobileOptionalText(QStringLiteral("video")));
        // A call event, unlike a registration event, may lack its state: it then reads as idle.
        QCOMPARE(readCallEvent(QVariantMap{}).state, WebrtcCallState::idle);
        // The snapshot reader puts defaults in place of what it cannot use and does not throw.
        // UNSUPPORTED, known to call events, reads as idle here, the number 1 is not taken for
        // true, 1500.7 is cut to 1500, an empty address counts as none, and a duration given as
        // text becomes 0.
        const WebrtcServiceState snapshot = readServiceState(QVariantMap{
            {"callState", "UNSUPPORTED"}, {"webSocketConnected", 1}, {"callDurationMs", 1500.7}, {"remoteUri", ""}});
        QCOMPARE(snapshot.callState, WebrtcCallState::idle);
        QVERIFY(!snapshot.webSocketConnected);
        QCOMPARE(snapshot.callDurationMs, 1500);
        QVERIFY(!snapshot.remoteUri);
        QCOMPARE(readServiceState(QVariantMap{{"callDurationMs", "x"}}).callDurationMs, 0);
    }

    // The platform's answers as the mobile service words them. The words carry no sign: a view draws the
    // outcome's from the SVG icons, since a desktop without an emoji font shows such a glyph as a box.
    void permissionAnswersAreWordsAlone_data() {
        QTest::addColumn<RuntimePermission>("notification");
        QTest::addColumn<RuntimePermission>("microphone");
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<bool>("askerFails");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("permanentlyDenied");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("message");
        constexpr RuntimePermission yes = RuntimePermission::granted;
        constexpr RuntimePermission no = RuntimePermission::denied;
        constexpr RuntimePermission never = RuntimePermission::permanentlyDenied;
        QTest::newRow("all granted") << yes << yes << true << false << true << false << false
                                     << "Required Android SIP permissions granted.";
        QTest::newRow("notification never") << never << yes << true << false << false << true << false
                                            << "Microphone or notification permission is permanently denied.";
        QTest::newRow("microphone never") << yes << never << true << false << false << true << false
                                          << "Microphone or notification permission is permanently denied.";
        // Both permissions are given, yet the result is not granted, since the plug-in's
        // appear-on-top reply counts too. Neither permanentlyDenied nor failed is set, so the
        // message alone tells the reason.
        QTest::newRow("not on top") << yes << yes << false << false << false << false << false
                                    << "Appear-on-top permission is required for incoming calls.";
        QTest::newRow("microphone denied") << yes << no << true << false << false << false << false
                                           << "Microphone permission is required for SIP calls.";
        // An exception from the asker does not reach the caller: it ends up in the result, its
        // text behind a fixed opening.
        QTest::newRow("asking fails") << yes << yes << true << true << false << false << true
                                      << "Error requesting permissions: no permission service";
    }
    void permissionAnswersAreWordsAlone() {
        QFETCH(RuntimePermission, notification);
        QFETCH(RuntimePermission, microphone);
        QFETCH(bool, onTop);
        QFETCH(bool, askerFails);
        QFETCH(bool, granted);
        QFETCH(bool, permanentlyDenied);
        QFETCH(bool, failed);
        QFETCH(QString, message);
        MobilePluginSide side;
        side.appearOnTop = onTop;
        AndroidSipService::setPermissionAsker([=]() -> QCoro::Task<std::pair<RuntimePermission, RuntimePermission>> {
            if (askerFails)
                throw std::runtime_error("no permission service");
            co_return std::pair{notification, microphone};
        });
        const SipPermissionResult answer = server_test::await(AndroidSipService::instance().ensurePermissions());
        // The asker is a static setting that later tests would find in place. It is taken back
        // ahead of the checks, because a failing QCOMPARE returns from the function at once.
        AndroidSipService::setPermissionAsker(nullptr);
        QCOMPARE(answer.message, message);
        QCOMPARE(answer.granted, granted);
        QCOMPARE(answer.permanentlyDenied, permanentlyDenied);
        QCOMPARE(answer.failed, failed);
        // Turned into UCS-4 first, since a character beyond the basic plane takes two QChars and
        // could not be judged by either half.
        for (const char32_t c : answer.message.toUcs4())
            QVERIFY2(!glyph_check::isIconGlyph(c), qPrintable(answer.message));
    }

    // The mobile service's registration, calls and published state over the platform side.
    void mobileServiceFollowsThePlugin() {
        FakeClock clock;
        Clock::setInstance(&clock);
        MobilePluginSide side;
        AndroidSipService &service = AndroidSipService::instance();
        server_test::await(service.registerAccount(" 1001 ", "secret", std::nullopt, "TLS", "sip:1001@pbx.example.com",
                                                   QStringLiteral(" "), std::nullopt));
        const QVariantMap sent = side.commands.last().second;
        QCOMPARE(side.commands.last().first, QStringLiteral("register"));
        QCOMPARE(sent.value("wsUrl").toString(), QStringLiteral("wss://pbx.example.com:8089/ws"));
        QCOMPARE(sent.value("username").toString(), QStringLiteral("1001"));
        // A token that was not given is left out of the command and not sent as an empty text.
        QVERIFY(!sent.contains("loginToken"));
        QVERIFY(sent.value("showCallerNameOnly").toBool()); // "showCid" not stored
        // The finished command only means that the plug-in took it. The state stays at connecting
        // until a registration event arrives.
        QCOMPARE(sipStateManager().state().connectionStatus, SipConnectionStatus::connecting);

        MobilePluginSide::send(WebrtcSipPlugin::registrationChannel, {{"state", "OK"}});
        QVERIFY(service.isRegistered());
        QCOMPARE(sipStateManager().state().connectionStatus, SipConnectionStatus::connected);
        side.commands.clear();
        // The same account again, with the transport in small letters and the bare host in place
        // of the URI. It counts as already registered, so no command is sent.
        server_test::await(service.registerAccount("1001", "secret", std::nullopt, "tls", "pbx.example.com"));
        QVERIFY(side.commands.isEmpty());

        server_test::await(service.makeCall("1002"));
        QCOMPARE(side.commands.last().second, (QVariantMap{{"target", "1002"}}));
        MobilePluginSide::send(WebrtcSipPlugin::callChannel, {{"state", "OUTGOING"}});
        QCOMPARE(sipStateManager().state().callState, UnifiedCallState::outgoingRinging);
        MobilePluginSide::send(
            WebrtcSipPlugin::serviceStateChannel,
            {{"registrationState", "OK"}, {"hasCall", true}, {"callState", "CONNECTED"}, {"onHold", true}});
        QCOMPARE(sipStateManager().state().callState, UnifiedCallState::onHold);
        // The hold came with the snapshot. A CONNECTED event says nothing about hold and must not
        // undo it.
        MobilePluginSide::send(WebrtcSipPlugin::callChannel, {{"state", "CONNECTED"}});
        QCOMPARE(sipStateManager().state().callState, UnifiedCallState::onHold);
        MobilePluginSide::send(WebrtcSipPlugin::callChannel, {{"state", "ENDED"}});
        QCOMPARE(sipStateManager().state().callState, UnifiedCallState::ended);

        // The end is shown for a shorter time than a new call is blocked: after 1000 ms the state
        // is back to none, but 500 ms are still to wait, 1500 ms in all.
        clock.advance(std::chrono::milliseconds(1000));
        QCOMPARE(sipStateManager().state().callState, UnifiedCallState::none);
        // Caught by hand because the wording matters here, with the time left in it, and not just
        // the type of the exception.
        try {
            server_test::await(service.makeCall("1002"));
            QFAIL("a call 1 s after the last one was placed");
        } catch (const std::exception &error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("Previous call is still cleaning up. Please wait 500 ms and try again."));
        }
        // 2000 ms after the end, past the 1500 ms, so the call is let through.
        clock.advance(std::chrono::milliseconds(1000));
        server_test::await(service.makeCall("1002"));

        side.failUnregister = true;
        // The error reaches the caller, but the local state is cleared all the same: a plug-in
        // that fails to unregister does not leave the service showing a registration or a call.
        QVERIFY_THROWS_EXCEPTION(PlatformChannelError, server_test::await(service.unregister()));
        QVERIFY(!service.isRegistered());
        QCOMPARE(sipStateManager().state().connectionStatus, SipConnectionStatus::disconnected);
        QCOMPARE(sipStateManager().state().callState, UnifiedCallState::none);
    }

    void registrationLostAfterConnected() {
        MobilePluginSide side;
        AndroidSipService &service = AndroidSipService::instance();
        // No register command came before: the event alone is enough to make the service count as
        // registered.
        MobilePluginSide::send(WebrtcSipPlugin::registrationChannel, {{"state", "OK"}});
        // NONE after OK is shown as connectionLost, which sets it apart from the disconnected
        // state that unregister() leads to.
        MobilePluginSide::send(WebrtcSipPlugin::serviceStateChannel, {{"registrationState", "NONE"}});
        QCOMPARE(sipStateManager().state().connectionStatus, SipConnectionStatus::connectionLost);
        QVERIFY(!service.isRegistered());
        // This event has no state, which readRegistrationEvent() refuses by throwing; the service
        // shows it as failed.
        MobilePluginSide::send(WebrtcSipPlugin::registrationChannel, {{"reason", 7}});
        QCOMPARE(sipStateManager().state().connectionStatus, SipConnectionStatus::failed);
    }

    void effectiveStateAndDirection_data() {
        QTest::addColumn<CallStatus>("status");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<sip::CallState>("state");
        QTest::addColumn<QString>("effectiveDirection");
        QTest::newRow("ringing incoming") << CallStatus::progress << "incoming" << false << false << QString()
                                          << sip::CallState::Progress << "INCOMING";
        // The model's own status goes before the hint: the call stays on hold although the hint
        // says CONFIRMED.
        QTest::newRow("status before hint")
            << CallStatus::hold << "outgoing" << false << false << "CONFIRMED" << sip::CallState::Hold << "OUTGOING";
        // With neither status nor direction in the model, the active flag makes the call
        // confirmed, and its direction falls back to OUTGOING.
        QTest::newRow("active hint") << CallStatus::none << "" << true << false << QString()
                                     << sip::CallState::Confirmed << "OUTGOING";
        // The hint settles the state but not the direction, which stays UNKNOWN although the text
        // has INCOMING in it. The incoming flag does give a direction, as the next row shows.
        QTest::newRow("ringing hint") << CallStatus::none << "" << false << false << "INCOMING_RINGING"
                                      << sip::CallState::Progress << "UNKNOWN";
        QTest::newRow("incoming hint") << CallStatus::none << "" << false << true << QString()
                                       << sip::CallState::Progress << "INCOMING";
    }
    void effectiveStateAndDirection() {
        QFETCH(CallStatus, status);
        QFETCH(QString, direction);
        QFETCH(bool, active);
        QFETCH(bool, incoming);
        QFETCH(QString, hint);
        CallStateModel model;
        model.status = status;
        model.direction = direction;
        // An empty text in the table stands for an absent hint.
        const CallScreenHints hints{active, incoming, false,
                                    hint.isEmpty() ? std::nullopt : std::optional<QString>(hint)};
        // QTEST compares the result with the column of that name in the current row.
        QTEST(call_screen::effectiveCallState(model, hints), "state");
        QTEST(call_screen::effectiveDirection(model, hints), "effectiveDirection");
    }

    void screenRules() {
        // The limit itself is no longer compact: 499 is, 500 is not.
        QVERIFY(call_screen::isCompactHeight(499));
        QVERIFY(!call_screen::isCompactHeight(500));
        using Set = call_screen::ButtonSet;
        // The layouts part where no call is up. With state None and an incoming call, mobile shows
        // the incoming set and desktop the in-call set; after a failure mobile shows the ended
        // set, while desktop keeps the in-call one.
        QCOMPARE(call_screen::mobileButtonSet(sip::CallState::None, "INCOMING"), Set::incoming);
        QCOMPARE(call_screen::desktopButtonSet(sip::CallState::None, "INCOMING"), Set::inCall);
        QCOMPARE(call_screen::mobileButtonSet(sip::CallState::Failed, "OUTGOING"), Set::ended);
        QCOMPARE(call_screen::desktopButtonSet(sip::CallState::Failed, "OUTGOING"), Set::inCall);
        QCOMPARE(call_screen::mobileButtonSet(sip::CallState::Refer, "UNKNOWN"), Set::outgoing);
        // Hold goes before the state: a call that is still in progress reads "On hold".
        QCOMPARE(call_screen::statusLine(sip::CallState::Progress, "OUTGOING", true, "00:00"),
                 QStringLiteral("On hold"));
        // Without a state the time decides: 00:00 means that the call has not begun and reads
        // "Calling...", while at 00:05 the line is empty.
        QCOMPARE(call_screen::statusLine(sip::CallState::None, "OUTGOING", false, "00:00"),
                 QStringLiteral("Calling..."));
        QCOMPARE(call_screen::statusLine(sip::CallState::None, "OUTGOING", false, "00:05"), QString());
    }

    void transferResults_data() {
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("leave");
        QTest::newRow("completed") << "completed" << false << "Transfer completed" << true;
        // The message is the same for both layouts, but leave differs: true on mobile, false on
        // desktop.
        QTest::newRow("failed mobile") << "failed" << false << "Transfer failed" << true;
        QTest::newRow("failed desktop") << "failed" << true << "Transfer failed" << false;
        QTest::newRow("cancelled") << "cancelled" << true << "Call resumed" << false;
        QTest::newRow("error") << "error" << false << "Error during transfer" << false;
        // A result the function does not know gives no message and does not leave.
        QTest::newRow("other") << "x" << false << "" << false;
    }
    void transferResults() {
        QFETCH(QString, result);
        QFETCH(bool, desktop);
        const call_screen::TransferOutcome outcome = call_screen::attendedTransferOutcome(result, desktop);
        QTEST(outcome.message, "message");
        QTEST(outcome.leave, "leave");
    }

    void peerLabels_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<MobileOptionalText>("label");
        // A display name goes before the address; when it is empty, the user part, 1002, takes its
        // place.
        QTest::newRow("display name") << "\"Alice\" <sip:1002@pbx>" << MobileOptionalText("Alice");
        QTest::newRow("empty display") << "\"\" <sip:1002@pbx>" << MobileOptionalText("1002");
        // The scheme is found in any letter case and dropped, along with the blanks around the
        // text.
        QTest::newRow("tel") << " TEL:+4930123 " << MobileOptionalText("+4930123");
        QTest::newRow("blank") << "  " << MobileOptionalText();
        // There is no user part before the @, and the host is not used in its place, so there is
        // no label.
        QTest::newRow("only scheme") << "sip:@pbx" << MobileOptionalText();
    }
    void peerLabels() {
        QFETCH(QString, raw);
        QTEST(call_screen::cleanPeerLabel(raw), "label");
    }

    void availableStatusPick() {
        const auto status = [](const char *name, const char *color) {
            return Status{QString::fromLatin1(name), QStringLiteral("c"), QString::fromLatin1(color), std::nullopt};
        };
        using available_status_sync::pickAvailable;
        // The result is an index into the list. A fitting name is enough, in any letter case:
        // AVAIL is picked although its color is blue. Without one, the color green decides.
        QCOMPARE(pickAvailable({status("Busy", "red"), status("Lunch", "orange"), status("Available", "green")}), 2);
        QCOMPARE(pickAvailable({status("Busy", "red"), status("AVAIL", "blue")}), 1);
        QCOMPARE(pickAvailable({status("Busy", "red"), status("Ready", "green")}), 1);
        // The color is matched with its case, unlike the name. "Green" does not fit, so nothing
        // does, and the first entry, index 0, is taken.
        QCOMPARE(pickAvailable({status("Busy", "red"), status("Ready", "Green")}), 0);
        QVERIFY(!pickAvailable({}));
        QVERIFY(!available_status_sync::hasSavedStatus(std::nullopt, 3));
        // Index 0 is a real choice and not an absent one. With 3 entries the valid indexes are 0
        // to 2, so 3 counts as not saved.
        QVERIFY(available_status_sync::hasSavedStatus(0, 3));
        QVERIFY(available_status_sync::hasSavedStatus(2, 3));
        QVERIFY(!available_status_sync::hasSavedStatus(3, 3));
    }

    // Only an end of either leg while the transfer is being completed belongs to the transfer.
    void transferCompletionEnds_data() {
        // The state travels as an int, because the enum has no value for a missing transfer.
        QTest::addColumn<int>("transferState"); // -1: no transfer
        QTest::addColumn<QString>("leg");       // "original", "consultation" or "other"
        QTest::addColumn<sip::CallState>("event");
        QTest::addColumn<bool>("ignored");
        using T = AttendedTransferState;
        using S = sip::CallState;
        QTest::newRow("completing, original ends") << int(T::completing) << "original" << S::Ended << true;
        // The state may already be completed when a leg ends, so that counts as part of the
        // transfer too.
        QTest::newRow("completed, consultation fails") << int(T::completed) << "consultation" << S::Failed << true;
        QTest::newRow("completing, other call ends") << int(T::completing) << "other" << S::Ended << false;
        QTest::newRow("completing, not an end") << int(T::completing) << "original" << S::Hold << false;
        QTest::newRow("consultation up, original ends")
            << int(T::consultationConnected) << "original" << S::Ended << false;
        // After a failed transfer the original call is an ordinary call again, and its end has to
        // be handled as one.
        QTest::newRow("failed, original ends") << int(T::failed) << "original" << S::Ended << false;
        QTest::newRow("no transfer") << -1 << "original" << S::Ended << false;
    }
    void transferCompletionEnds() {
        QFETCH(int, transferState);
        QFETCH(QString, leg);
        QFETCH(sip::CallState, event);
        const auto legCall = [](const char *id) {
            return std::make_shared<ScriptedCall>(QString::fromLatin1(id), sip::CallDirection::Incoming, "1002");
        };
        AttendedTransferSession transfer;
        transfer.originalCall = legCall("original");
        transfer.consultationCall = legCall("consultation");
        // max() keeps -1 out of the enum. The state set in that case does not matter, since a null
        // transfer is passed below.
        transfer.state = AttendedTransferState(std::max(transferState, 0));
        const sip::CallPtr call = leg == u"original"       ? transfer.originalCall
                                  : leg == u"consultation" ? transfer.consultationCall
                                                           : legCall("other");
        QTEST(isTransferCompletionEnd(transferState < 0 ? nullptr : &transfer, call, event), "ignored");
    }

    void callLogRules() {
        // A failed call is not always logged as FAILED: an outgoing one with 0 reads NO ANSWER.
        QCOMPARE(callLogStatus(sip::CallState::Failed, "Outgoing", 0), QStringLiteral("NO ANSWER"));
        QCOMPARE(callLogStatus(sip::CallState::Failed, "incoming", 9), QStringLiteral("FAILED"));
        // For an ended call the last number decides: 0 is NO ANSWER, 1 is already ANSWERED.
        QCOMPARE(callLogStatus(sip::CallState::Ended, "incoming", 0), QStringLiteral("NO ANSWER"));
        QCOMPARE(callLogStatus(sip::CallState::Ended, "incoming", 1), QStringLiteral("ANSWERED"));
        // The label has minutes and seconds only and starts over at the full hour, so 3600 reads
        // 00:00 and 61 reads 01:01.
        QCOMPARE(callTimeLabel(3600), QStringLiteral("00:00"));
        QCOMPARE(callTimeLabel(61), QStringLiteral("01:01"));
        QCOMPARE(callNumberOf("sip:1002@pbx"), QStringLiteral("1002"));
    }

private:
    // A member and not a local of initTestCase(), because the directory has to last for the whole
    // run; it is removed with the test object.
    QTemporaryDir prefsDir_;
};

QTEST_GUILESS_MAIN(MobileTelephonyTest)
#include "test_mobile_telephony.moc"

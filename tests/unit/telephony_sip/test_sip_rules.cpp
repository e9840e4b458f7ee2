/*
 * Checks the text rules and state mappings that turn stored account data and SIP stack
 * notifications into settings and published state, without a network or a user agent. Most tests
 * are table-driven: Qt Test runs a slot once per row that the slot of the same name with the _data
 * suffix has filled. The early tests pin down how addresses are cleaned, and the settings test
 * then expects those same rules in a complete set of registration settings. The mapping tests call
 * plain functions, while the last tests go through the process-wide sipStateManager(), whose state
 * carries over from one test or row to the next.
 */
#include "core/platform/sip_address_text.h"
#include "core/platform/sip_registration_settings.h"
#include "core/platform/sip_state_manager.h"
#include "core/platform/sip_state_mapping.h"
#include "support/optional_text_metatype.h"
#include "support/test_metatypes.h"

#include <QSignalSpy>
#include <QtTest>

namespace sip = kivora::sip;
using OptionalText = std::optional<QString>;

// The address clean-up, the registration settings and the translation of the SIP stack's
// notifications into the published state.
class SipRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registerUriIsCleanedUp_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<QString>("host");
        QTest::newRow("plain") << "sip:1001@pbx.example.com"
                               << "sip:1001@pbx.example.com"
                               << "pbx.example.com";
        QTest::newRow("port and transport") << " sip:1001@pbx.example.com:5061;transport=wss "
                                            << "sip:1001@pbx.example.com:5061;transport=wss"
                                            << "pbx.example.com";
        // The scheme is recognised in any case and written back in lower case.
        QTest::newRow("upper-case scheme") << "SIP:1001@pbx.example.com"
                                           << "sip:1001@pbx.example.com"
                                           << "pbx.example.com";
        QTest::newRow("web schemes after the account") << "sip:1001@HTTPS://http://pbx.example.com"
                                                       << "sip:1001@pbx.example.com"
                                                       << "pbx.example.com";
        // Removing the web scheme must not take the port along: its colon is not the one before
        // ":5060".
        QTest::newRow("web scheme before the port") << "sip:1001@http://pbx.example.com:5060"
                                                    << "sip:1001@pbx.example.com:5060"
                                                    << "pbx.example.com";
        // An address that never had a SIP scheme does not gain one here; only the web scheme is
        // removed.
        QTest::newRow("bare host with scheme") << "https://pbx.example.com"
                                               << "pbx.example.com"
                                               << "pbx.example.com";
        // Without an account there is no "@" to search from, yet the scheme is still lowered and
        // the host still found.
        QTest::newRow("upper-case scheme without account") << "SIP:pbx.example.com"
                                                           << "sip:pbx.example.com"
                                                           << "pbx.example.com";
    }
    void registerUriIsCleanedUp() {
        QFETCH(QString, stored);
        QFETCH(QString, normalized);
        QFETCH(QString, host);
        QCOMPARE(SipAddressText::normalizeRegisterUri(stored), normalized);
        // The host is extracted from the expected normalized text, not from the stored one, so a
        // failure here points to the extraction and not to the clean-up before it.
        QCOMPARE(SipAddressText::extractHostFromRegisterUri(normalized), host);
        // The pre-check looks at the same host as the registration, whatever was stored.
        QCOMPARE(SipAddressText::registrationHost(stored), host);
    }

    // The port is optional text: a URL that names none yields no value instead of a default, which
    // leaves the choice of a fallback to the settings.
    void socketUrlIsCleanedUp_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<OptionalText>("port");
        QTest::newRow("plain") << "wss://pbx.example.com:7443/ws"
                               << "wss://pbx.example.com:7443/ws" << OptionalText("7443");
        QTest::newRow("doubled with slashes") << " wss://https://pbx.example.com:8089/ws "
                                              << "wss://pbx.example.com:8089/ws" << OptionalText("8089");
        QTest::newRow("doubled without slashes") << "wss:https://http://pbx.example.com/ws"
                                                 << "wss://pbx.example.com/ws" << OptionalText();
        QTest::newRow("ws doubled") << "WS://http://pbx.example.com:80/ws"
                                    << "WS://pbx.example.com:80/ws" << OptionalText("80");
        // Text with no socket scheme is passed through; nothing is guessed or added.
        QTest::newRow("other text unchanged") << "pbx.example.com"
                                              << "pbx.example.com" << OptionalText();
    }
    void socketUrlIsCleanedUp() {
        QFETCH(QString, stored);
        QFETCH(QString, normalized);
        QFETCH(OptionalText, port);
        QCOMPARE(SipAddressText::normalizeSocketUrl(stored), normalized);
        QCOMPARE(SipAddressText::extractPortFromSocketUrl(normalized), port);
    }

    // The check for an existing scheme ignores case but leaves the text as written. A
    // case-sensitive check would turn the second input into "sip:SIP:1001@pbx".
    void sipUriGetsItsScheme() {
        QCOMPARE(SipAddressText::ensureSipUri(QStringLiteral("1001@pbx")), QStringLiteral("sip:1001@pbx"));
        QCOMPARE(SipAddressText::ensureSipUri(QStringLiteral("SIP:1001@pbx")), QStringLiteral("SIP:1001@pbx"));
    }

    // Host and port come from different inputs: the host from the register URI, the port from the
    // socket URL, with 8089 when that URL is missing or names no port.
    void registrationSettings_data() {
        QTest::addColumn<OptionalText>("socketUrl");
        QTest::addColumn<QString>("registerUri");
        QTest::addColumn<QString>("webSocketUrl");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        // The register URI's own port 5060 and its transport=ws must not leak into the socket URL,
        // which is built as wss on 8089 from the host alone.
        QTest::newRow("no socket url: built from the bare host")
            << OptionalText() << "sip:1001@pbx.example.com:5060;transport=ws"
            << "wss://pbx.example.com:8089/ws"
            << "pbx.example.com"
            << "8089";
        QTest::newRow("blank socket url counts as none") << OptionalText("  ") << "sip:1001@pbx.example.com"
                                                         << "wss://pbx.example.com:8089/ws"
                                                         << "pbx.example.com"
                                                         << "8089";
        // The fallback 8089 appears only in the port setting; the stored URL is not rewritten to
        // contain it. The edge host stays in the URL and does not replace the register URI's host.
        QTest::newRow("stored url without port")
            << OptionalText("wss://edge.example.com/ws") << "sip:1001@pbx.example.com"
            << "wss://edge.example.com/ws"
            << "pbx.example.com"
            << "8089";
        QTest::newRow("stored url with port")
            << OptionalText("wss://https://edge.example.com:7443/ws") << "SIP:1001@https://pbx.example.com"
            << "wss://edge.example.com:7443/ws"
            << "pbx.example.com"
            << "7443";
    }
    void registrationSettings() {
        QFETCH(OptionalText, socketUrl);
        QFETCH(QString, registerUri);
        QFETCH(QString, webSocketUrl);
        QFETCH(QString, host);
        QFETCH(QString, port);
        // The braces fill the input by position, so reordering its fields would swap values of the
        // same type, such as user and password, without a compile error.
        const auto settings = SipRegistrationSettings::build(
            {QStringLiteral(" 1001 "), QStringLiteral(" secret "), socketUrl, registerUri, std::nullopt, QString()});
        QCOMPARE(settings.webSocketUrl, webSocketUrl);
        QCOMPARE(settings.host, host);
        QCOMPARE(settings.port, port);
        // The user name is trimmed, but the password keeps its blanks, since they may be part of
        // it and trimming would make the registrar refuse it.
        QCOMPARE(settings.authorizationUser, QStringLiteral("1001"));
        QCOMPARE(settings.password, QStringLiteral(" secret "));
        // Only the start is compared because the rest differs by row. The upper-case "SIP:" row
        // passes just if the scheme was lowered as in the address rules.
        QVERIFY(settings.uri.startsWith(QStringLiteral("sip:1001@")));
        QCOMPARE(settings.registrarServer, settings.uri);
        const sip::UaSettings ua = settings.toUaSettings();
        // The text must survive the conversion into the user agent's URL type unchanged.
        QCOMPARE(ua.webSocketUrl.toString(), webSocketUrl);
        QCOMPARE(ua.displayName, QStringLiteral("Kivora"));
    }

    // The version is trimmed before use, so " 2.4.1 " gives "v2.4.1". A missing and an empty
    // version both drop the " v" part entirely instead of leaving it dangling.
    void userAgentText_data() {
        QTest::addColumn<OptionalText>("version");
        QTest::addColumn<QString>("text");
        QTest::newRow("version") << OptionalText(" 2.4.1 ") << "Kivora/Desktop v2.4.1";
        QTest::newRow("empty") << OptionalText("") << "Kivora/Desktop";
        QTest::newRow("no environment file") << OptionalText() << "Kivora/Desktop";
    }
    void userAgentText() {
        QFETCH(OptionalText, version);
        QFETCH(QString, text);
        QCOMPARE(SipRegistrationSettings::userAgentText(version), text);
    }

    void callStates_data() {
        QTest::addColumn<sip::CallState>("stack");
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<UnifiedCallState>("unified");
        using S = sip::CallState;
        using U = UnifiedCallState;
        // States whose meaning does not depend on who called; they are run as outgoing only. Refer
        // maps to none like None itself, so a mapped none does not by itself prove that a call is
        // over.
        const std::pair<S, U> plain[] = {
            {S::None, U::none},    {S::Stream, U::active},         {S::Unmuted, U::active},
            {S::Muted, U::active}, {S::Connecting, U::connecting}, {S::Failed, U::failed},
            {S::Ended, U::ended},  {S::Accepted, U::active},       {S::Confirmed, U::active},
            {S::Refer, U::none},   {S::Hold, U::onHold},           {S::Unhold, U::active}};
        // addRow formats its name, and the stack's own state name makes a failing row easy to
        // find.
        for (const auto &[stack, unified] : plain)
            QTest::addRow("%s", qPrintable(sip::callStateName(stack))) << stack << false << unified;
        // From here the direction decides: progress on an outgoing call means connecting, on an
        // incoming one that the phone is ringing.
        QTest::newRow("PROGRESS outgoing") << S::Progress << false << U::connecting;
        QTest::newRow("PROGRESS incoming") << S::Progress << true << U::incomingRinging;
        QTest::newRow("CALL_INITIATION outgoing") << S::CallInitiation << false << U::outgoingRinging;
        QTest::newRow("CALL_INITIATION incoming") << S::CallInitiation << true << U::incomingRinging;
    }
    void callStates() {
        QFETCH(sip::CallState, stack);
        QFETCH(bool, incoming);
        QFETCH(UnifiedCallState, unified);
        QCOMPARE(SipStateMapping::callStateOf(stack, incoming), unified);
    }

    // The current status matters when the transport drops: only a connected account counts as
    // having lost its connection, while failed and connecting become plain disconnected.
    void transportChanges_data() {
        QTest::addColumn<sip::TransportState>("transport");
        QTest::addColumn<SipConnectionStatus>("current");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<SipConnectionStatus>("next");
        using T = sip::TransportState;
        using C = SipConnectionStatus;
        QTest::newRow("connecting") << T::Connecting << C::failed << true << C::connecting;
        QTest::newRow("dropped while connected") << T::Disconnected << C::connected << true << C::connectionLost;
        QTest::newRow("dropped while failed") << T::Disconnected << C::failed << true << C::disconnected;
        QTest::newRow("dropped while connecting") << T::Disconnected << C::connecting << true << C::disconnected;
        // An open transport is not yet a usable account, so it changes nothing; the status becomes
        // connected through the registration mapping, in its "registered" row.
        QTest::newRow("connected") << T::Connected << C::connecting << false << C::connecting;
        QTest::newRow("none") << T::None << C::connected << false << C::connected;
    }
    void transportChanges() {
        QFETCH(sip::TransportState, transport);
        QFETCH(SipConnectionStatus, current);
        QFETCH(bool, changes);
        QFETCH(SipConnectionStatus, next);
        const auto change = SipStateMapping::forTransport(transport, current);
        QCOMPARE(change.has_value(), changes);
        // An empty result means "leave the state alone" and has nothing to dereference. In those
        // rows the next column is therefore a filler that is not compared.
        if (change) {
            QCOMPARE(change->status, next);
            QVERIFY(!change->error);
        }
    }

    void registrationChanges_data() {
        QTest::addColumn<sip::RegistrationState>("registration");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<SipConnectionStatus>("next");
        QTest::addColumn<OptionalText>("error");
        using R = sip::RegistrationState;
        using C = SipConnectionStatus;
        QTest::newRow("registered") << R::Registered << "" << true << C::connected << OptionalText();
        QTest::newRow("unregistered") << R::Unregistered << "" << true << C::disconnected << OptionalText();
        QTest::newRow("failed with cause")
            << R::RegistrationFailed << "403 Forbidden" << true << C::failed << OptionalText("403 Forbidden");
        // An empty cause becomes no error at all, so that listeners need not tell empty text from
        // a missing one.
        QTest::newRow("failed without cause") << R::RegistrationFailed << "" << true << C::failed << OptionalText();
        QTest::newRow("none") << R::None << "" << false << C::failed << OptionalText();
    }
    void registrationChanges() {
        QFETCH(sip::RegistrationState, registration);
        QFETCH(QString, cause);
        QFETCH(bool, changes);
        QFETCH(SipConnectionStatus, next);
        QFETCH(OptionalText, error);
        // The status code stays 0 in every row: the mapping takes the error from the cause text.
        const auto change = SipStateMapping::forRegistration({registration, 0, cause});
        QCOMPARE(change.has_value(), changes);
        if (change) {
            QCOMPARE(change->status, next);
            QCOMPARE(change->error, error);
        }
    }

    // Equal values must have equal hashes, or hashed containers would miss them, so the hash has
    // to leave out the error text as well. It also means that comparing two states cannot prove
    // anything about their error; tests must read errorMessage itself.
    void stateEqualityIgnoresTheErrorText() {
        const SipState failed = SipState{}.withConnectionStatus(SipConnectionStatus::failed, QStringLiteral("403"));
        const SipState silent = SipState{}.withConnectionStatus(SipConnectionStatus::failed);
        QCOMPARE(failed, silent);
        QCOMPARE(qHash(failed), qHash(silent));
        QCOMPARE(failed.toString(), QStringLiteral("SipState(connection: SipConnectionStatus.failed, call: "
                                                   "UnifiedCallState.none, direction: CallDirection.none)"));
    }

    void managerPublishesEveryChange() {
        SipStateManager &manager = sipStateManager();
        // The reset comes before the spy is attached; otherwise its own signal would be counted
        // below.
        manager.reset();
        QSignalSpy published(&manager, &SipStateManager::stateChanged);
        manager.updateConnectionStatus(SipConnectionStatus::failed, QStringLiteral("408 Request Timeout"));
        QCOMPARE(manager.state().errorMessage, OptionalText("408 Request Timeout"));
        // A call change keeps the status and drops the error text.
        manager.updateCallState(UnifiedCallState::outgoingRinging, CallDirection::outgoing);
        QCOMPARE(manager.state().connectionStatus, SipConnectionStatus::failed);
        QVERIFY(!manager.state().errorMessage);
        // No direction keeps the previous one.
        manager.updateCallState(UnifiedCallState::active);
        QCOMPARE(manager.state().callDirection, CallDirection::outgoing);
        // One signal for each update: failed, outgoing ringing and active make three, and the
        // reset below is the fourth.
        QCOMPARE(published.count(), 3);
        QCOMPARE(published.last().first().value<SipState>().callState, UnifiedCallState::active);

        manager.reset();
        QCOMPARE(published.count(), 4);
        QCOMPARE(published.last().first().value<SipState>(), SipState{});
    }

    // Two rules are compared side by side. They part at failed: the manager still reports an
    // active call, while the free function does not.
    void activeCallRule_data() {
        QTest::addColumn<UnifiedCallState>("call");
        QTest::addColumn<bool>("managerActive");
        QTest::addColumn<bool>("isActive");
        using U = UnifiedCallState;
        QTest::newRow("none") << U::none << false << false;
        QTest::newRow("ended") << U::ended << false << false;
        QTest::newRow("failed") << U::failed << true << false;
        QTest::newRow("connecting") << U::connecting << true << true;
        QTest::newRow("outgoingRinging") << U::outgoingRinging << true << true;
        QTest::newRow("incomingRinging") << U::incomingRinging << true << true;
        QTest::newRow("active") << U::active << true << true;
        QTest::newRow("onHold") << U::onHold << true << true;
    }
    void activeCallRule() {
        QFETCH(UnifiedCallState, call);
        QFETCH(bool, managerActive);
        QFETCH(bool, isActive);
        // No reset is needed between rows because each one overwrites the call state. The
        // direction stays whatever it was and plays no part in either rule.
        sipStateManager().updateCallState(call);
        QCOMPARE(sipStateManager().hasActiveCall(), managerActive);
        // The leading :: is required: QFETCH has declared a local bool of the same name, which
        // hides the function.
        QCOMPARE(::isActive(call), isActive);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include that follows
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(SipRulesTest)
#include "test_sip_rules.moc"

/*
 * Runs the stack of one SIP account and ties transport, transactions, registration and calls
 * together. Incoming bytes are parsed; responses go to the transaction layer, and requests pass
 * checks before they reach the call whose dialog they match or start a new one. Outgoing requests
 * go through the transaction layer to the WebSocket and are sent again with credentials when
 * challenged. The calls under way live in one list that calls leave through callEnded(), so loops
 * that may end calls walk a copy. start() builds the transaction layer and the authenticators, and
 * before that nothing is sent or handled.
 */
#include "libs/sip/ua/user_agent_core.h"

#include "libs/sip/message/message_factory.h"
#include "libs/sip/message/sip_ids.h"
#include "libs/sip/ua/call_session.h"
#include "libs/sip/ua/registration.h"
#include "libs/sip/ua/request_checks.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <utility>

namespace kivora::sip {

Q_LOGGING_CATEGORY(lcUa, "kivora.sip.ua")
// Every message in and out, for debugging with QT_LOGGING_RULES="kivora.sip.wire.debug=true".
Q_LOGGING_CATEGORY(lcWire, "kivora.sip.wire", QtWarningMsg)

namespace {

constexpr std::string_view allowedMethods = "INVITE, ACK, CANCEL, BYE, OPTIONS, INFO, REFER, NOTIFY, UPDATE";

std::string derivedInstanceId(const std::string &account) {
    // Stable for one machine and account without storing anything.
    const QUuid space(QStringLiteral("{6f1c6c8e-3c1e-4bde-9f53-2a3f8c5d7e10}"));
    const QByteArray seed = QSysInfo::machineUniqueId() + '|' + QByteArray::fromStdString(account);
    // A version 5 UUID is a hash of namespace and seed, so the same machine and account give the
    // same id on each run. Changing the namespace or the layout of the seed would give existing
    // installations a new identity at the registrar.
    return QUuid::createUuidV5(space, seed).toString(QUuid::WithoutBraces).toStdString();
}

} // namespace

// Headers that are absent leave their fields empty. The body is copied with its explicit size, so
// the event does not depend on the message and zero bytes survive.
NotifyEvent notifyEventOf(const SipMessage &notify) {
    NotifyEvent event;
    if (const auto type = notify.event())
        event.event = QString::fromStdString(type->value);
    if (const auto type = notify.contentType())
        event.contentType = QString::fromStdString(type->value);
    event.body = QByteArray(notify.body().data(), static_cast<qsizetype>(notify.body().size()));
    return event;
}

// Registration is handed this object while it is still being built, so its constructor must not
// use the core yet. The transport is connected once here and reused by later starts.
UserAgentCore::UserAgentCore(MediaEngine &media)
    : m_media(media), m_registration(std::make_unique<Registration>(*this)) {
    connect(&m_transport, &WebSocketTransport::stateChanged, this, &UserAgentCore::onTransportState);
    connect(&m_transport, &WebSocketTransport::messageReceived, this, &UserAgentCore::onMessage);
}

UserAgentCore::~UserAgentCore() { stop(); }

void UserAgentCore::start(const UaSettings &settings) {
    stop();
    // Stored before the URI is checked, so settings() returns these values even when the start
    // fails.
    m_settings = settings;
    const auto account = Uri::parse(settings.uri.trimmed().toStdString());
    // An account needs a SIP URI with both user and host. Otherwise the stack stays stopped, and
    // listeners learn of it as a failed registration with status 0.
    if (!account || !account->isSip() || account->user.empty() || account->host.empty()) {
        m_lastError = QStringLiteral("Invalid SIP URI: ") + settings.uri;
        const RegistrationStateEvent event{RegistrationState::RegistrationFailed, 0, m_lastError};
        notifyListeners([&](UserAgentListener &listener) { listener.registrationStateChanged(event); });
        return;
    }
    m_account = *account;
    m_account.params.clear();
    m_account.headers.clear();
    // A WebSocket client has no address others could connect to, so the contact gets a random host
    // under .invalid, a domain reserved never to resolve. It changes with each start.
    m_contactHost = QString::fromStdString(ids::randomToken(12)).toLower().toStdString() + ".invalid";
    m_instanceId =
        settings.instanceId.isEmpty() ? derivedInstanceId(m_account.toString()) : settings.instanceId.toStdString();

    // The transaction layer writes through this callback. Its Delivery value decides whether the
    // transport may hold the message while the connection is down.
    m_transactions = std::make_unique<TransactionLayer>(
        [this](const std::string &bytes, TransactionLayer::Delivery delivery) {
            qCDebug(lcWire).noquote() << "sent:\n" << QString::fromStdString(bytes);
            return m_transport.send(QByteArray::fromStdString(bytes), delivery == TransactionLayer::Delivery::MayWait);
        },
        m_contactHost, this);
    m_transactions->setTimerT1(settings.timerT1);
    m_transactions->setViaTransport(settings.webSocketUrl.scheme() == QLatin1String("wss") ? "WSS" : "WS");

    const std::string user =
        settings.authorizationUser.isEmpty() ? m_account.user : settings.authorizationUser.toStdString();
    // Challenges from the registrar or far end (401) and from a proxy (407) carry their own
    // nonces, hence two authenticators with the same credentials. Making them anew drops nonces of
    // an earlier run.
    m_wwwAuth = std::make_unique<DigestAuthenticator>(user, settings.password.toStdString());
    m_proxyAuth = std::make_unique<DigestAuthenticator>(user, settings.password.toStdString());
    m_registration->reset();
    m_started = true;
    m_lastError.clear();

    // With the default T1 of 500 ms, holdWhileReconnecting below comes to 64 * 500 ms = 32 s.
    TransportOptions options;
    options.url = settings.webSocketUrl;
    options.extraCaFile = settings.extraCaFile;
    options.userAgent = settings.userAgent;
    options.reconnectInitialDelay = settings.reconnectInitialDelay;
    options.reconnectMaximumDelay = settings.reconnectMaximumDelay;
    options.keepAliveInterval = settings.keepAliveInterval;
    options.connectTimeout = settings.connectTimeout;
    // Answers, ACKs and BYEs wait for a dropped connection as long as a transaction would; other
    // requests fail at once (TransactionLayer::Delivery).
    options.holdWhileReconnecting = settings.timerT1 * 64;
    // Asked for before the transport starts; the registration hears of the connection later,
    // through transportUp().
    if (settings.registerOnStart)
        m_registration->registerNow();
    m_transport.start(options);
}

void UserAgentCore::stop() {
    if (!m_started)
        return;
    // Cleared first, so that a stop() from a callback during the shutdown returns at once and
    // placeCall() refuses new calls.
    m_started = false;
    // callEnded() erases from m_calls, which would break a loop over it. The copy also keeps each
    // call alive until its shutDown() has returned.
    const auto calls = m_calls;
    for (const auto &call : calls)
        call->shutDown();
    m_calls.clear();
    // Remembered now because the reset below comes before listeners are told.
    const bool wasRegistered = m_registration->isRegistered();
    if (wasRegistered)
        m_registration->unregister(); // best effort: goes out before the socket closes
    m_registration->reset();
    m_transport.stop();
    if (wasRegistered) {
        const RegistrationStateEvent event{RegistrationState::Unregistered, 0, {}};
        notifyListeners([&](UserAgentListener &listener) { listener.registrationStateChanged(event); });
    }
}

NameAddress UserAgentCore::localAddress() const {
    NameAddress address;
    address.displayName = m_settings.displayName.toStdString();
    address.uri = m_account;
    return address;
}

std::string UserAgentCore::contact() const {
    Uri uri = Uri::sip(m_account.user, m_contactHost);
    uri.params.set("transport", "ws");
    return '<' + uri.toString() + '>';
}

void UserAgentCore::addCommonHeaders(SipMessage &message) const {
    if (!m_settings.userAgent.isEmpty()) {
        const std::string agent = m_settings.userAgent.toStdString();
        if (message.isRequest())
            message.setHeader(HeaderId::UserAgent, agent);
        else
            message.setHeader(HeaderId::Server, agent);
    }
    const std::string_view method = message.isRequest() ? message.method() : std::string_view();
    // Requests such as BYE or INFO go without these two headers; the method is read from requests
    // only, and responses qualify whatever they answer.
    if (method == "INVITE" || method == "REGISTER" || message.isResponse()) {
        message.setHeader(HeaderId::Allow, allowedMethods);
        message.setHeader(HeaderId::Supported, supportedExtensions);
    }
}

std::optional<Uri> UserAgentCore::normalizeTarget(const QString &target) const {
    QString text = target.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("sips:"), Qt::CaseInsensitive))
        return Uri::parse(text.toStdString());
    if (text.contains(QLatin1Char('@')))
        return Uri::parse("sip:" + text.toStdString());
    static const QRegularExpression phoneNumber(QStringLiteral("^\\+?[0-9\\-.() ]+$"));
    // Separators are removed before the whitespace check below, so "+49 (30) 12-34" becomes
    // "+49301234" while "alice smith" is refused.
    if (phoneNumber.match(text).hasMatch())
        text.remove(QRegularExpression(QStringLiteral("[\\-.() ]")));
    if (text.contains(QRegularExpression(QStringLiteral("[\\s<>\"]"))))
        return std::nullopt;
    return Uri::sip(text.toStdString(), m_account.host, m_account.port);
}

// ---- sending ----------------------------------------------------------------------------

void UserAgentCore::send(SipMessage request, ResponseHandler onResponse, std::function<bool()> stillWanted) {
    if (request.method() == "REGISTER" && m_wwwAuth && m_wwwAuth->hasChallenge()) {
        // Refreshes reuse the registrar's nonce (next nonce count) and save a round trip.
        const AuthHeader credentials = m_wwwAuth->authorize(request.method(), request.requestUri().toString());
        request.setHeader(HeaderId::Authorization, credentials.toString());
    }
    // Counts as attempt 0 even when credentials from an earlier challenge were added. A nonce that
    // has expired since then is thus answered once more, whether or not the registrar marks the
    // new challenge stale.
    sendAttempt(std::move(request), std::move(onResponse), std::move(stillWanted), 0);
}

void UserAgentCore::sendAttempt(SipMessage request, ResponseHandler onResponse, std::function<bool()> stillWanted,
                                int attempt) {
    if (!m_transactions)
        return;
    // Two copies are kept: `unsent` is the request as handed in and the base of a retry, `sent` is
    // the one given to the transaction layer and shown to the response handler. A retry must not
    // inherit what belongs to the earlier transaction, such as its Via.
    const SipMessage unsent = request;
    const auto sent = std::make_shared<SipMessage>(std::move(request));
    m_transactions->sendRequest(
        *sent, [this, unsent, sent, onResponse, stillWanted, attempt](const SipMessage &response) {
            const int status = response.statusCode();
            // Allows at most three sends, attempts 0, 1 and 2. `stillWanted` may be empty, which
            // counts as yes; when it says no, the 401 or 407 goes to the handler like any other
            // response.
            if ((status == 401 || status == 407) && attempt < 2 && (!stillWanted || stillWanted())) {
                SipMessage retry = unsent;
                if (answerChallenge(retry, response, attempt)) {
                    sendAttempt(std::move(retry), onResponse, stillWanted, attempt + 1);
                    return;
                }
            }
            onResponse(response, *sent);
        });
}

// Adds credentials to `request` for the challenge in `response`. When it returns false, the
// request is unchanged and the caller passes the response on.
bool UserAgentCore::answerChallenge(SipMessage &request, const SipMessage &response, int attempt) {
    const bool proxy = response.statusCode() == 407;
    std::optional<DigestChallenge> challenge;
    // A server may offer several schemes; the first header that reads as a Digest challenge is
    // taken and the others are skipped.
    for (const auto &header : response.authHeaders(proxy ? HeaderId::ProxyAuthenticate : HeaderId::WwwAuthenticate)) {
        challenge = DigestChallenge::fromHeader(header);
        if (challenge)
            break;
    }
    // A fresh challenge after we answered one means the credentials were refused.
    if (!challenge || (attempt > 0 && !challenge->stale))
        return false;
    auto &authenticator = proxy ? *m_proxyAuth : *m_wwwAuth;
    if (!authenticator.setChallenge(*challenge))
        return false;
    const AuthHeader credentials = authenticator.authorize(request.method(), request.requestUri().toString());
    request.setHeader(proxy ? HeaderId::ProxyAuthorization : HeaderId::Authorization, credentials.toString());
    // The retry is a new transaction and needs a higher number: "1 INVITE" becomes "2 INVITE". The
    // request must therefore already have a CSeq. The handler sees the number really used in the
    // `sent` message it is given.
    const auto cseq = request.cseq();
    request.setHeader(HeaderId::CSeq, std::to_string(cseq->number + 1) + ' ' + cseq->method);
    return true;
}

void UserAgentCore::respond(const SipMessage &request, int statusCode, const std::string &toTag,
                            std::function<void(SipMessage &)> fill) {
    if (!m_transactions)
        return;
    SipMessage response = makeResponse(request, statusCode, toTag);
    addCommonHeaders(response);
    // Runs after the common headers, so `fill` can replace them as well as add its own.
    if (fill)
        fill(response);
    m_transactions->respond(request, response);
}

// ---- receiving --------------------------------------------------------------------------

void UserAgentCore::onTransportState(TransportState state, const QString &cause) {
    if (state == TransportState::Disconnected) {
        // True only for the first Disconnected after a Connected. Failed reconnects report
        // Disconnected again, and must not fail the messages that wait for the next connection.
        const bool flowLost = std::exchange(m_flowUp, false);
        // Stays set across further drops until registered() clears it, so a loss before the next
        // registration is not forgotten.
        m_dialogsUnheard = m_dialogsUnheard || flowLost;
        m_registration->transportDown();
        // Calls are told before failAll() below, so they know of the loss by the time their open
        // requests fail. The copy guards against calls that end meanwhile.
        const auto calls = m_calls;
        for (const auto &call : calls)
            call->transportLost();
        // What was under way on the lost connection fails; what was sent since waits.
        if (flowLost && m_transactions)
            m_transactions->failAll(cause);
    }
    if (state == TransportState::Connected)
        m_flowUp = true;
    const TransportStateEvent event{state, cause};
    notifyListeners([&](UserAgentListener &listener) { listener.transportStateChanged(event); });
    if (state == TransportState::Connected) {
        // The registration comes after the listeners and before the calls, which puts the REGISTER
        // ahead of what calls have held back.
        m_registration->transportUp();
        // After the REGISTER: digits that waited for the connection go behind it.
        const auto calls = m_calls;
        for (const auto &call : calls)
            call->connectionRestored();
    }
}

// After a lost connection, has each call check that its dialog still exists at the far end. The
// flag is cleared before the loop, so registration refreshes on an unbroken connection probe
// nothing.
void UserAgentCore::registered() {
    if (!std::exchange(m_dialogsUnheard, false))
        return;
    const auto calls = m_calls;
    for (const auto &call : calls)
        call->probeDialog();
}

void UserAgentCore::onMessage(const QByteArray &bytes) {
    if (!m_transactions)
        return;
    qCDebug(lcWire).noquote() << "received:\n" << QString::fromUtf8(bytes);
    auto parsed = SipMessage::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!parsed) {
        qCWarning(lcUa) << "dropped a malformed message:" << parsed.error();
        return;
    }
    const SipMessage &message = *parsed;
    if (message.isResponse()) {
        // False means that no transaction claimed the response.
        if (!m_transactions->handleResponse(message))
            handleStrayResponse(message);
        return;
    }
    handleRequest(message);
}

// Routes a request in a fixed order: mandatory headers, transaction layer, general refusals,
// CANCEL, requests inside a dialog, and last those that stand alone. Each step returns once it has
// dealt with the request, so a later one can rely on the earlier checks.
void UserAgentCore::handleRequest(const SipMessage &request) {
    const auto from = request.from();
    const auto to = request.to();
    const auto cseq = request.cseq();
    // Dropped without an answer, because a response is built from these very headers. The CSeq
    // must also name the same method as the request line.
    if (!from || !to || !cseq || request.callId().empty() || !request.topVia() || cseq->method != request.method()) {
        qCWarning(lcUa) << "dropped a request without the mandatory headers";
        return;
    }
    // False ends the handling here, before a call or listener sees the request.
    if (!m_transactions->receiveRequest(request))
        return;
    if (auto refusal = refusalOf(request)) {
        // The refusal arrives ready-made and does not go through respond(), so the common headers
        // are added here.
        addCommonHeaders(*refusal);
        m_transactions->respond(request, *refusal);
        return;
    }
    const std::string_view method = request.method();
    // Comes before the To tag check because a CANCEL is matched to the INVITE it cancels, not to a
    // dialog. Without such an INVITE the answer is 481.
    if (method == "CANCEL") {
        for (const auto &call : m_calls) {
            if (call->isIncomingInvite(request)) {
                call->handleCancel(request);
                return;
            }
        }
        respond(request, 481);
        return;
    }
    // A To tag marks a request inside a dialog. In what we receive, To is our side and From the
    // far end, hence the order of the tags passed to findDialog(). An ACK for an unknown dialog is
    // dropped, as SIP allows no response to an ACK.
    if (const auto toTag = to->tag()) {
        const auto fromTag = from->tag().value_or(std::string_view());
        if (const auto call = findDialog(request.callId(), *toTag, fromTag))
            call->handleRequest(request);
        else if (method != "ACK")
            respond(request, 481);
        return;
    }
    if (method == "INVITE") {
        handleNewInvite(request);
    } else if (method == "ACK") {
        return;
    } else if (method == "OPTIONS") {
        respond(request, 200, {}, [](SipMessage &response) { describeCapabilities(response); });
    } else if (method == "NOTIFY") {
        // Answered before the listeners run, so they cannot delay the response. The null call
        // tells them that the NOTIFY belongs to no dialog.
        respond(request, 200);
        const NotifyEvent event = notifyEventOf(request);
        notifyListeners([&](UserAgentListener &listener) { listener.onNewNotify(nullptr, event); });
    } else {
        // Methods that make sense only inside a dialog, such as BYE or INFO, also end here when
        // they come without a To tag.
        respond(request, 405);
    }
}

void UserAgentCore::handleNewInvite(const SipMessage &invite) {
    if (invite.hasHeader(HeaderId::Replaces)) {
        const auto replaces = Replaces::parse(*invite.headerValue(HeaderId::Replaces));
        const auto replaced = replaces ? findDialog(replaces->callId, replaces->toTag, replaces->fromTag) : nullptr;
        // A header that does not parse, an unknown dialog and a call not yet established get the
        // same 481, and no new call is created.
        if (!replaced || !replaced->isEstablished()) {
            respond(invite, 481);
            return;
        }
        auto call = std::make_shared<CallSession>(*this, CallDirection::Incoming);
        m_calls.push_back(call);
        call->startReplacing(invite, replaced);
        return;
    }
    auto call = std::make_shared<CallSession>(*this, CallDirection::Incoming);
    // Listed before it starts, so that callEnded() finds the entry if the call ends while
    // starting. The local pointer keeps the object alive in that case.
    m_calls.push_back(call);
    call->startIncoming(invite);
}

void UserAgentCore::handleStrayResponse(const SipMessage &response) {
    for (const auto &call : m_calls) {
        // No transaction is left to match by, so the Call-ID alone picks the call.
        if (call->callId().toStdString() == response.callId()) {
            call->handleStrayResponse(response);
            return;
        }
    }
    // No call in the list has this Call-ID, so CallSession handles the response through a static
    // function, without an instance.
    CallSession::endStrayAnswer(*callHostOf(*this), response);
}

// ---- calls ------------------------------------------------------------------------------

CallPtr UserAgentCore::placeCall(const Uri &target, std::shared_ptr<LocalMediaStream> stream,
                                 const OutgoingCallOptions &options) {
    // A call is refused rather than queued while the connection is down.
    if (!m_started || !isConnected()) {
        m_lastError = QStringLiteral("Not connected");
        return nullptr;
    }
    auto call = std::make_shared<CallSession>(*this, CallDirection::Outgoing);
    // As with incoming calls, listed first so that callEnded() can remove it even during
    // startOutgoing().
    m_calls.push_back(call);
    call->startOutgoing(target, std::move(stream), options);
    return call;
}

// Builds a new list, so the caller may loop over it while calls end.
QList<CallPtr> UserAgentCore::calls() const {
    QList<CallPtr> result;
    for (const auto &call : m_calls)
        result.append(call);
    return result;
}

// Calls that have no dialog yet are passed over. The result shares ownership, which keeps the call
// alive even if handling the request ends it.
std::shared_ptr<CallSession> UserAgentCore::findDialog(std::string_view callId, std::string_view localTag,
                                                       std::string_view remoteTag) const {
    for (const auto &call : m_calls) {
        if (call->dialog() && call->dialog()->matches(callId, localTag, remoteTag))
            return call;
    }
    return nullptr;
}

// May release the last reference and destroy the call, so code running inside the call needs its
// own reference if it goes on afterwards. A call not in the list changes nothing.
void UserAgentCore::callEnded(CallSession *call) {
    std::erase_if(m_calls, [call](const auto &entry) { return entry.get() == call; });
}

// ---- listeners --------------------------------------------------------------------------

void UserAgentCore::addListener(UserAgentListener *listener) {
    // Null is ignored, and so is a listener already present, which would otherwise hear events
    // twice. The list does not own listeners: they must be removed before they are destroyed.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void UserAgentCore::removeListener(UserAgentListener *listener) { std::erase(m_listeners, listener); }

void UserAgentCore::notifyListeners(const std::function<void(UserAgentListener &)> &event) {
    // Callbacks may add or remove listeners, which would invalidate a loop over m_listeners
    // itself. One added during an event first hears the next event.
    const auto snapshot = m_listeners;
    for (auto *listener : snapshot) {
        // One listener may remove another while we are reporting.
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            event(*listener);
    }
}

} // namespace kivora::sip

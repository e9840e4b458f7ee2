/*
 * Drives SIP registration and calls through the native plugin and translates its events into the
 * application's connection and call states. registerAccount() and makeCall() only send requests;
 * the resulting state arrives later as single events or as whole service snapshots, and a call
 * needs a confirmed registration. updateConnection() and updateCall() write each change to the
 * local state and to the shared state manager. After a call ends, a timestamp holds back the next
 * call while a timer returns the shown state to none.
 */
#include "core/platform/android_sip_service.h"

#include "core/app/environment_file.h"
#include "core/platform/sip_state_manager.h"
#include "core/services/shared_pref.h"
#include "core/utils/clock.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"

#include <QRegularExpression>
#include <QUrl>

#include <stdexcept>

namespace {

// Returns the pointer by reference, so that instance() can fill the slot and dispose() can clear
// it.
AndroidSipService *&currentAndroidService() {
    static AndroidSipService *service = nullptr;
    return service;
}

AndroidSipService::PermissionAsker &permissionAskerSlot() {
    static AndroidSipService::PermissionAsker asker;
    return asker;
}

bool startsWithSip(const QString &text) { return text.startsWith(QStringLiteral("sip:"), Qt::CaseInsensitive); }

// Missing and blank text both become nullopt, so an optional field of the request is either absent
// or has content.
std::optional<QString> blankToNull(const std::optional<QString> &text) {
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

} // namespace

namespace mobile_sip {

QString normalizeRegisterUri(const QString &registerUri) {
    QString text = registerUri.trimmed();
    const bool hadSip = startsWithSip(text);
    if (hadSip)
        text = text.mid(4);
    static const QRegularExpression webSchemes(QStringLiteral("^(https?:\\/\\/)+"),
                                               QRegularExpression::CaseInsensitiveOption);
    text.remove(webSchemes);
    return hadSip ? QStringLiteral("sip:") + text : text;
}

QString extractHostFromRegisterUri(const QString &registerUri) {
    QString text = registerUri.trimmed();
    if (startsWithSip(text))
        text = text.mid(4);
    static const QRegularExpression urlScheme(QStringLiteral("^(wss?|https?)://"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (urlScheme.match(text).hasMatch()) {
        const QUrl url(text);
        if (url.isValid() && !url.host().isEmpty())
            return url.host();
    }
    const qsizetype at = text.lastIndexOf(u'@');
    if (at >= 0)
        text = text.mid(at + 1);
    return text.section(u'/', 0, 0).section(u';', 0, 0).section(u':', 0, 0);
}

QString defaultSocketUrlFor(const QString &host, const QString &transport) {
    const QString scheme = transport.toLower() == u"tls" ? QStringLiteral("wss") : QStringLiteral("ws");
    return scheme + QStringLiteral("://") + host + QStringLiteral(":8089/ws");
}

QString normalizeSocketUrl(const QString &socketUrl, const QString &transport) {
    QString text = socketUrl.trimmed();
    if (text.isEmpty())
        return text;
    if (text.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        text = QStringLiteral("wss://") + text.mid(8);
    else if (text.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive))
        text = QStringLiteral("ws://") + text.mid(7);
    const QString lower = text.toLower();
    if (!lower.startsWith(QStringLiteral("ws://")) && !lower.startsWith(QStringLiteral("wss://"))) {
        const QString scheme = transport.compare(QStringLiteral("tls"), Qt::CaseInsensitive) == 0
                                   ? QStringLiteral("wss")
                                   : QStringLiteral("ws");
        text = scheme + QStringLiteral("://") + extractHostFromRegisterUri(text);
    }
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty())
        return text;
    // Only scheme, host, port, path and query are copied, so user info and a fragment are dropped.
    // QUrl reports -1 when the address names no port, and none is added then.
    QString rebuilt = url.scheme() + QStringLiteral("://") + url.host();
    if (url.port() != -1)
        rebuilt += QStringLiteral(":") + QString::number(url.port());
    const QString path = url.path();
    rebuilt += path.isEmpty() || path == u"/" ? QStringLiteral("/ws") : path;
    if (url.hasQuery())
        rebuilt += QStringLiteral("?") + url.query(QUrl::FullyEncoded);
    return rebuilt;
}

} // namespace mobile_sip

// Makes the service on first use, and a new one after dispose() has cleared the slot. exists()
// answers without making one.
AndroidSipService &AndroidSipService::instance() {
    if (!currentAndroidService())
        currentAndroidService() = new AndroidSipService;
    return *currentAndroidService();
}

bool AndroidSipService::exists() { return currentAndroidService() != nullptr; }

void AndroidSipService::setPermissionAsker(PermissionAsker asker) { permissionAskerSlot() = std::move(asker); }

AndroidSipService::AndroidSipService() {
    connect(&plugin_, &WebrtcSipPlugin::registrationEvent, this, &AndroidSipService::handleRegistrationEvent);
    connect(&plugin_, &WebrtcSipPlugin::callEvent, this, &AndroidSipService::handleCallEvent);
    connect(&plugin_, &WebrtcSipPlugin::serviceState, this, &AndroidSipService::handleServiceState);
    // An error on the registration stream ends the running attempt and marks the connection
    // failed. Errors on the call and service state streams are only logged and change no state.
    connect(&plugin_, &WebrtcSipPlugin::registrationError, this, [this](const QString &error) {
        printLine(QStringLiteral("❌ [AndroidSipService] registration stream error: ") + error);
        registering_ = false;
        updateConnection(SipConnectionStatus::failed, error);
    });
    connect(&plugin_, &WebrtcSipPlugin::callError, this, [](const QString &error) {
        printLine(QStringLiteral("❌ [AndroidSipService] call stream error: ") + error);
    });
    connect(&plugin_, &WebrtcSipPlugin::serviceStateError, this, [](const QString &error) {
        printLine(QStringLiteral("❌ [AndroidSipService] service state stream error: ") + error);
    });
}

// A VERSION_NAME of "1.2" gives "Kivora Android v1.2"; an environment file that is not loaded or a
// blank version gives the name alone.
QString AndroidSipService::androidUserAgent() {
    const EnvironmentFile &env = EnvironmentFile::instance();
    if (!env.isLoaded())
        return QStringLiteral("Kivora Android");
    const QString version = env.value(QStringLiteral("VERSION_NAME")).trimmed();
    return version.isEmpty() ? QStringLiteral("Kivora Android") : QStringLiteral("Kivora Android v") + version;
}

// Asks for the runtime permissions, then checks whether the application may appear on top and
// requests that once if not. Success needs the microphone and the appear-on-top right; a refused
// notification permission blocks only when it is permanent. Without an asker both runtime
// permissions count as granted. An exception is reported as a refusal, not passed on.
QCoro::Task<SipPermissionResult> AndroidSipService::ensurePermissions() {
    try {
        std::pair<RuntimePermission, RuntimePermission> answers{RuntimePermission::granted, RuntimePermission::granted};
        // The local copy keeps the callable alive during the wait, even if setPermissionAsker()
        // replaces the slot meanwhile.
        if (const PermissionAsker asker = permissionAskerSlot())
            answers = co_await asker();
        const auto [notification, microphone] = answers;
        bool onTop = co_await plugin_.canAppearOnTop();
        if (!onTop)
            onTop = co_await plugin_.requestAppearOnTopPermission();
        // Tested before the other cases, so that a permanent refusal is reported as such even when
        // the appear-on-top right is missing too.
        if (microphone == RuntimePermission::permanentlyDenied || notification == RuntimePermission::permanentlyDenied)
            co_return SipPermissionResult{
                false, QStringLiteral("Microphone or notification permission is permanently denied."), true};
        if (microphone == RuntimePermission::granted && onTop)
            co_return SipPermissionResult{true, QStringLiteral("Required Android SIP permissions granted."), false};
        if (microphone == RuntimePermission::granted)
            co_return SipPermissionResult{
                false, QStringLiteral("Appear-on-top permission is required for incoming calls."), false};
        co_return SipPermissionResult{false, QStringLiteral("Microphone permission is required for SIP calls."), false};
    } catch (...) {
        co_return SipPermissionResult{
            false, QStringLiteral("Error requesting permissions: ") + errorText(std::current_exception()), false, true};
    }
}

QStringList AndroidSipService::accountKey(const QString &extension, const QString &password,
                                          const std::optional<QString> &socketUrl, const QString &registerUri) {
    return {extension.trimmed(), password, socketUrl.value_or(QString()).trimmed(),
            mobile_sip::extractHostFromRegisterUri(mobile_sip::normalizeRegisterUri(registerUri))};
}

// Starts a registration. A normal return does not mean registered: the outcome arrives through
// handleRegistrationEvent() or handleServiceState(). Repeating the registered account, or calling
// while an attempt runs, returns without effect. An empty extension, a refused permission or a
// plugin error throws.
QCoro::Task<void> AndroidSipService::registerAccount(QString extension, QString password,
                                                     std::optional<QString> socketUrl, QString transport,
                                                     QString registerUri, std::optional<QString> loginToken,
                                                     std::optional<QString> baseUrl) {
    if (isRegistered_ && account_ == accountKey(extension, password, socketUrl, registerUri)) {
        printLine(
            QStringLiteral("ℹ️ [AndroidSipService] register() skipped because service is already registered"));
        co_return;
    }
    if (registering_) {
        printLine(QStringLiteral(
            "ℹ️ [AndroidSipService] register() skipped because a registration attempt is already running"));
        co_return;
    }
    const QString user = extension.trimmed();
    if (user.isEmpty())
        throw std::runtime_error("SIP extension is empty");
    const QString domain = mobile_sip::extractHostFromRegisterUri(mobile_sip::normalizeRegisterUri(registerUri));
    const QString wsUrl = mobile_sip::normalizeSocketUrl(
        socketUrl && !socketUrl->isEmpty() ? *socketUrl : mobile_sip::defaultSocketUrlFor(domain, transport),
        transport);
    // Another account's registration goes first: the engine would keep it and skip this one.
    if (isRegistered_) {
        QCoro::Task<void> previous = unregister(); // runs up to its first wait, clearing the mark
        registering_ = true;                       // so that a second register() meanwhile does nothing
        co_await std::move(previous);
    }
    // Marked before the permission wait, so that a second register() meanwhile does nothing.
    registering_ = true;
    // Recorded before the request is sent, so that the key is in place when the ok event sets
    // isRegistered_ and a repeated call compares the two.
    account_ = accountKey(extension, password, socketUrl, registerUri);
    const SipPermissionResult permission = co_await ensurePermissions();
    if (!permission.granted) {
        // While the mark is set, further calls return early; clearing it lets the user try again
        // after granting the permission.
        registering_ = false;
        throw std::runtime_error(permission.message.toStdString());
    }
    updateConnection(SipConnectionStatus::connecting);
    try {
        const bool showCid = SharedPref::preferences().getBool(QStringLiteral("showCid"));
        WebrtcRegisterRequest request{
            wsUrl, user, domain, password, androidUserAgent(), blankToNull(loginToken), blankToNull(baseUrl), !showCid};
        // The login token is logged only as present or missing, so that its value stays out of the
        // log.
        printLine(QStringLiteral("🔐 [AndroidSipService] registering ") + user + QStringLiteral("@") + domain +
                  QStringLiteral(" via ") + wsUrl + QStringLiteral(" (showCid=") +
                  (showCid ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", loginToken=") +
                  (request.loginToken ? QStringLiteral("present") : QStringLiteral("missing")) +
                  QStringLiteral(", baseUrl=") + request.baseUrl.value_or(QStringLiteral("missing")) +
                  QStringLiteral(")"));
        // Success leaves registering_ set: the mark stays until a final registration event, a
        // registered snapshot, a stream error or unregister() ends the attempt.
        co_await plugin_.registerAccount(request);
    } catch (...) {
        registering_ = false;
        updateConnection(SipConnectionStatus::failed, errorText(std::current_exception()));
        throw;
    }
}

// Updates the local copy together with the shared manager. handleServiceState() reads the local
// copy to tell a lost connection from one that was not there.
void AndroidSipService::updateConnection(SipConnectionStatus status, std::optional<QString> error) {
    sipState_ = sipState_.withConnectionStatus(status, error);
    sipStateManager().updateConnectionStatus(status, error);
}

// Same pairing for the call; canStartNewCall() reads the local copy.
void AndroidSipService::updateCall(UnifiedCallState state, CallDirection direction) {
    sipState_ = sipState_.withCallState(state, direction);
    sipStateManager().updateCallState(state, direction);
}

void AndroidSipService::handleRegistrationEvent(const WebrtcRegistrationEvent &event) {
    printLine(QStringLiteral("📡 [AndroidSipService] registration → ") + toText(event.state));
    switch (event.state) {
    case WebrtcRegState::progress:
        // Set here too, so that an attempt reported by the plugin holds off registerAccount() just
        // like one started there.
        registering_ = true;
        updateConnection(SipConnectionStatus::connecting);
        break;
    case WebrtcRegState::ok:
        registering_ = false;
        isRegistered_ = true;
        updateConnection(SipConnectionStatus::connected);
        break;
    case WebrtcRegState::failed:
        registering_ = false;
        isRegistered_ = false;
        updateConnection(SipConnectionStatus::failed, event.reason.value_or(QStringLiteral("Registration failed")));
        break;
    case WebrtcRegState::none:
    case WebrtcRegState::cleared: {
        // Read before the flag is cleared: losing a live registration is reported as
        // connectionLost, the same event without one as disconnected.
        const bool wasRegistered = isRegistered_;
        registering_ = false;
        isRegistered_ = false;
        updateConnection(wasRegistered ? SipConnectionStatus::connectionLost : SipConnectionStatus::disconnected,
                         event.reason);
        break;
    }
    }
}

// Applies a whole snapshot of the native service over what single events left behind. Flags and
// direction come first, then the connection, then the call, because the later steps use direction_
// and the previous connection status. The snapshot is kept for peerDetails().
void AndroidSipService::handleServiceState(const WebrtcServiceState &state) {
    lastSnapshot_ = state;
    isRegistered_ = state.registrationState == WebrtcRegState::ok;
    hasActiveCall_ = state.hasCall;
    onHold_ = state.onHold;
    // A connected or ended call keeps the direction learned earlier, since those states do not
    // tell who called. A snapshot without a call resets it.
    if (state.callState == WebrtcCallState::incoming)
        direction_ = CallDirection::incoming;
    else if (state.callState == WebrtcCallState::outgoing || state.callState == WebrtcCallState::earlyMedia)
        direction_ = CallDirection::outgoing;
    else if (!state.hasCall)
        direction_ = CallDirection::none;
    // Forced to "none" without a call, because canStartNewCall() treats several of these names as
    // busy.
    callStateName_ = state.hasCall ? nameOf(state.callState) : QStringLiteral("none");

    switch (state.registrationState) {
    case WebrtcRegState::ok:
        updateConnection(SipConnectionStatus::connected);
        break;
    case WebrtcRegState::failed:
        updateConnection(SipConnectionStatus::failed, state.registrationReason);
        break;
    case WebrtcRegState::progress:
        updateConnection(SipConnectionStatus::connecting);
        break;
    default:
        // The snapshot gives no registration result, so the status is inferred. A call implies a
        // connection, and an open socket or a running attempt means connecting. Otherwise a
        // connected status turns into connectionLost, and a second such snapshot then finds it no
        // longer connected and reports disconnected.
        if (state.hasCall)
            updateConnection(SipConnectionStatus::connected);
        else if (state.webSocketConnected || registering_)
            updateConnection(SipConnectionStatus::connecting);
        else if (sipState_.connectionStatus == SipConnectionStatus::connected)
            updateConnection(SipConnectionStatus::connectionLost);
        else
            updateConnection(SipConnectionStatus::disconnected);
    }

    // Stays none without a call, and also for native states that have no case below. This may
    // replace a shown ended state early, but lastCallEnd_ is untouched, so the wait before the
    // next call still holds.
    UnifiedCallState call = UnifiedCallState::none;
    if (state.hasCall) {
        switch (state.callState) {
        case WebrtcCallState::outgoing:
            call = UnifiedCallState::outgoingRinging;
            break;
        case WebrtcCallState::incoming:
            call = UnifiedCallState::incomingRinging;
            break;
        case WebrtcCallState::earlyMedia:
            call = UnifiedCallState::connecting;
            break;
        case WebrtcCallState::connected:
            call = state.onHold ? UnifiedCallState::onHold : UnifiedCallState::active;
            break;
        case WebrtcCallState::ended:
            call = UnifiedCallState::ended;
            break;
        default:
            break;
        }
    }
    updateCall(call, state.hasCall ? direction_ : CallDirection::none);
    // A registered snapshot ends the running attempt just as an ok event does.
    if (state.registrationState == WebrtcRegState::ok)
        registering_ = false;
}

void AndroidSipService::cancelSettleTimer() {
    // The pointer is null until a call has ended.
    if (settleTimer_)
        settleTimer_->stop();
}

// Follows a single call through its native states. The native name is recorded first for each
// event, because canStartNewCall() checks it beside the published state.
void AndroidSipService::handleCallEvent(const WebrtcCallEvent &event) {
    printLine(QStringLiteral("📞 [AndroidSipService] call → ") + toText(event.state));
    callStateName_ = nameOf(event.state);
    // Shared by the states of a live call. The pending timer must stop, or it would set the new
    // call's state to none; the settling period is dropped as well. Passing none as direction
    // keeps the known one.
    const auto starts = [this](CallDirection direction) {
        cancelSettleTimer();
        lastCallEnd_.reset();
        hasActiveCall_ = true;
        if (direction != CallDirection::none)
            direction_ = direction;
    };
    switch (event.state) {
    case WebrtcCallState::idle:
        // An idle event that arrives while a call is marked active must not wipe that call's
        // published state.
        if (!hasActiveCall_)
            updateCall(UnifiedCallState::none, CallDirection::none);
        break;
    case WebrtcCallState::outgoing:
        starts(CallDirection::outgoing);
        updateCall(UnifiedCallState::outgoingRinging, CallDirection::outgoing);
        break;
    case WebrtcCallState::incoming:
        starts(CallDirection::incoming);
        updateCall(UnifiedCallState::incomingRinging, CallDirection::incoming);
        break;
    case WebrtcCallState::earlyMedia:
        starts(CallDirection::outgoing);
        updateCall(UnifiedCallState::connecting, CallDirection::outgoing);
        break;
    case WebrtcCallState::connected:
        // Connected does not tell who called, so the direction set by the ringing event or by
        // makeCall() is kept.
        starts(CallDirection::none);
        updateCall(onHold_ ? UnifiedCallState::onHold : UnifiedCallState::active, direction_);
        break;
    case WebrtcCallState::ended:
        handleCallEnded();
        break;
    case WebrtcCallState::unsupported:
        printLine(QStringLiteral("⚠️ [AndroidSipService] unsupported native feature: ") +
                  event.feature.value_or(QString()));
        break;
    }
}

// Publishes ended while the direction is still known, then lets a timer return everything to none
// after callSettleDelay. The timer does not clear lastCallEnd_: the wait before a new call is
// measured separately against postCallSettle.
void AndroidSipService::handleCallEnded() {
    lastCallEnd_ = Clock::instance().now();
    hasActiveCall_ = false;
    onHold_ = false;
    updateCall(UnifiedCallState::ended, direction_);
    // A timer left from an earlier end is stopped first, so that only one reset is pending.
    cancelSettleTimer();
    settleTimer_ = timers::singleShot(this, callSettleDelay, [this] {
        callStateName_ = QStringLiteral("none");
        direction_ = CallDirection::none;
        updateCall(UnifiedCallState::none, CallDirection::none);
    });
}

// Gives the rest of the settling period, or nothing when no end is recorded or the period is over.
// If the period were 1500 ms, an end 400 ms ago would give 1100 ms, and one exactly 1500 ms ago
// nothing.
std::optional<std::chrono::milliseconds> AndroidSipService::remainingPostCallSettleDelay() const {
    if (!lastCallEnd_)
        return std::nullopt;
    const qint64 passed = lastCallEnd_->msecsTo(Clock::instance().now());
    if (passed >= postCallSettle.count())
        return std::nullopt;
    return std::chrono::milliseconds(postCallSettle.count() - passed);
}

// Checks the active flag, the published state, the native state name and the settling period in
// turn, because events, snapshots and the timer change them at different moments. One that objects
// is enough to refuse.
bool AndroidSipService::canStartNewCall() const {
    if (hasActiveCall_)
        return false;
    if (sipState_.callState != UnifiedCallState::none && sipState_.callState != UnifiedCallState::ended)
        return false;
    // Compared with the names that nameOf() gives for native states, so the two must change
    // together.
    static const QStringList busyNames{QStringLiteral("outgoing"), QStringLiteral("incoming"),
                                       QStringLiteral("earlyMedia"), QStringLiteral("connected")};
    if (busyNames.contains(callStateName_))
        return false;
    return !remainingPostCallSettleDelay();
}

// Sends a call request after checking number, registration and earlier call; a refusal at these
// checks throws before any state has changed. A normal return only means that the plugin call
// completed, and the ringing state follows with its events.
QCoro::Task<void> AndroidSipService::makeCall(QString number, std::optional<QString> displayName) {
    const QString target = number.trimmed();
    if (target.isEmpty())
        throw std::runtime_error("Phone number is empty");
    if (!isRegistered_)
        throw std::runtime_error("Not registered. Please register first.");
    if (!canStartNewCall()) {
        // A call event that starts a call clears lastCallEnd_, so a remaining delay points to a
        // call that has ended, and the message can say how long to wait.
        if (const auto remaining = remainingPostCallSettleDelay())
            throw std::runtime_error(
                QStringLiteral("Previous call is still cleaning up. Please wait %1 ms and try again.")
                    .arg(remaining->count())
                    .toStdString());
        throw std::runtime_error("Another call is still active or connecting.");
    }
    cancelSettleTimer();
    lastCallEnd_.reset();
    // Set before the request, so that a connected event without an earlier ringing event still
    // finds the direction.
    direction_ = CallDirection::outgoing;
    std::optional<QString> name;
    if (displayName && !displayName->trimmed().isEmpty())
        name = displayName->trimmed();
    try {
        co_await plugin_.call(target, name);
    } catch (...) {
        updateCall(UnifiedCallState::failed, CallDirection::outgoing);
        throw;
    }
}

// Changes no state itself; that follows from the ended event or the next snapshot.
QCoro::Task<void> AndroidSipService::endCall() { co_await plugin_.hangup(); }

// Resets the local state even when the plugin fails: the exception is held back until the reset is
// done and then rethrown. The mark is cleared before the first wait, an order registerAccount()
// relies on when it sets the mark again.
QCoro::Task<void> AndroidSipService::unregister() {
    registering_ = false;
    std::exception_ptr failure;
    try {
        co_await plugin_.unregister();
    } catch (...) {
        failure = std::current_exception();
    }
    // registering_ is left out of this reset, because registerAccount() may have set it again
    // during the wait.
    cancelSettleTimer();
    isRegistered_ = false;
    hasActiveCall_ = false;
    callStateName_ = QStringLiteral("none");
    onHold_ = false;
    lastCallEnd_.reset();
    direction_ = CallDirection::none;
    updateConnection(SipConnectionStatus::disconnected);
    updateCall(UnifiedCallState::none, CallDirection::none);
    if (failure)
        std::rethrow_exception(failure);
}

// Names the other party from the last snapshot by taking the first field that is present: display
// text before address, and the current party before the held one. An incoming call uses only the
// caller fields. A present but empty field is returned as it is.
std::optional<QString> AndroidSipService::peerDetails() const {
    if (!lastSnapshot_ || !lastSnapshot_->hasCall)
        return std::nullopt;
    const WebrtcServiceState &s = *lastSnapshot_;
    const std::optional<QString> incoming[] = {s.incomingCallerDisplay, s.incomingCallerUri};
    const std::optional<QString> callee[] = {s.remoteDisplay, s.remoteUri, s.heldRemoteDisplay, s.heldRemoteUri};
    if (s.callState == WebrtcCallState::incoming) {
        for (const auto &field : incoming)
            if (field)
                return field;
        return std::nullopt;
    }
    for (const auto &field : callee)
        if (field)
            return field;
    return std::nullopt;
}

// Retires the service; the caller must not use it afterwards. deleteLater() frees it only once the
// event loop runs, so the plugin is disconnected first to keep late events from changing state.
// The slot is cleared only if it still holds this object.
void AndroidSipService::dispose() {
    cancelSettleTimer();
    plugin_.disconnect(this);
    if (currentAndroidService() == this)
        currentAndroidService() = nullptr;
    deleteLater();
}

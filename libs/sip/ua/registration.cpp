/*
 * Drives the registration as a small state machine around one REGISTER at a time. The owner's wish
 * (m_wanted), a refusal of the credentials (m_rejected) and the connection decide whether
 * sendRegister() is called; its final answer reaches onResponse(), which starts the refresh timer,
 * resends at once or hands over to fail() for a delayed retry. Answers are tied to m_generation,
 * so those from before a reset or a lost connection change nothing. State changes made by answers
 * and by unregister() reach the listeners through report().
 */
#include "libs/sip/ua/registration.h"

#include "libs/sip/message/sip_ids.h"
#include "libs/sip/ua/user_agent_core.h"

namespace kivora::sip {

using namespace std::chrono_literals;

namespace {

QString statusText(const SipMessage &response) {
    return QString::number(response.statusCode()) + QLatin1Char(' ') +
           QString::fromStdString(std::string(response.reasonPhrase()));
}

} // namespace

Registration::Registration(UserAgentCore &core) : m_core(core), m_callId(ids::newCallId()) {
    m_refreshTimer.setSingleShot(true);
    m_retryTimer.setSingleShot(true);
    // m_expires is read when the timer fires, so a lifetime raised after a 423 also holds for
    // later refreshes.
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { sendRegister(m_expires); });
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (m_wanted && !m_rejected)
            sendRegister(m_expires);
    });
}

// The Call-ID and m_cseq survive a reset, so later REGISTERs continue the same numbering.
// m_expires goes back to the configured value, dropping what a 423 had raised it to.
void Registration::reset() {
    ++m_generation;
    m_refreshTimer.stop();
    m_retryTimer.stop();
    m_wanted = false;
    m_inFlight = false;
    m_rejected = false;
    m_registered = false;
    m_state = RegistrationState::None;
    m_expires = m_core.settings().registerExpires;
}

void Registration::registerNow() {
    m_wanted = true;
    m_rejected = false;
    m_retryTimer.stop();
    if (m_core.isConnected())
        sendRegister(m_expires);
    else
        m_core.reconnectNow(); // registers once connected (transportUp)
}

void Registration::unregister() {
    m_wanted = false;
    m_refreshTimer.stop();
    m_retryTimer.stop();
    // With no binding known, or no connection to remove it over, the end is reported at once. A
    // first REGISTER may still be under way here; if it succeeds, onResponse() sees m_wanted unset
    // and removes the binding.
    if (!m_registered || !m_core.isConnected()) {
        m_registered = false;
        report(RegistrationState::Unregistered);
        return;
    }
    sendRegister(0s);
}

void Registration::transportUp() {
    if (m_wanted && !m_rejected)
        sendRegister(m_expires);
}

void Registration::transportDown() {
    // The binding dies with the connection; the reconnect registers again.
    ++m_generation;
    m_registered = false;
    // The outstanding answer will be ignored by its generation and so can't clear this flag; left
    // set, it would block the REGISTER after the reconnect.
    m_inFlight = false;
    m_refreshTimer.stop();
    m_retryTimer.stop();
}

void Registration::sendRegister(std::chrono::seconds expires) {
    // A removal (0 s) may go out while another REGISTER is pending, since nothing would send it
    // later if it were skipped here.
    if (!m_core.isConnected() || (m_inFlight && expires != 0s))
        return;
    m_inFlight = true;
    const Uri &account = m_core.accountUri();
    Uri registrar;
    registrar.scheme = account.scheme;
    registrar.host = account.host;
    registrar.port = account.port;

    SipMessage request = SipMessage::makeRequest("REGISTER", registrar);
    NameAddress aor;
    aor.uri = account;
    aor.uri.params.clear();
    aor.displayName = m_core.settings().displayName.toStdString();
    // From and To name the same account, but the new tag belongs on From alone, hence the copy
    // before it is set.
    NameAddress from = aor;
    from.params.set("tag", ids::newTag());
    request.addHeader(HeaderId::MaxForwards, "70");
    request.addHeader(HeaderId::From, from.toString());
    request.addHeader(HeaderId::To, aor.toString());
    request.addHeader(HeaderId::CallId, m_callId);
    request.addHeader(HeaderId::CSeq, std::to_string(++m_cseq) + " REGISTER");
    request.addHeader(HeaderId::Contact, m_core.contact() + ";+sip.instance=\"<urn:uuid:" + m_core.instanceId() +
                                             ">\";reg-id=1;expires=" + std::to_string(expires.count()));
    request.addHeader(HeaderId::Expires, std::to_string(expires.count()));
    m_core.addCommonHeaders(request);
    // RFC 5626: the registrar keeps one flow per instance and reg-id, and the REGISTER after a
    // reconnect replaces it.
    request.setHeader(HeaderId::Supported, "replaces, outbound");
    m_core.send(std::move(request),
                [this, expires, generation = m_generation](const SipMessage &response, const SipMessage &sent) {
                    if (generation != m_generation)
                        return;
                    // The request as sent may carry a higher CSeq than the one written above. With
                    // m_cseq at 4 and a sent value of 5, the next REGISTER gets 6 and not 5 again.
                    if (const auto cseq = sent.cseq())
                        m_cseq = std::max(m_cseq, cseq->number);
                    if (response.statusCode() >= 200)
                        onResponse(response, expires);
                });
}

void Registration::onResponse(const SipMessage &response, std::chrono::seconds requested) {
    m_inFlight = false;
    const int status = response.statusCode();
    // Any final answer to a removal, a failure included, ends as Unregistered, and no retry is
    // started.
    if (requested == 0s) {
        m_registered = false;
        report(RegistrationState::Unregistered, status);
        return;
    }
    if (status >= 200 && status < 300) {
        const auto granted = grantedExpires(response, requested);
        m_registered = true;
        report(RegistrationState::Registered, status);
        if (!m_wanted) {
            // unregister() came while this REGISTER was under way.
            sendRegister(0s);
            return;
        }
        // Refresh well before expiry: half way for short lifetimes, 30 s early otherwise.
        const auto refresh = granted > 60s ? granted - 30s : granted / 2;
        // A grant of 600 s is refreshed after 570 s, one of 60 s after 30 s. A grant of 1 s halves
        // to 0 in whole seconds, so the floor of 1 s keeps the timer from firing at once.
        m_refreshTimer.start(std::chrono::duration_cast<std::chrono::milliseconds>(std::max(refresh, 1s)));
        return;
    }
    if (status == 423) {
        // The immediate resend needs a Min-Expires above what was asked. After 600 is raised to
        // 1800, another 423 naming 1800 falls through to the delayed retry, so the two sides can't
        // loop.
        if (const auto minimum = response.minExpires(); minimum && std::chrono::seconds(*minimum) > requested) {
            m_expires = std::chrono::seconds(*minimum);
            sendRegister(m_expires);
            return;
        }
    }
    m_registered = false;
    if (status == 401 || status == 403 || status == 407) {
        // The challenge was already answered: these credentials are refused.
        m_rejected = true;
        m_refreshTimer.stop();
        report(RegistrationState::RegistrationFailed, status, statusText(response));
        return;
    }
    // A refused or unanswered refresh is retried on the running stack; the calls it carries stay.
    std::chrono::milliseconds retry = m_core.settings().registerRetryDelay;
    // Retry-After replaces the configured delay, and a value of 0 counts as 1 s.
    if (const auto retryAfter = response.retryAfter())
        retry = std::chrono::seconds(std::max<std::uint32_t>(retryAfter->seconds, 1));
    fail(status, statusText(response), retry);
}

void Registration::fail(int statusCode, const QString &cause, std::chrono::milliseconds retryAfter) {
    m_refreshTimer.stop();
    // Listeners run before the check below, so one that calls unregister() during the report
    // leaves m_wanted unset and no retry is started.
    report(RegistrationState::RegistrationFailed, statusCode, cause);
    // A failed transport is retried by the reconnect; anything else after the delay.
    if (m_wanted && m_core.isConnected())
        m_retryTimer.start(retryAfter);
}

// The answer may list bindings of other devices, so a contact counts when its host is ours. Its
// own expires goes first, then the Expires header, then what we asked for. An expires that is not
// a number reads as 0, which leads to a refresh after 1 s.
std::chrono::seconds Registration::grantedExpires(const SipMessage &response, std::chrono::seconds requested) const {
    for (const auto &contact : response.contacts()) {
        if (contact.uri.host == m_core.contactHost()) {
            if (const auto value = contact.params.value("expires"))
                return std::chrono::seconds(std::strtoul(std::string(*value).c_str(), nullptr, 10));
        }
    }
    if (const auto expires = response.expires())
        return std::chrono::seconds(*expires);
    return requested;
}

// m_state is set first so that a listener asking for state() sees the new value; the core hears of
// a success after the listeners.
void Registration::report(RegistrationState state, int statusCode, const QString &cause) {
    m_state = state;
    const RegistrationStateEvent event{state, statusCode, cause};
    m_core.notifyListeners([&](UserAgentListener &listener) { listener.registrationStateChanged(event); });
    if (state == RegistrationState::Registered)
        m_core.registered();
}

} // namespace kivora::sip

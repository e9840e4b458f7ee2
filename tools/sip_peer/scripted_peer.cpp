/*
 * Runs a SIP test script over a WebSocket: each line becomes a message to send, a wait for one, or
 * a check on the last one received. `play` hands the lines to `step` one at a time. Incoming bytes
 * enter at `onMessage`: requests are queued there, while responses pass through the transaction
 * layer to the callback set in `send` and end in `onResponse`. Waiting steps poll those two queues
 * through `waitUntil`. The steps share one dialog, one local tag and one media session, so their
 * order in the script matters. Coroutines hold a QPointer to the peer because it may be destroyed
 * while they are suspended.
 */
#include "scripted_peer.h"

#include "libs/sip/message/message_factory.h"
#include "libs/sip/message/sip_ids.h"

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QPointer>

namespace kivora::sip::peer {

namespace {

// Plain RTP audio, as an ordinary SIP phone behind the proxy would offer or answer.
constexpr std::string_view peerSdp = "v=0\r\n"
                                     "o=peer 1 1 IN IP4 127.0.0.1\r\n"
                                     "s=-\r\n"
                                     "c=IN IP4 127.0.0.1\r\n"
                                     "t=0 0\r\n"
                                     "m=audio 40100 RTP/AVP 0\r\n"
                                     "a=rtpmap:0 PCMU/8000\r\n"
                                     "a=sendrecv\r\n";

// Gives the transcript its short form. A status alone would not tell which request it answers, so
// the method is taken from CSeq: a 200 to a BYE reads "200 BYE". Without a readable CSeq the
// method part stays empty.
QString describe(const SipMessage &message) {
    if (message.isRequest())
        return QString::fromStdString(std::string(message.method()));
    const auto cseq = message.cseq();
    return QStringLiteral("%1 %2")
        .arg(message.statusCode())
        .arg(cseq ? QString::fromStdString(cseq->method) : QString());
}

} // namespace

// The initialisers read `account_`, not the moved-from parameter, so `account_` must stay declared
// ahead of the members built from it. The random host under the reserved ".invalid" domain stands
// in for an address, as a WebSocket client has none that others could connect to; the Contact
// headers and the transaction layer share it.
ScriptedPeer::ScriptedPeer(PeerAccount account, QObject *parent)
    : QObject(parent), account_(std::move(account)),
      accountUri_(Uri::sip(account_.user.toStdString(), account_.domain.toStdString())),
      contactHost_(QString::fromStdString(ids::randomToken(12)).toLower().toStdString() + ".invalid"),
      wwwAuth_(account_.user.toStdString(), account_.password.toStdString()),
      proxyAuth_(account_.user.toStdString(), account_.password.toStdString()) {
    transactions_ = std::make_unique<TransactionLayer>(
        [this](const std::string &bytes, TransactionLayer::Delivery delivery) {
            return transport_.send(QByteArray::fromStdString(bytes), delivery == TransactionLayer::Delivery::MayWait);
        },
        contactHost_, this);
    // The Via transport has to agree with the connection: WSS for a wss URL, WS for any other
    // scheme.
    transactions_->setViaTransport(account_.webSocketUrl.scheme() == QLatin1String("wss") ? "WSS" : "WS");
    connect(&transport_, &WebSocketTransport::messageReceived, this, &ScriptedPeer::onMessage);
}

ScriptedPeer::~ScriptedPeer() {
    closeMedia();
    transport_.stop();
}

// The engine is kept as a plain pointer and used later, when a step first needs a session, so it
// must outlive those steps. The stream is shared. A session that already exists is not changed by
// this call.
void ScriptedPeer::useMedia(MediaEngine &engine, std::shared_ptr<LocalMediaStream> stream) {
    mediaEngine_ = &engine;
    mediaStream_ = std::move(stream);
}

// Without a media engine the fixed text serves as offer and answer alike. With one, an empty or
// absent body in the carrier means we make the offer, and a body is taken as the offer to answer.
// The session is created on first use and kept until `closeMedia`, so later offers and answers in
// the call work on the same one.
QCoro::Task<Result<std::string>> ScriptedPeer::sdpFor(std::optional<SipMessage> offerCarrier) {
    if (!mediaEngine_)
        co_return std::string(peerSdp);
    const std::string offer = offerCarrier ? std::string(offerCarrier->body()) : std::string();
    // A 183 and then the 200 to the same INVITE carry the same answer.
    if (!offer.empty() && offer == answeredOffer_)
        co_return localAnswer_;
    if (!media_)
        media_ = mediaEngine_->createSession(mediaStream_, {});
    const QPointer<ScriptedPeer> self(this);
    Result<QString> sdp = Failure(QString());
    if (offer.empty())
        sdp = co_await media_->createOffer(MediaDirection::SendRecv);
    else
        sdp = co_await media_->createAnswer(QString::fromStdString(offer), MediaDirection::SendRecv);
    // The peer may have been destroyed during the await, and its members with it; only locals may
    // be touched before this check.
    if (!self)
        co_return Failure(QStringLiteral("the peer is gone"));
    if (!sdp)
        co_return Failure(QStringLiteral("media: ") + sdp.error());
    // Remembers which side owes an answer. After our own offer the flag lets `applyAnswerIn` take
    // the next body; after answering, the pair of offer and answer is kept so that the same offer
    // gets the same text again.
    offerPending_ = offer.empty();
    answeredOffer_ = offer;
    localAnswer_ = offer.empty() ? std::string() : sdp->toStdString();
    co_return sdp->toStdString();
}

// Does nothing, and succeeds, when no offer of ours is open or the message has no body.
QCoro::Task<Result<>> ScriptedPeer::applyAnswerIn(SipMessage answerCarrier) {
    if (!media_ || !offerPending_ || answerCarrier.body().empty())
        co_return Result<>();
    // Cleared before the await so that one offer takes one answer: if `await 183` already applied
    // the SDP, the body met by a following `await 200` is ignored.
    offerPending_ = false;
    const QString answer = QString::fromStdString(std::string(answerCarrier.body()));
    co_return co_await media_->applyAnswer(answer);
}

// Forgetting the stored offer matters as much as closing the session: a later call with an
// identical offer would otherwise get the old session's answer.
void ScriptedPeer::closeMedia() {
    if (media_)
        media_->close();
    media_.reset();
    answeredOffer_.clear();
    localAnswer_.clear();
    offerPending_ = false;
}

QCoro::Task<Result<>> ScriptedPeer::play(QStringList steps) {
    // A test may give up and drop the peer while a step waits.
    const QPointer<ScriptedPeer> self(this);
    int number = 0;
    for (const QString &line : steps) {
        // Blank and "#" lines are counted too, so the number in an error is the position in the
        // list: for "# call" followed by "register", a failure is reported as step 2.
        ++number;
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty() || words.first().startsWith(QLatin1Char('#')))
            continue;
        const Result<> done = co_await step(words);
        if (!self)
            co_return Failure(QStringLiteral("the peer is gone"));
        if (!done)
            co_return Failure(QStringLiteral("step %1 \"%2\": %3").arg(number).arg(line, done.error()));
    }
    co_return Result<>();
}

// Looks again every few milliseconds: QCoro's signal awaiter with a time-out can be resumed by a
// queued emission after it is gone, and a peer sees messages in bursts.
QCoro::Task<bool> ScriptedPeer::waitUntil(std::function<bool()> ready) {
    // `ready` is tried before the deadline is looked at, so something already queued succeeds at
    // once. The predicates may take a message out of a queue, which is why the loop ends on the
    // first true. False means either time-out or a destroyed peer, so callers must check their own
    // QPointer before touching members.
    const QPointer<ScriptedPeer> self(this);
    const QDeadlineTimer deadline(stepTimeout);
    while (!ready()) {
        if (deadline.hasExpired())
            co_return false;
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (!self)
            co_return false;
    }
    co_return true;
}

QCoro::Task<Result<>> ScriptedPeer::connectTransport() {
    if (transport_.isConnected())
        co_return Result<>();
    TransportOptions options;
    options.url = account_.webSocketUrl;
    options.extraCaFile = account_.extraCaFile;
    options.userAgent = QStringLiteral("Kivora-SipPeer");
    transport_.start(options);
    // Copied before the wait, because the failure text below may be built after the peer, and
    // `account_` with it, is gone.
    const QString url = account_.webSocketUrl.toString();
    const auto connected = [this] { return transport_.isConnected(); };
    if (!co_await waitUntil(connected))
        co_return Failure(QStringLiteral("no connection to ") + url);
    co_return Result<>();
}

QCoro::Task<Result<>> ScriptedPeer::step(QStringList words) {
    const QString verb = words.takeFirst();
    const QPointer<ScriptedPeer> alive(this);
    // Must come before the SDP is made below, or the new call's offer would be made by the
    // previous call's session.
    if (verb == QLatin1String("invite"))
        closeMedia(); // a new call, with a session of its own
    // The SDP a step sends, made before the message (real media takes a moment).
    std::string sdp;
    if (words.contains(QLatin1String("sdp"))) {
        // Stays empty for verbs other than respond and ack, so `invite`, `update` and `reinvite`
        // with "sdp" make an offer. For `ack` the message received last should be the 2xx whose
        // offer is to be answered.
        std::optional<SipMessage> offerCarrier;
        if (verb == QLatin1String("respond"))
            offerCarrier = expected_;
        else if (verb == QLatin1String("ack"))
            offerCarrier = lastReceived_;
        Result<std::string> made = co_await sdpFor(std::move(offerCarrier));
        if (!alive)
            co_return Failure(QStringLiteral("the peer is gone"));
        if (!made)
            co_return Failure(made.error());
        sdp = std::move(*made);
    }
    if (verb == QLatin1String("wait")) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(words.value(0).toInt()));
        co_return Result<>();
    }
    if (verb == QLatin1String("register")) {
        const QPointer<ScriptedPeer> self(this);
        const Result<> connected = co_await connectTransport();
        if (!connected || !self)
            co_return connected;
        SipMessage request = outOfDialog("REGISTER", *Uri::parse("sip:" + account_.domain.toStdString()));
        request.setHeader(HeaderId::Expires, "300");
        send(std::move(request));
        // A 401 or 407 that `send` answers with credentials never reaches the queue. Any other
        // status, such as 403, is discarded here and the step runs into its time-out.
        const auto registered = [this] { return takeResponse(200).has_value(); };
        if (!co_await waitUntil(registered))
            co_return Failure(QStringLiteral("not registered"));
        co_return Result<>();
    }
    if (verb == QLatin1String("expect")) {
        const QString method = words.value(0);
        const auto arrived = [this, &method] {
            // Each poll overwrites `expected_`, so starting a new `expect` forgets the earlier
            // request. An INVITE must therefore get its final `respond` before the script goes on
            // to `expect ACK`.
            expected_ = takeRequest(method);
            return expected_.has_value();
        };
        if (!co_await waitUntil(arrived))
            co_return Failure(QStringLiteral("no ") + method + QStringLiteral(" came"));
        if (alive && method == QLatin1String("BYE"))
            closeMedia();
        // A To header without a tag marks an INVITE that starts a call. A re-INVITE carries our
        // tag there and has to keep the dialog, tag and media session.
        if (alive && method == QLatin1String("INVITE") && expected_->to() && !expected_->to()->tag()) {
            // A new call: nothing of the last one carries over.
            closeMedia();
            dialog_.reset();
            localTag_.clear();
        }
        co_return Result<>();
    }
    if (verb == QLatin1String("respond")) {
        // `expected_` is not cleared by responding, so `respond 183` and then `respond 200` answer
        // the same INVITE.
        if (!expected_)
            co_return Failure(QStringLiteral("nothing to respond to"));
        respond(words.value(0).toInt(), words.mid(1), sdp);
        co_return Result<>();
    }
    if (verb == QLatin1String("invite")) {
        // The Call-ID and tag must be set before `outOfDialog` reads them, and the old dialog
        // dropped, since `onResponse` opens one only when none exists.
        callId_ = ids::newCallId();
        localTag_ = ids::newTag();
        dialog_.reset();
        SipMessage invite =
            outOfDialog("INVITE", Uri::sip(words.value(0).toStdString(), account_.domain.toStdString()));
        apply(invite, words.mid(1), sdp);
        send(std::move(invite));
        co_return Result<>();
    }
    if (verb == QLatin1String("await")) {
        const int status = words.value(0).toInt();
        std::optional<SipMessage> answer;
        const auto answered = [this, status, &answer] {
            answer = takeResponse(status);
            return answer.has_value();
        };
        if (!co_await waitUntil(answered))
            co_return Failure(QStringLiteral("no %1 came; transcript: %2")
                                  .arg(status)
                                  .arg(alive ? transcript_.join(u", ") : QStringLiteral("(gone)")));
        // A status of 300 or more satisfies the step but carries no SDP answer to apply.
        if (!alive || status >= 300)
            co_return Result<>();
        co_return co_await applyAnswerIn(std::move(*answer));
    }
    if (verb == QLatin1String("ack")) {
        if (!dialog_ || !lastSent_)
            co_return Failure(QStringLiteral("no answered INVITE to acknowledge"));
        // An ACK repeats the CSeq number of the INVITE it confirms. `lastSent_` is the request
        // answered last, so after a challenge it is the retry: an INVITE sent as 1 and repeated as
        // 2 is acknowledged with 2. Another answered request in between would change that number.
        SipMessage ack = dialog_->createAck(lastSent_->cseq()->number);
        apply(ack, words, sdp);
        note(QStringLiteral("-> ACK"));
        transactions_->sendAck(std::move(ack));
        co_return Result<>();
    }
    if (verb == QLatin1String("has")) {
        const QString wanted = words.value(0);
        const auto colon = wanted.indexOf(QLatin1Char(':'));
        const auto value = lastReceived_ ? lastReceived_->headerValue(wanted.left(colon).toStdString()) : std::nullopt;
        const QString found = value ? QString::fromStdString(std::string(*value)) : QStringLiteral("(none)");
        const QString expected = wanted.mid(colon + 1);
        QStringList items = found.split(QLatin1Char(','));
        for (QString &item : items)
            item = item.trimmed();
        // The whole value is compared first, then its comma-separated items. With "Allow: INVITE,
        // UPDATE" received, "Allow:UPDATE" matches the second item once trimmed. A missing header
        // compares as "(none)".
        if (found != expected && !items.contains(expected))
            co_return Failure(QStringLiteral("%1 is %2").arg(wanted.left(colon), found));
        co_return Result<>();
    }
    if (verb == QLatin1String("refer")) {
        // The URI's own colon does no harm, as `apply` splits at the first one:
        // "Refer-To:<sip:1002@host>" gives the value "<sip:1002@host>".
        sendInDialog("REFER", QStringList{QStringLiteral("Refer-To:<%1>").arg(words.value(0))} + words.mid(1), sdp);
        co_return Result<>();
    }
    static const QStringList inDialog{QStringLiteral("update"), QStringLiteral("reinvite"), QStringLiteral("bye"),
                                      QStringLiteral("options"), QStringLiteral("info")};
    if (inDialog.contains(verb)) {
        if (!dialog_)
            co_return Failure(QStringLiteral("no dialog"));
        const std::string method = verb == QLatin1String("reinvite") ? "INVITE" : verb.toUpper().toStdString();
        sendInDialog(method, words, sdp);
        // Media ends as soon as the BYE is sent, without waiting for its answer.
        if (method == "BYE")
            closeMedia();
        co_return Result<>();
    }
    co_return Failure(QStringLiteral("unknown step ") + verb);
}

// An INVITE takes the stored tag and Call-ID, which the later dialog builds on; other methods get
// fresh ones. REGISTER names the account in To, while its request target is just the domain.
SipMessage ScriptedPeer::outOfDialog(const std::string &method, const Uri &target) const {
    SipMessage request = SipMessage::makeRequest(method, target);
    NameAddress from;
    from.uri = accountUri_;
    from.params.set("tag", method == "INVITE" ? localTag_ : ids::newTag());
    NameAddress to;
    to.uri = method == "REGISTER" ? accountUri_ : target;
    request.addHeader(HeaderId::MaxForwards, "70");
    request.addHeader(HeaderId::From, from.toString());
    request.addHeader(HeaderId::To, to.toString());
    request.addHeader(HeaderId::CallId, method == "INVITE" ? callId_ : ids::newCallId());
    request.addHeader(HeaderId::CSeq, "1 " + method);
    request.addHeader(HeaderId::Contact, "<sip:" + account_.user.toStdString() + '@' + contactHost_ + ";transport=ws>");
    return request;
}

// Handles extras in script order. The colon must not come first, so a header name is never empty,
// and everything after it, further colons included, is the value.
void ScriptedPeer::apply(SipMessage &message, const QStringList &extras, const std::string &sdp) const {
    for (const QString &extra : extras) {
        if (extra == QLatin1String("sdp")) {
            message.setBody(sdp, "application/sdp");
        } else if (const auto colon = extra.indexOf(QLatin1Char(':')); colon > 0) {
            message.setHeader(extra.left(colon).toStdString(), extra.mid(colon + 1).toStdString());
        }
        // "nosdp" and anything else: nothing to add.
    }
}

void ScriptedPeer::sendInDialog(const std::string &method, const QStringList &extras, const std::string &sdp) {
    SipMessage request = dialog_->createRequest(method);
    request.setHeader(HeaderId::Contact, "<sip:" + account_.user.toStdString() + '@' + contactHost_ + ";transport=ws>");
    // Applied after Contact is set, so a script can put its own value there.
    apply(request, extras, sdp);
    send(std::move(request));
}

void ScriptedPeer::send(SipMessage request) {
    // Drops answers that came in for earlier requests, so a following `await` cannot be met by one
    // of them. The retry below passes here as well.
    responses_.clear();
    note(QStringLiteral("-> ") + describe(request));
    const auto sent = std::make_shared<SipMessage>(std::move(request));
    // Copied before the transaction layer gets the request, so that a retry starts from the
    // headers as the step built them.
    const SipMessage unsent = *sent;
    transactions_->sendRequest(*sent, [this, sent, unsent](const SipMessage &response) {
        const int status = response.statusCode();
        // A request that already carries credentials is not retried, which prevents an endless
        // loop on a wrong password. Its 401 or 407 goes to `onResponse` like any other answer, and
        // a script can await it.
        if ((status == 401 || status == 407) && !sent->hasHeader(HeaderId::Authorization) &&
            !sent->hasHeader(HeaderId::ProxyAuthorization)) {
            note(QStringLiteral("<- ") + describe(response));
            const bool proxy = status == 407;
            for (const auto &header :
                 response.authHeaders(proxy ? HeaderId::ProxyAuthenticate : HeaderId::WwwAuthenticate)) {
                const auto challenge = DigestChallenge::fromHeader(header);
                auto &authenticator = proxy ? proxyAuth_ : wwwAuth_;
                // A server may offer several challenges; the first one that parses and that the
                // authenticator accepts is used.
                if (!challenge || !authenticator.setChallenge(*challenge))
                    continue;
                SipMessage retry = unsent;
                const AuthHeader credentials = authenticator.authorize(retry.method(), retry.requestUri().toString());
                retry.setHeader(proxy ? HeaderId::ProxyAuthorization : HeaderId::Authorization, credentials.toString());
                // The retry is a new request and needs the next number: "1 INVITE" becomes "2
                // INVITE". `onResponse` later reports the number in use to the dialog.
                retry.setHeader(HeaderId::CSeq,
                                std::to_string(unsent.cseq()->number + 1) + ' ' + std::string(unsent.method()));
                send(std::move(retry));
                return;
            }
        }
        onResponse(response, *sent, 0);
    });
}

void ScriptedPeer::onResponse(const SipMessage &response, const SipMessage &sent, int) {
    note(QStringLiteral("<- ") + describe(response));
    lastReceived_ = response;
    lastSent_ = sent;
    const int status = response.statusCode();
    // The first 2xx to an INVITE opens the dialog. With a dialog open, the number of the answered
    // request is noted instead, which keeps its count in step when `send` raised the number for a
    // retry.
    if (sent.method() == "INVITE" && status >= 200 && status < 300 && !dialog_)
        dialog_ = Dialog::asClient(sent, response);
    else if (dialog_ && sent.cseq())
        dialog_->noteLocalCseq(sent.cseq()->number);
    responses_.push_back(response);
}

void ScriptedPeer::onMessage(const QByteArray &bytes) {
    // Bytes that do not parse as SIP are dropped without a transcript entry.
    auto parsed = SipMessage::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!parsed)
        return;
    const SipMessage &message = *parsed;
    if (message.isResponse()) {
        // A 2xx again after its transaction ended: our ACK went out already.
        transactions_->handleResponse(message);
        return;
    }
    // When the transaction layer returns false, the request reaches neither the transcript nor the
    // queue, so no `expect` sees it.
    if (!transactions_->receiveRequest(message))
        return;
    note(QStringLiteral("<- ") + describe(message));
    lastReceived_ = message;
    requests_.push_back(message);
}

void ScriptedPeer::respond(int status, const QStringList &extras, const std::string &sdp) {
    const SipMessage &request = *expected_;
    const bool invite = request.method() == "INVITE";
    // One tag serves all responses to the INVITE, so a 183 and its 200 belong to the same dialog.
    // Other methods pass an empty tag.
    if (invite && localTag_.empty())
        localTag_ = ids::newTag();
    SipMessage response = makeResponse(request, status, invite ? localTag_ : std::string());
    if (status > 100 && status < 300)
        response.setHeader(HeaderId::Contact,
                           "<sip:" + account_.user.toStdString() + '@' + contactHost_ + ";transport=ws>");
    apply(response, extras, sdp);
    note(QStringLiteral("-> ") + describe(response));
    transactions_->respond(request, response);
    // A 100 opens no dialog. The first status from 101 to 299 does, and a 200 after a 183 keeps
    // the one already there.
    if (invite && status > 100 && status < 300 && !dialog_)
        dialog_ = Dialog::asServer(request, localTag_);
}

// Takes the oldest request of that method and leaves the others queued, so a script may expect
// them in another order than they arrived.
std::optional<SipMessage> ScriptedPeer::takeRequest(const QString &method) {
    for (auto it = requests_.begin(); it != requests_.end(); ++it) {
        if (QString::fromStdString(std::string(it->method())) == method) {
            SipMessage request = *it;
            requests_.erase(it);
            return request;
        }
    }
    return std::nullopt;
}

// Unlike `takeRequest`, this throws away what it passes over. With 100, 180 and 200 queued, asking
// for 180 discards the 100 and leaves the 200; asking for 200 first would lose the 180 for good.
std::optional<SipMessage> ScriptedPeer::takeResponse(int status) {
    while (!responses_.empty()) {
        SipMessage response = responses_.front();
        responses_.pop_front();
        if (response.statusCode() == status)
            return response;
    }
    return std::nullopt;
}

} // namespace kivora::sip::peer

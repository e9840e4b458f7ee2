/*
 * Plays scripted SIP exchanges against a CallSession and compares what happened, in order, with
 * the script itself. run() copies each input line into the log and carries it out through act(),
 * farResponse(), farRequest() or the manual clock. It skips lines such as "-> BYE 2 far" or
 * "CONFIRMED", so these match only when the call makes TestHost write them. TestHost gives the
 * call a real transaction layer, whose outgoing bytes are parsed back, described and logged beside
 * state events and media steps. The call's own timers move only with "wait" lines, while the
 * transaction layer is not given that clock and depends on the event loop. init() builds a new
 * host for each row, and cleanup() drops the calls before it.
 */
#include "fake_media.h"
#include "libs/sip/message/message_factory.h"
#include "libs/sip/transaction/transaction_layer.h"
#include "libs/sip/ua/call_session.h"
#include "libs/sip/ua/request_checks.h"
#include "parse_message.h"
#include "stub_call.h"
#include "support/test_metatypes.h"

#include <QTest>

#include <chrono>
#include <memory>
#include <vector>

namespace kivora::sip::testing {
using namespace std::chrono_literals;

namespace {

// Timers that fire only when the test moves time on.
class ManualTime {
public:
    // The entry is shared between the list here and the Timer handed out. That lets advance() see
    // by the use count when the owner has destroyed its timer, without the timer having to sign
    // off.
    std::unique_ptr<CallTimer> create(std::function<void()> onTimeout) {
        auto entry = std::make_shared<Entry>();
        entry->onTimeout = std::move(onTimeout);
        entries_.push_back(entry);
        return std::make_unique<Timer>(*this, entry);
    }

    // Fires every timer that falls due on the way, in time order.
    void advance(std::chrono::milliseconds duration) {
        // The end of the step is fixed before any timer fires. Timers started by a timeout on the
        // way still fire in this step if they fall due by then.
        const auto target = now_ + duration;
        for (;;) {
            // A count of one means that only this list still holds the entry: its Timer is gone
            // and its timeout must not run. This is done again on every pass, since a timeout may
            // destroy other timers. `next` lives inside the loop, so its reference from the pass
            // before is no longer counted.
            std::erase_if(entries_, [](const auto &entry) { return entry.use_count() == 1; });
            std::shared_ptr<Entry> next;
            for (const auto &entry : entries_) {
                // A timer due exactly at the target fires, so "wait 499" then "wait 1" reaches one
                // set for 500 ms in the second step and not in the first. With equal due times the
                // strict comparison keeps the one created first.
                if (entry->due && *entry->due <= target && (!next || *entry->due < *next->due))
                    next = entry;
            }
            if (!next)
                break;
            // The clock stands at the due time while the timeout runs, because start() counts from
            // now_. A timer that fires at 500 and starts again with 1000 is then due at 1500, even
            // in the middle of a longer step.
            now_ = *next->due;
            // Cleared before the call, not after: the timer counts as inactive during its own
            // timeout, and a start() made there is kept. Left set, the same entry would be picked
            // again on the next pass and the loop would not end.
            next->due.reset();
            // A copy: the timer may be destroyed by its own timeout.
            const auto onTimeout = next->onTimeout;
            // The timeout may start, stop or destroy timers, or create new ones and so grow
            // entries_. No iterator into the list is held at this point, and the loop searches
            // again from the beginning afterwards.
            onTimeout();
        }
        // Moves on to the end of the step even if nothing fired, so that short waits add up: 999
        // and then 1 make 1000.
        now_ = target;
    }

private:
    // What a timer and the clock share. `due` is a point on the scale of now_, not a delay, and is
    // empty while the timer is stopped.
    struct Entry {
        std::function<void()> onTimeout;
        std::optional<std::chrono::milliseconds> due;
    };
    // Its share of the entry is what keeps the entry alive in the clock's list. It also refers to
    // the clock itself, so a timer must not be used after its ManualTime is gone.
    class Timer : public CallTimer {
    public:
        Timer(ManualTime &time, std::shared_ptr<Entry> entry) : time_(time), entry_(std::move(entry)) {}
        // Starting a timer that already runs replaces its due time; the old one does not fire as
        // well.
        void start(std::chrono::milliseconds delay) override { entry_->due = time_.now_ + delay; }
        void stop() override { entry_->due.reset(); }
        bool isActive() const override { return entry_->due.has_value(); }

    private:
        ManualTime &time_;
        std::shared_ptr<Entry> entry_;
    };

    std::chrono::milliseconds now_{0};
    std::vector<std::shared_ptr<Entry>> entries_;
};

// The stack under a call: a real transaction layer over a wire that only records, fake media and
// manual time. Everything the call sends and reports goes into one log.
class TestHost : public CallHost, public UserAgentListener {
public:
    // The lambda given to the transaction layer is the wire. It returns false when the bytes
    // cannot be sent, in which case nothing is recorded or logged, so a row shows such a message
    // only by its consequences.
    TestHost()
        : layer_(
              [this](const std::string &bytes, TransactionLayer::Delivery delivery) {
                  const bool waits = delivery == TransactionLayer::Delivery::MayWait;
                  // wireDown refuses everything, flowDown only what may not wait. While flowDown
                  // is set a BYE can therefore be accepted and logged with "(waits)" when a
                  // re-INVITE is turned down.
                  if (wireDown || (flowDown && !waits))
                      return false;
                  // The recorded message is parsed back from the bytes sent, so the rows judge the
                  // text that would reach the far end. Text that does not parse stops the test
                  // program in parseMessage().
                  wire.push_back(parseMessage(bytes));
                  log << describe(wire.back()) + (flowDown ? QStringLiteral(" (waits)") : QString());
                  return true;
              },
              "abc.invalid") {
        layer_.setViaTransport("WS");
        account_ = *Uri::parse("sip:1001@example.com");
        // Media steps share the log with messages and states, which makes their relative order
        // part of each row: on a hold, "MEDIA silent" has to come before "-> INVITE 2 far".
        media_.journal->onAnswer = [this](const QString &step) { log << QStringLiteral("MEDIA ") + step; };
    }

    // "-> 180 INVITE" for a response (with its reason phrase when not the usual one), "-> BYE 2 far"
    // for a request: method, CSeq and To-tag.
    static QString describe(const SipMessage &message) {
        // A status line carries no method, so the one in CSeq tells what a response answers: a 200
        // to a BYE becomes "-> 200 BYE".
        const auto cseq = message.cseq();
        const QString method = QString::fromStdString(cseq->method);
        if (message.isResponse()) {
            const QString line = QStringLiteral("-> %1 %2").arg(message.statusCode()).arg(method);
            // The phrase is shown only when it says something of its own, as in "-> 400 INVITE
            // (Missing Contact)". An ordinary "200 OK" stays "-> 200 INVITE".
            if (message.reasonPhrase() == defaultReasonPhrase(message.statusCode()))
                return line;
            return line + QStringLiteral(" (%1)").arg(QString::fromStdString(std::string(message.reasonPhrase())));
        }
        const auto to = message.to();
        const QString toTag = to && to->tag() ? QString::fromStdString(std::string(*to->tag())) : QString();
        // A request outside a dialog has no To-tag and would end in a space; trimmed() takes it
        // off, giving "-> INVITE 1", while one in a dialog reads "-> INVITE 2 far".
        return QStringLiteral("-> %1 %2 %3").arg(method).arg(cseq->number).arg(toTag).trimmed();
    }

    const UaSettings &settings() const override { return settings_; }
    MediaEngine &media() override { return media_; }
    TransactionLayer &transactions() override { return layer_; }
    const Uri &accountUri() const override { return account_; }
    NameAddress localAddress() const override {
        NameAddress address;
        address.uri = account_;
        return address;
    }
    std::string contact() const override { return "<sip:1001@abc.invalid;transport=ws>"; }
    // Both kinds of outage count as not connected, also flowDown, although some messages are still
    // accepted then.
    bool isConnected() const override { return !wireDown && !flowDown; }
    void addCommonHeaders(SipMessage &) const override {}
    std::optional<Uri> normalizeTarget(const QString &target) const override {
        return Uri::parse(target.toStdString());
    }
    // The request is put on the heap and held by the response lambda, since answers come after
    // send() has returned and the handler wants the request along with each of them. The last
    // argument is not used here, so a script cannot exercise it.
    void send(SipMessage request, ResponseHandler onResponse, std::function<bool()>) override {
        const auto sent = std::make_shared<SipMessage>(std::move(request));
        layer_.sendRequest(*sent, [sent, onResponse](const SipMessage &response) { onResponse(response, *sent); });
    }
    // The response is built from the request first, then `fill`, which may be empty, adds to it,
    // and only then does it go to the request's server transaction. What `fill` sets is therefore
    // on the wire and can be read by a "check" line.
    void respond(const SipMessage &request, int statusCode, const std::string &toTag,
                 std::function<void(SipMessage &)> fill) override {
        SipMessage response = makeResponse(request, statusCode, toTag);
        if (fill)
            fill(response);
        layer_.respond(request, response);
    }
    // A call the stack is asked to make (for a REFER): logged as "PLACE" with what it carries on.
    std::shared_ptr<CallSession> placeCall(const Uri &, std::shared_ptr<LocalMediaStream>,
                                           const OutgoingCallOptions &options) override {
        // Only notes the request and returns null: no second call is set up. The REFER row still
        // expects a NOTIFY after the "PLACE" line.
        log << QStringLiteral("PLACE") + (describePlaced ? describePlaced(options) : QString());
        return nullptr;
    }
    std::function<QString(const OutgoingCallOptions &)> describePlaced;
    // The host is the one listener, called directly and at once, so a state is logged at the very
    // moment the call reports it, between the messages before and after it.
    void notifyListeners(const std::function<void(UserAgentListener &)> &event) override { event(*this); }
    void callEnded(CallSession *) override {}
    std::unique_ptr<CallTimer> createTimer(std::function<void()> onTimeout) override {
        return time.create(std::move(onTimeout));
    }

    void callStateChanged(const CallPtr &, const CallStateEvent &event) override {
        // The whole event is kept for callFailsForWantOfAServer(), which looks at its originator
        // and failure kind; the log has room only for the name and status.
        events << event;
        // A status of 0 is left out, so a failure without one reads "FAILED" and one with it
        // "FAILED 487". Rows tell the two apart.
        log << (callStateName(event.state) +
                (event.statusCode ? QStringLiteral(" %1").arg(event.statusCode) : QString()));
    }

    ManualTime time;
    QStringList log;
    QList<CallStateEvent> events;
    // Messages that went out, oldest first. lastSent() returns references into this vector, which
    // hold only until the next message is sent, as push_back may move the elements.
    std::vector<SipMessage> wire;
    bool wireDown = false; // nothing can be sent
    // The connection is being restored: what may wait for it is logged with "(waits)", the rest
    // cannot be sent.
    bool flowDown = false;

private:
    UaSettings settings_;
    FakeMediaEngine media_;
    // Declared after the log and the wire because its send function writes to both: they exist
    // before it and are destroyed after it.
    TransactionLayer layer_;
    Uri account_;
};

// Takes the plain number that a Result carries as its failure kind. There is no default case, so
// compilers that check switches over enums can point out a new kind; a value outside the enum is
// shown as its number.
QString dtmfFailureName(int kind) {
    switch (DtmfFailure(kind)) {
    case DtmfFailure::NoConnection:
        return QStringLiteral("no connection");
    case DtmfFailure::NoAnswer:
        return QStringLiteral("no answer");
    case DtmfFailure::Refused:
        return QStringLiteral("refused");
    case DtmfFailure::CallEnded:
        return QStringLiteral("call ended");
    case DtmfFailure::SlowAnswer:
        return QStringLiteral("slow answer");
    }
    return QString::number(kind);
}

// The far end of a consultation call, as an attended transfer names it in the REFER.
class ConsultationLegStub : public StubCall {
public:
    QString id() const override { return QStringLiteral("k3j9f1"); }
    QString callId() const override { return QStringLiteral("k3j9"); }
    QString fromTag() const override { return QStringLiteral("f1"); }
    QString toTag() const override { return QStringLiteral("t1"); }
    // For an outgoing call our tag is the one in From and the far end's the one in To. The
    // attended REFER row depends on this: its Replaces must name f1 as from-tag and t1 as to-tag.
    QString localTag() const override { return fromTag(); }
    QString remoteTag() const override { return toTag(); }
    CallDirection direction() const override { return CallDirection::Outgoing; }
    CallState state() const override { return CallState::Confirmed; }
    QString remoteIdentity() const override { return QStringLiteral("sip:1003@example.com"); }
    QString remoteUri() const override { return remoteIdentity(); }
    bool isEstablished() const override { return true; }
};

} // namespace

// CallSession over a recorded wire and manual time: each row is one exchange, its inputs (our
// user's actions "do ...", the far end's messages "<- ...", time "wait <ms>") interleaved with
// what the call must send ("-> ...") and report (state names) in answer.
class CallSessionTest : public QObject {
    Q_OBJECT
private:
    // Owned by the test and made anew for each row by init(). The calls below hold a reference to
    // it, so it has to outlive them.
    TestHost *host_ = nullptr;
    std::shared_ptr<CallSession> call_;
    // The call made by "do replace". It exists next to call_, because the row has to see the new
    // call accepted while the old one ends.
    std::shared_ptr<CallSession> replacing_;
    // The last CSeq the far end used in the dialog. Its first INVITE has 7, so its next request
    // inside the call has 8.
    std::uint32_t farCseq_ = 7;
    // The CSeq of the far end's latest INVITE, kept apart from farCseq_ because an ACK or CANCEL
    // repeats the number of its INVITE instead of taking a new one.
    std::uint32_t farInviteCseq_ = 7;
    // Numbers the Via branches of the far end's requests, a new one for each except a CANCEL. As a
    // CANCEL takes the current value, it fits the INVITE only if that was the far end's last
    // request.
    int branches_ = 0;

    const SipMessage &lastSent(const std::string &method) const {
        // Searched from the newest message back, so a retry is what gets answered: after "->
        // INVITE 3 far", a line "<- 200 INVITE" answers number 3 and no longer 2. If no such
        // request was sent, the whole test program stops.
        for (auto it = host_->wire.rbegin(); it != host_->wire.rend(); ++it) {
            if (it->isRequest() && it->method() == method)
                return *it;
        }
        qFatal("nothing sent with method %s", method.c_str());
    }

    // Serves for answers as well as offers; the body looks the same either way. It sets Contact
    // too, which a request that starts a call must have: without it the INVITE is refused with
    // 400.
    static void addOffer(SipMessage &message, MediaDirection direction = MediaDirection::SendRecv) {
        message.setHeader(HeaderId::Contact, "<sip:1002@10.0.0.2;transport=ws>");
        message.setBody(staticSdp(direction).toStdString(), "application/sdp");
    }

    // What a far-end message carries besides the usual: "sdp" (an offer or answer; "sdp:sendonly"
    // for another direction, "sdp:v3" for a newer session version), "nosdp", "-Name" drops a
    // header, "Name:value" sets one.
    static void modify(SipMessage &message, const QStringList &modifiers) {
        for (const QString &modifier : modifiers) {
            if (modifier == QLatin1String("nosdp")) {
                // Takes away the body only; the Contact set by addOffer() stays.
                message.setBody({}, {});
            } else if (modifier.startsWith(QLatin1String("sdp"))) {
                // A word that begins with "sdp" and is not "sdp:sendonly" gives the sendrecv body,
                // including plain "sdp" and, for the moment, "sdp:v3".
                addOffer(message, modifier == QLatin1String("sdp:sendonly") ? MediaDirection::SendOnly
                                                                            : MediaDirection::SendRecv);
                // The number before "IN IP4" in the o= line is the session version. Raising it
                // from 2 to 3 makes this a different session description from the one an earlier
                // 1xx carried, which is what lets the call tell "replaced" from "confirmed".
                if (modifier == QLatin1String("sdp:v3"))
                    message.setBody(staticSdp(MediaDirection::SendRecv).replace(" 2 IN IP4", " 3 IN IP4").toStdString(),
                                    "application/sdp");
            } else if (modifier.startsWith(QLatin1Char('-'))) {
                message.removeHeader(modifier.mid(1).toStdString());
            } else {
                const auto colon = modifier.indexOf(QLatin1Char(':'));
                message.setHeader(modifier.left(colon).toStdString(), modifier.mid(colon + 1).toStdString());
            }
        }
    }

    static bool isModifier(const QString &word) {
        // Tells a modifier from the To-tag that may stand first after the method in a response
        // line: in "<- 200 INVITE fork2" the word is a tag, in "<- 200 INVITE sdp:v3" it is not. A
        // tag in a script must therefore not start with "sdp" or "-" or contain a colon.
        return word.contains(QLatin1Char(':')) || word.startsWith(QLatin1Char('-')) ||
               word.startsWith(QLatin1String("sdp")) || word == QLatin1String("nosdp");
    }

    // The far end answers our latest request of `method`.
    void farResponse(int status, const std::string &method, const std::string &toTag, const QStringList &modifiers) {
        // Built from our request as it went out on the wire, so the answer carries that request's
        // own identifiers and the transaction layer can match it.
        SipMessage response = makeResponse(lastSent(method), status, toTag);
        // A 2xx to an INVITE brings SDP and Contact unless told otherwise. Other answers from 101
        // to 299 get a Contact but no body, so early media needs an explicit "sdp". A 100 and the
        // failures get neither.
        if (status >= 200 && status < 300 && method == "INVITE")
            addOffer(response);
        else if (status > 100 && status < 300)
            response.setHeader(HeaderId::Contact, "<sip:1002@10.0.0.2;transport=ws>");
        // Applied after the defaults, so that "nosdp" or "-Contact" can take away what was just
        // added.
        modify(response, modifiers);
        const SipMessage received = parseMessage(response.toString());
        // False means that no transaction took the response. That need not be the end of it: a 2xx
        // to an INVITE still needs an ACK, and a BYE if nobody wants the call, whether or not
        // call_ still exists.
        if (host_->transactions().handleResponse(received))
            return;
        // As the user agent routes a response no transaction wants: to its call, or to nobody.
        if (call_)
            call_->handleStrayResponse(received);
        else
            CallSession::endStrayAnswer(*host_, received);
    }

    void farRequest(const std::string &method, const QStringList &modifiers) {
        // Without a call an INVITE starts one. Other requests, except a CANCEL, read tag and
        // Call-ID from call_, so a script must have a call before it uses them.
        const bool first = method == "INVITE" && !call_; // else a re-INVITE
        const bool cancel = method == "CANCEL";
        SipMessage request = SipMessage::makeRequest(method, *Uri::parse("sip:1001@abc.invalid;transport=ws"));
        // A CANCEL has the branch of the INVITE it cancels.
        request.addHeader(HeaderId::Via, "SIP/2.0/WSS proxy.example.com;branch=z9hG4bKfar" +
                                             std::to_string(cancel ? branches_ : ++branches_));
        // The tag is the one farResponse() puts in To by default. The far end is thus the same
        // party in a call we dialled and in one it started, and its requests fit either dialog.
        request.addHeader(HeaderId::From, "<sip:1002@example.com>;tag=far");
        request.addHeader(HeaderId::To, first || cancel
                                            ? std::string("<sip:1001@example.com>")
                                            : "<sip:1001@example.com>;tag=" + call_->localTag().toStdString());
        // A CANCEL repeats the identifiers of the INVITE it cancels, here those of the far end's
        // first INVITE: no To-tag and the fixed Call-ID. Scripts can therefore cancel the INVITE
        // that starts a call, not a later re-INVITE.
        request.addHeader(HeaderId::CallId, first || cancel ? std::string("call-in") : call_->callId().toStdString());
        // For example, an incoming call's INVITE has 7, its ACK 7 again, a following re-INVITE 8
        // with its ACK 8, and then a BYE 9.
        std::uint32_t cseq = 7;
        if (method == "ACK" || cancel)
            cseq = farInviteCseq_;
        else if (!first)
            cseq = ++farCseq_;
        // Recorded for re-INVITEs too, so that the ACK that follows carries the number of the
        // INVITE it belongs to.
        if (method == "INVITE")
            farInviteCseq_ = cseq;
        request.addHeader(HeaderId::CSeq, std::to_string(cseq) + ' ' + method);
        if (method == "INVITE")
            addOffer(request);
        // Comes after the usual headers and the offer, so a modifier can replace or remove any of
        // them, From and Contact included.
        modify(request, modifiers);
        const SipMessage received = parseMessage(request.toString());
        // As the user agent takes a request: its transaction, the checks before any call, the call.
        if (!host_->transactions().receiveRequest(received))
            return;
        // Refused before a call is created or told, so such a row shows the response and no
        // "CALL_INITIATION". An incoming INVITE refused here leaves call_ empty.
        if (auto refusal = refusalOf(received)) {
            host_->transactions().respond(received, *refusal);
            return;
        }
        if (cancel) {
            // A failed QVERIFY leaves only this helper. The failure is recorded, but run() goes on
            // with the next line of the script. The same holds for the checks in act().
            QVERIFY(call_->isIncomingInvite(received));
            call_->handleCancel(received);
        } else if (first) {
            call_ = std::make_shared<CallSession>(*host_, CallDirection::Incoming);
            call_->startIncoming(received);
        } else {
            call_->handleRequest(received);
        }
    }

    // "check Name: value": the header of the latest message on the wire, as it is; "check Held:"
    // whether the call is on hold by us.
    void check(const QString &line) {
        // Takes the second word without its colon, "Held" from "check Held: yes". The expected
        // value is not looked at: the real one is written to the log, and the comparison in
        // exchange() finds a difference.
        const QString name = line.section(QLatin1Char(' '), 1, 1).chopped(1);
        if (name == QLatin1String("Held")) {
            host_->log << QStringLiteral("check Held: %1").arg(call_->isOnHold() ? "yes" : "no");
            return;
        }
        // Looks at the last message on the wire whatever it is, so a "check" line has to come
        // before the call sends anything else. States, media steps and far-end messages in between
        // do no harm.
        const auto value = host_->wire.back().headerValue(name.toStdString());
        host_->log << QStringLiteral("check %1: %2")
                          .arg(name, value ? QString::fromStdString(std::string(*value)) : QStringLiteral("(none)"));
    }

    void act(const QString &action) {
        if (action == QLatin1String("dial")) {
            // A new dial replaces call_. The stream is an empty one made on the spot, as the fake
            // media engine is all that sees it.
            call_ = std::make_shared<CallSession>(*host_, CallDirection::Outgoing);
            call_->startOutgoing(*Uri::parse("sip:1002@example.com"), std::make_shared<LocalMediaStream>(), {});
        } else if (action == QLatin1String("answer")) {
            QVERIFY(call_->answer(std::make_shared<LocalMediaStream>()));
        } else if (action == QLatin1String("hangup")) {
            QVERIFY(call_->hangup());
        } else if (action == QLatin1String("hold")) {
            QVERIFY(call_->hold());
        } else if (action == QLatin1String("holdAgain")) {
            QVERIFY(!call_->hold()); // held already: nothing to send
        } else if (action == QLatin1String("unhold")) {
            QVERIFY(call_->unhold());
        } else if (action == QLatin1String("refer")) {
            QVERIFY(call_->refer(QStringLiteral("sip:1003@example.com")));
        } else if (action == QLatin1String("attendedRefer")) {
            QVERIFY(call_->attendedRefer(ConsultationLegStub()));
        } else if (action == QLatin1String("mute")) {
            QVERIFY(call_->mute());
        } else if (action == QLatin1String("replace")) {
            replaceCall();
        } else if (action == QLatin1String("probe")) {
            // What the user agent does for each call once it has registered again after a drop.
            call_->probeDialog();
        } else if (action == QLatin1String("lose")) {
            // What the user agent does for each call when its connection drops.
            call_->transportLost();
        } else if (action == QLatin1String("cut")) {
            // The connection drops: the user agent tells each call, then fails what was under way
            // on it, and reconnects.
            call_->transportLost();
            // Set before failAll(), so that whatever the call tries to send while its pending
            // requests fail already meets the broken connection, and the text given there turns up
            // in the reasons that digits report.
            host_->flowDown = true;
            host_->transactions().failAll(QStringLiteral("Connection closed"));
        } else if (action == QLatin1String("down")) {
            // Only the sending stops here: the call is not told, and requests already out are
            // still waiting for their answers, which can come in. "cut" does both of these things
            // as well.
            host_->flowDown = true;
        } else if (action == QLatin1String("up")) {
            // The call is not told, unlike with "back". Rows that use this make the next move
            // themselves, with "do unhold" or "do probe".
            host_->flowDown = false;
        } else if (action == QLatin1String("back")) {
            // The connection is up again: the user agent tells each call.
            host_->flowDown = false;
            // Digits that wait for the connection go out from here, so the flag has to be cleared
            // first.
            call_->connectionRestored();
        } else if (action.startsWith(QLatin1String("dtmf"))) {
            // "dtmf12": the digits, each with its outcome written down when it comes.
            for (QChar digit : action.mid(4))
                QVERIFY(call_->sendDtmf(digit, 100, [log = &host_->log, digit](const Result<> &outcome) {
                    *log << (outcome ? QStringLiteral("DTMF %1 sent").arg(digit)
                                     : QStringLiteral("DTMF %1 not sent (%2): %3")
                                           .arg(digit, dtmfFailureName(outcome.failureKind()), outcome.error()));
                }));
        } else if (action == QLatin1String("drop")) {
            // Our side forgets the call; only the stack still holds it.
            call_.reset();
        } else {
            // A misspelt action fails the row. A line whose first word run() does not know is
            // instead taken as expected output and shows up as a difference in the log.
            QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
        }
    }

    // The far end's INVITE with Replaces for call_ (RFC 3891), taken as the user agent takes it;
    // then a line says what the new call carried on.
    void replaceCall() {
        // Not made with farRequest(), because this INVITE opens a dialog of its own while call_
        // exists: another caller, another Call-ID, a CSeq from 1 and a To without a tag.
        SipMessage request = SipMessage::makeRequest("INVITE", *Uri::parse("sip:1001@abc.invalid;transport=ws"));
        request.addHeader(HeaderId::Via,
                          "SIP/2.0/WSS proxy.example.com;branch=z9hG4bKfar" + std::to_string(++branches_));
        request.addHeader(HeaderId::From, "<sip:1004@example.com>;tag=other");
        request.addHeader(HeaderId::To, "<sip:1001@example.com>");
        request.addHeader(HeaderId::CallId, "call-replacing");
        request.addHeader(HeaderId::CSeq, "1 INVITE");
        // Replaces names the dialog as its receiver sees it: to-tag is our own tag and from-tag
        // the far end's, which is "far" throughout these scripts.
        request.addHeader(HeaderId::Replaces, call_->callId().toStdString() +
                                                  ";to-tag=" + call_->localTag().toStdString() + ";from-tag=far");
        addOffer(request);
        const SipMessage received = parseMessage(request.toString());
        QVERIFY(host_->transactions().receiveRequest(received));
        replacing_ = std::make_shared<CallSession>(*host_, CallDirection::Incoming);
        // The replaced call is passed in directly; the matching of the header with a call is done
        // by whoever takes the request, not by the session.
        replacing_->startReplacing(received, call_);
        // Written after startReplacing() has returned, so it follows everything the takeover sends
        // and reports, the old call's BYE and "ENDED" included. The mute flag is a bool and prints
        // as 0 or 1.
        host_->log << QStringLiteral("replacing takes over %1, muted %2")
                          .arg(replacing_->takesOverFrom() == call_->id() ? QStringLiteral("the call")
                                                                          : QStringLiteral("nothing"))
                          .arg(replacing_->isMuted());
    }

    // Runs the inputs of `script`; the log then holds them with everything the call did in answer.
    void run(const QStringList &script) {
        for (const QString &line : script) {
            // Words are split at each space, so header values in a script cannot contain one.
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.first() == QLatin1String("do")) {
                // Logged before it is carried out, so that the call's reactions follow the input
                // that caused them.
                host_->log << line;
                act(words.at(1));
                // A request that cannot be sent is answered on the next turn of the event loop.
                QCoreApplication::processEvents();
            } else if (words.first() == QLatin1String("wait")) {
                host_->log << line;
                // Fires the call's timers, in order, up to the new time. Messages they cause come
                // after the "wait" line, without telling at which moment within it, so rows that
                // test a limit wait until 1 ms before it and then 1 ms more.
                host_->time.advance(std::chrono::milliseconds(words.at(1).toInt()));
                QCoreApplication::processEvents();
            } else if (words.first() == QLatin1String("check")) {
                // The line is not copied to the log, unlike the other inputs; check() writes one
                // with the value it found.
                check(line);
            } else if (words.first() == QLatin1String("refs")) {
                // Who else holds the call: the stack's pending transactions and timers.
                host_->log << QStringLiteral("refs %1").arg(call_.use_count() - 1);
            } else if (words.first() == QLatin1String("<-")) {
                host_->log << line;
                bool isStatus = false;
                // A number after the arrow makes it a response, "<- 180 INVITE"; anything else is
                // the method of a request, "<- BYE".
                const int status = words.at(1).toInt(&isStatus);
                // Skips the arrow, the status if there is one, and the method. What is left is an
                // optional To-tag, for responses only, and the modifiers.
                QStringList rest = words.mid(isStatus ? 3 : 2);
                const bool tagGiven = isStatus && !rest.isEmpty() && !isModifier(rest.first());
                // takeFirst() also removes the tag from `rest`, so modify() does not see it as a
                // header to set.
                const std::string toTag = tagGiven ? rest.takeFirst().toStdString() : std::string("far");
                if (isStatus)
                    farResponse(status, words.at(2).toStdString(), toTag, rest);
                else
                    farRequest(words.at(1).toStdString(), rest);
            }
        }
    }

    // These four beginnings hold inputs and expected outputs alike, since the script is also the
    // expected log. Here our INVITE is out, with CSeq 1 and no answer yet.
    static QStringList dialled() { return {"do dial", "CALL_INITIATION", "CONNECTING", "-> INVITE 1"}; }

    // A call we made, so our ACK repeats CSeq 1 and our next request in the dialog has 2.
    static QStringList established() {
        return dialled() + QStringList{"<- 180 INVITE", "PROGRESS 180", "<- 200 INVITE", "-> ACK 1 far",
                                       "MEDIA answer",  "STREAM",       "ACCEPTED 200",  "CONFIRMED"};
    }

    // The far end's INVITE has been announced to the user and not answered.
    static QStringList ringing() {
        return {"<- INVITE", "-> 100 INVITE", "CALL_INITIATION", "-> 180 INVITE", "PROGRESS 180"};
    }

    // Our 2xx is out but its ACK has not come, so the call is accepted and not yet confirmed; rows
    // that need it confirmed add "<- ACK" and "CONFIRMED". We have sent no request so far, and our
    // first one has CSeq 1.
    static QStringList answered() {
        return ringing() + QStringList{"do answer", "STREAM", "-> 200 INVITE", "ACCEPTED 200"};
    }

private Q_SLOTS:
    // Qt Test runs this before every data row, on the same test object, so whatever a row changed
    // has to be set back here or in cleanup().
    void init() {
        host_ = new TestHost;
        // The host knows nothing of the test's call, so the description is made here. call_ is
        // read when a call is placed, not now, when it is still empty.
        host_->describePlaced = [this](const OutgoingCallOptions &options) {
            return QStringLiteral(" takes over %1, muted %2")
                .arg(call_ && options.takesOverFrom == call_->id() ? QStringLiteral("the call")
                                                                   : QStringLiteral("nothing"))
                .arg(options.muted);
        };
        farCseq_ = 7;
        farInviteCseq_ = 7;
        branches_ = 0;
    }

    void cleanup() {
        // The calls go before the host: they refer to it, and their timers refer to the clock
        // inside it.
        replacing_.reset();
        call_.reset();
        delete host_;
        host_ = nullptr;
    }

    // The call's modifier rewrites its local answer, and a later re-offer, before they are sent.
    void localSdpPassesTheModifier() {
        farRequest("INVITE", {});
        // Set before answer(), which makes the first local description. The two different endings
        // also show that the modifier is told correctly whether it has an offer or an answer.
        call_->setLocalSdpModifier([](const QString &sdp, bool isOffer) {
            return sdp + (isOffer ? QStringLiteral("a=x-kind:offer\r\n") : QStringLiteral("a=x-kind:answer\r\n"));
        });
        QVERIFY(call_->answer(std::make_shared<LocalMediaStream>()));
        // A reference into the list of sent messages, which the next message sent may make
        // invalid; it is used only up to the ACK below.
        const SipMessage &ok = host_->wire.back();
        QVERIFY(ok.isResponse() && ok.statusCode() == 200);
        QVERIFY(QString::fromStdString(std::string(ok.body())).endsWith(QStringLiteral("a=x-kind:answer\r\n")));
        // Confirms the call, so that hold() can make its re-offer in a settled dialog.
        farRequest("ACK", {});
        QVERIFY(call_->hold());
        QVERIFY(QString::fromStdString(std::string(lastSent("INVITE").body()))
                    .endsWith(QStringLiteral("a=x-kind:offer\r\n")));
    }

    // A call that fails for want of a server says so as its own cause, from this side: no far end
    // answered "Request Timeout" or "Transport Unavailable".
    void callFailsForWantOfAServer_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("status");
        QTest::addColumn<CallFailureKind>("kind");
        // The INVITE goes out and stays unanswered until the transaction layer gives up. Here 408
        // comes from our side, which the failure kind and the originator have to show.
        QTest::newRow("nothing answers the INVITE") << "silent" << 408 << CallFailureKind::ServerSilent;
        QTest::newRow("the INVITE cannot be sent") << "down" << 503 << CallFailureKind::NoConnection;
        // Nothing answered and no transaction timed out, so the status is 0 and only the kind
        // names the cause.
        QTest::newRow("the connection goes while dialling") << "lost" << 0 << CallFailureKind::NoConnection;
    }

    void callFailsForWantOfAServer() {
        QFETCH(QString, how);
        // The transaction layer does not run on ManualTime, so the row really waits for Timer B.
        // With the usual T1 of 500 ms that would be 32 s, longer than QTRY_VERIFY waits by
        // default.
        host_->transactions().setTimerT1(std::chrono::milliseconds(2)); // Timer B after 128 ms
        // Set before dialling, so that the first INVITE already fails to go out.
        host_->wireDown = how == u"down";
        act(QStringLiteral("dial"));
        if (how == u"lost")
            act(QStringLiteral("lose"));
        // Runs the event loop until the failure arrives, since both the timeout and the answer to
        // an unsent request come from there. The list is tested first because last() needs an
        // entry.
        QTRY_VERIFY(!host_->events.isEmpty() && host_->events.last().state == CallState::Failed);
        const CallStateEvent failed = host_->events.last();
        QCOMPARE(failed.originator, Originator::System);
        QTEST(failed.statusCode, "status");
        QTEST(failed.failureKind, "kind");
    }

    void exchange_data() {
        QTest::addColumn<QStringList>("script");

        // RFC 3261 lets a CANCEL go only once a provisional response has come. The user sees the
        // call end at once; the CANCEL follows with the 100.
        QTest::newRow("cancel before any 1xx waits for one")
            << dialled() + QStringList{"do hangup",     "FAILED 487",    "<- 100 INVITE", "-> CANCEL 1",
                                       "<- 200 CANCEL", "<- 487 INVITE", "-> ACK 1 far"};
        // The 183 that comes after the CANCEL must not cause another one.
        QTest::newRow("cancel after a 1xx, once per INVITE")
            << dialled() + QStringList{"<- 180 INVITE", "PROGRESS 180",  "do hangup",     "-> CANCEL 1", "FAILED 487",
                                       "<- 183 INVITE", "<- 200 CANCEL", "<- 487 INVITE", "-> ACK 1 far"};
        // The far end answered before our CANCEL reached it. Its 2xx has set up a dialog, which
        // takes an ACK and then a BYE with the next CSeq, 2, to end.
        QTest::newRow("2xx after our cancel: ACK then BYE")
            << dialled() + QStringList{"<- 180 INVITE", "PROGRESS 180",  "do hangup",    "-> CANCEL 1", "FAILED 487",
                                       "<- 200 CANCEL", "<- 200 INVITE", "-> ACK 1 far", "-> BYE 2 far"};
        // Each To-tag is a dialog of its own, so the BYE to "fork2" has CSeq 2 without using up a
        // number in the dialog with "far". The repeated 2xx of the first fork gets an ACK only.
        QTest::newRow("second fork's 2xx: ACK and BYE to that fork")
            << established() + QStringList{"<- 200 INVITE fork2", "-> ACK 1 fork2", "-> BYE 2 fork2",
                                           // The first fork's 2xx again: our ACK was lost.
                                           "<- 200 INVITE", "-> ACK 1 far"};
        // The ACK has to repeat the number of the re-INVITE, 2, and not that of the INVITE that
        // began the call.
        QTest::newRow("2xx to our re-INVITE again: ACK with its CSeq")
            << established() + QStringList{"do hold",       "MEDIA silent",  "-> INVITE 2 far",
                                           "<- 200 INVITE", "-> ACK 2 far",  "MEDIA answer",
                                           "HOLD",          "<- 200 INVITE", "-> ACK 2 far"};
        QTest::newRow("2xx to our re-INVITE again, as the callee: ACK with its CSeq")
            << answered() + QStringList{"<- ACK",        "CONFIRMED",       "do hold",
                                        "MEDIA silent",  "-> INVITE 1 far", "<- 200 INVITE",
                                        "-> ACK 1 far",  "MEDIA answer",    "HOLD",
                                        "<- 200 INVITE", "-> ACK 1 far"};
        QTest::newRow("their re-INVITE while ours is pending: 491")
            << established() + QStringList{"do hold", "MEDIA silent", "-> INVITE 2 far", "<- INVITE", "-> 491 INVITE"};
        // The delay is picked from a range, so the row tests its two ends: nothing after 2099 ms,
        // and the retry gone by 2099 + 1901 = 4000 ms.
        QTest::newRow("491 to our re-INVITE: offer withdrawn, retry after 2.1 to 4 s as the Call-ID's owner")
            << established() + QStringList{"do hold",       "MEDIA silent", "-> INVITE 2 far",
                                           "<- 491 INVITE", "-> ACK 2 far", "MEDIA withdraw",
                                           "wait 2099",     "wait 1901",    "-> INVITE 3 far",
                                           "<- 200 INVITE", "-> ACK 3 far", "MEDIA answer",
                                           "HOLD"};
        // The side that does not own the Call-ID picks from 0 to 2 s, so there is no lower end to
        // test.
        QTest::newRow("491 to our re-INVITE: offer withdrawn, retry within 2 s as the callee")
            << answered() + QStringList{"<- ACK",          "CONFIRMED",      "do hold",      "MEDIA silent",
                                        "-> INVITE 1 far", "<- 491 INVITE",  "-> ACK 1 far", "MEDIA withdraw",
                                        "wait 2000",       "-> INVITE 2 far"};
        // The second hold comes 1 s after the 491, before the earliest retry at 2.1 s. The 7 s
        // that follow go past the latest one at 4 s, and a retry still pending would show as
        // another INVITE.
        QTest::newRow("491 to our hold, then another hold before the retry: the retry is dropped")
            << established() + QStringList{"do hold",         "MEDIA silent",   "-> INVITE 2 far", "<- 491 INVITE",
                                           "-> ACK 2 far",    "MEDIA withdraw", "wait 1000",       "do hold",
                                           "-> INVITE 3 far", "wait 7000",      "<- 200 INVITE",   "-> ACK 3 far",
                                           "MEDIA answer",    "HOLD",           "check Held: yes"};
        // A transfer asks to hold a call held already: a resume still waiting to be sent again is dropped.
        QTest::newRow("491 to our resume, then a hold asked of the held call: the retry is dropped")
            << established() + QStringList{"do hold",        "MEDIA silent", "-> INVITE 2 far",
                                           "<- 200 INVITE",  "-> ACK 2 far", "MEDIA answer",
                                           "HOLD",           "do unhold",    "-> INVITE 3 far",
                                           "<- 491 INVITE",  "-> ACK 3 far", "MEDIA withdraw",
                                           "wait 1000",      "do holdAgain", "wait 7000",
                                           "check Held: yes"};
        // While the connection to the server is being restored, a hold or resume cannot reach the
        // far end: refused at once as a transport failure, the call as it was; the BYE of a hang-up
        // waits for the connection.
        QTest::newRow("resume while the connection is down: refused at once, still held, taken once it is back")
            << established() + QStringList{"do hold",
                                           "MEDIA silent",
                                           "-> INVITE 2 far",
                                           "<- 200 INVITE",
                                           "-> ACK 2 far",
                                           "MEDIA answer",
                                           "HOLD",
                                           "do down",
                                           "do unhold",
                                           "MEDIA withdraw",
                                           "UNHOLD_FAILED 503",
                                           "check Held: yes",
                                           "wait 64000",
                                           "do up",
                                           "do unhold",
                                           "-> INVITE 4 far",
                                           "<- 200 INVITE",
                                           "-> ACK 4 far",
                                           "MEDIA answer",
                                           "MEDIA sending",
                                           "UNHOLD",
                                           "check Held: no"};
        // The INVITE that could not be sent still took CSeq 2, so the BYE has 3. Sending is
        // stopped before the offer is made and has to be started again once it is refused.
        QTest::newRow("hold while the connection is down: refused at once, the line as it was")
            << established() + QStringList{"do down",        "do hold",
                                           "MEDIA silent",   "MEDIA withdraw",
                                           "MEDIA sending",  "HOLD_FAILED 503",
                                           "check Held: no", "wait 64000",
                                           "do hangup",      "-> BYE 3 far (waits)",
                                           "ENDED"};
        // Here the re-INVITE was already out: failAll() gives it its failure, and the hold ends as
        // it does when sending is refused at once.
        QTest::newRow("connection cut under our hold: refused, the call stays")
            << established() +
                   QStringList{
                       "do hold",       "MEDIA silent",    "-> INVITE 2 far", "do cut",    "MEDIA withdraw",
                       "MEDIA sending", "HOLD_FAILED 503", "wait 64000",      "do hangup", "-> BYE 3 far (waits)",
                       "ENDED"};
        // A refused hold or resume: the offer is withdrawn and the call says so, keeping its state.
        QTest::newRow("hold refused: HOLD_FAILED with the status, not held")
            << established() + QStringList{"do hold",       "MEDIA silent",    "-> INVITE 2 far",
                                           "<- 488 INVITE", "-> ACK 2 far",    "MEDIA withdraw",
                                           "MEDIA sending", "HOLD_FAILED 488", "check Held: no"};
        // No "MEDIA sending" after the withdrawal, unlike with a refused hold: the call was silent
        // before the attempt and stays so.
        QTest::newRow("resume refused: UNHOLD_FAILED with the status, still held")
            << established() +
                   QStringList{
                       "do hold",      "MEDIA silent",   "-> INVITE 2 far",   "<- 200 INVITE",   "-> ACK 2 far",
                       "MEDIA answer", "HOLD",           "do unhold",         "-> INVITE 3 far", "<- 500 INVITE",
                       "-> ACK 3 far", "MEDIA withdraw", "UNHOLD_FAILED 500", "check Held: yes"};
        QTest::newRow("resume taken: the call sends again with the far end's 2xx")
            << established() +
                   QStringList{"do hold",      "MEDIA silent", "-> INVITE 2 far", "<- 200 INVITE",   "-> ACK 2 far",
                               "MEDIA answer", "HOLD",         "do unhold",       "-> INVITE 3 far", "<- 200 INVITE",
                               "-> ACK 3 far", "MEDIA answer", "MEDIA sending",   "UNHOLD",          "check Held: no"};
        // The gap doubles from 500 to 1000 ms. After the ACK a long wait shows that the repeats
        // have stopped.
        QTest::newRow("2xx sent again until the ACK")
            << answered() + QStringList{"wait 500", "-> 200 INVITE", "wait 1000", "-> 200 INVITE",
                                        "<- ACK",   "CONFIRMED",     "wait 64000"};
        const auto noAckAfter = [](const QStringList &start) {
            QStringList noAck = start + QStringList{"wait 500",      "-> 200 INVITE", "wait 1000",
                                                    "-> 200 INVITE", "wait 2000",     "-> 200 INVITE"};
            // 500 + 1000 + 2000 make 3500 ms, and seven more gaps of 4000 bring it to 31500.
            for (int i = 0; i < 7; ++i) // capped at T2, up to 31.5 s
                noAck << "wait 4000"
                      << "-> 200 INVITE";
            // 31500 + 499 + 1 = 32000 ms, which is 64 times 500. The limit falls before the next
            // repeat, due at 35500, so the BYE comes without another 2xx.
            return noAck << "wait 499"
                         << "wait 1"
                         << "-> BYE 1 far"
                         << "ENDED 408";
        };
        QTest::newRow("no ACK for our 2xx: BYE after 64*T1") << noAckAfter(answered());

        // Our connection drops: a call being set up fails, an answered one carries on.
        QTest::newRow("connection lost while ringing out: the call fails")
            << dialled() + QStringList{"<- 180 INVITE", "PROGRESS 180", "do lose", "FAILED"};
        QTest::newRow("connection lost while ringing in: the call fails")
            << ringing() + QStringList{"do lose", "FAILED"};
        QTest::newRow("connection lost before our 2xx's ACK: the 2xx goes on until the ACK")
            << answered() + QStringList{"do lose",       "wait 500", "-> 200 INVITE", "wait 1000",
                                        "-> 200 INVITE", "<- ACK",   "CONFIRMED"};
        // Losing the connection neither stops nor restarts the schedule: the same times apply as
        // without it.
        QTest::newRow("connection lost before our 2xx's ACK, none comes: BYE after 64*T1")
            << noAckAfter(answered() << "do lose");
        QTest::newRow("connection lost on a confirmed call: the call goes on")
            << established() + QStringList{"do lose", "do hangup", "-> BYE 2 far", "ENDED"};
        // The BYE and the INVITE are separate transactions and each needs its own final answer.
        // The failure carries no status here, while the one after a CANCEL carries 487.
        QTest::newRow("BYE while ringing: the INVITE gets its 487")
            << ringing() + QStringList{"<- BYE", "-> 200 BYE", "-> 487 INVITE", "FAILED"};
        QTest::newRow("CANCEL while ringing: the INVITE gets its 487")
            << ringing() + QStringList{"<- CANCEL", "-> 200 CANCEL", "-> 487 INVITE", "FAILED 487"};
        // The CANCEL is answered, but the INVITE already has its final response and there is
        // nothing left to cancel.
        QTest::newRow("CANCEL crossing our 2xx: the call goes on")
            << answered() + QStringList{"<- CANCEL", "-> 200 CANCEL", "<- ACK", "CONFIRMED"};

        // A 2xx that no call wants any more (RFC 3261 13.2.2.4).
        QTest::newRow("2xx after the call is gone: ACK then BYE")
            << established() + QStringList{"do hangup", "-> BYE 2 far",  "ENDED",        "<- 200 BYE",
                                           "do drop",   "<- 200 INVITE", "-> ACK 1 far", "-> BYE 2 far"};
        // The "refs" lines count the holders of the call besides the test: one up to the limit of
        // 31999 + 1 = 32000 ms, none after it, so the call is not kept alive by an INVITE that is
        // never answered.
        QTest::newRow("no final answer after our CANCEL: the INVITE is given up after 64*T1")
            << dialled() + QStringList{"<- 180 INVITE", "PROGRESS 180", "do hangup", "-> CANCEL 1", "FAILED 487",
                                       "<- 200 CANCEL", "wait 31999",   "refs 1",    "wait 1",      "refs 0"};

        // Requests refused before any call sees them.
        QTest::newRow("INVITE without Contact: 400")
            << QStringList{"<- INVITE -Contact", "-> 400 INVITE (Missing Contact)"};
        QTest::newRow("INVITE without From tag: 400")
            << QStringList{"<- INVITE From:<sip:1002@example.com>", "-> 400 INVITE (Missing From tag)"};
        // Only what we lack is listed: "replaces" is supported and must not appear in Unsupported.
        QTest::newRow("Require we lack: 420 with Unsupported")
            << QStringList{"<- INVITE Require:100rel,replaces", "-> 420 INVITE", "check Unsupported: 100rel"};
        QTest::newRow("Require in the call: 420")
            << answered() +
                   QStringList{"<- ACK", "CONFIRMED", "<- INFO Require:foo", "-> 420 INFO", "check Unsupported: foo"};

        // OPTIONS and UPDATE within the call.
        QTest::newRow("OPTIONS: 200 with what we accept")
            << established() + QStringList{"<- OPTIONS", "-> 200 OPTIONS", "check Accept: application/sdp"};
        QTest::newRow("UPDATE without SDP: a refresh, 200")
            << answered() +
                   QStringList{"<- ACK", "CONFIRMED", "<- UPDATE", "-> 200 UPDATE", "check Content-Type: (none)"};
        // The far end's sendonly offer puts the call on hold from its side, hence "HOLD" without
        // any action of ours.
        QTest::newRow("UPDATE with SDP: answered as a re-offer")
            << answered() + QStringList{"<- ACK",        "CONFIRMED", "<- UPDATE sdp:sendonly",
                                        "-> 200 UPDATE", "HOLD",      "check Content-Type: application/sdp"};
        QTest::newRow("UPDATE with SDP while our re-INVITE is pending: 491")
            << established() +
                   QStringList{"do hold", "MEDIA silent", "-> INVITE 2 far", "<- UPDATE sdp", "-> 491 UPDATE"};

        // Early media: the answer in a 1xx plays before the 2xx, which confirms or replaces it.
        QTest::newRow("183 with SDP: early media, the 2xx with the same session confirms it")
            << dialled() + QStringList{"<- 183 INVITE sdp", "PROGRESS 183", "MEDIA answer", "<- 200 INVITE",
                                       "-> ACK 1 far",      "STREAM",       "ACCEPTED 200", "CONFIRMED"};
        // The 183 repeats the session of the 180 and causes no media step; only the 2xx with
        // version 3 does.
        QTest::newRow("180 with SDP, then a 2xx with another session: replaced")
            << dialled() + QStringList{"<- 180 INVITE sdp", "PROGRESS 180",  "MEDIA answer",
                                       "<- 183 INVITE sdp", "PROGRESS 183",  "<- 200 INVITE sdp:v3",
                                       "-> ACK 1 far",      "MEDIA replace", "STREAM",
                                       "ACCEPTED 200",      "CONFIRMED"};
        QTest::newRow("2xx without SDP after early media: the early answer stands")
            << dialled() + QStringList{"<- 183 INVITE sdp", "PROGRESS 183", "MEDIA answer", "<- 200 INVITE nosdp",
                                       "-> ACK 1 far",      "STREAM",       "ACCEPTED 200", "CONFIRMED"};

        // Late offer: our offer in the 2xx, the far end's answer in the ACK.
        const QStringList lateOffer{"<- INVITE nosdp", "-> 100 INVITE", "CALL_INITIATION",
                                    "-> 180 INVITE",   "PROGRESS 180",  "do answer",
                                    "-> 200 INVITE",   "ACCEPTED 200",  "check Content-Type: application/sdp"};
        QTest::newRow("INVITE without SDP: the answer comes in the ACK")
            << lateOffer + QStringList{"<- ACK sdp", "MEDIA answer", "STREAM", "CONFIRMED"};
        // Without an answer the call has no media to go on with, so it ends with a BYE although
        // the far end has accepted it.
        QTest::newRow("INVITE without SDP and an ACK without answer: BYE")
            << lateOffer + QStringList{"<- ACK", "-> BYE 1 far", "FAILED 488"};
        // The last re-INVITE, with an offer, shows that the exchange before it is complete: an
        // offer of ours still open would stand in its way.
        QTest::newRow("re-INVITE without SDP: our offer in the 2xx, its answer in the ACK")
            << answered() + QStringList{"<- ACK",
                                        "CONFIRMED",
                                        "<- INVITE nosdp",
                                        "-> 200 INVITE",
                                        "check Content-Type: application/sdp",
                                        "<- ACK sdp",
                                        "MEDIA answer",
                                        "<- INVITE",
                                        "-> 200 INVITE"};
        QTest::newRow("re-INVITE without SDP and an ACK without answer: our offer withdrawn, the call stays")
            << answered() + QStringList{"<- ACK", "CONFIRMED",      "<- INVITE nosdp", "-> 200 INVITE",
                                        "<- ACK", "MEDIA withdraw", "<- INVITE",       "-> 200 INVITE"};

        // Session timers (RFC 4028) when the far end asks for them.
        QTest::newRow("caller refreshes: its refreshes keep the call, none ends it before the interval")
            << QStringList{"<- INVITE Session-Expires:120 Supported:timer",
                           "-> 100 INVITE",
                           "CALL_INITIATION",
                           "-> 180 INVITE",
                           "PROGRESS 180",
                           "do answer",
                           "STREAM",
                           "-> 200 INVITE",
                           "ACCEPTED 200",
                           "check Session-Expires: 120;refresher=uac",
                           "check Require: timer",
                           "<- ACK",
                           "CONFIRMED",
                           "wait 87999",
                           "<- UPDATE Session-Expires:120;refresher=uac",
                           "-> 200 UPDATE",
                           "check Session-Expires: 120;refresher=uac",
                           "wait 87999",
                           "wait 1",
                           "-> BYE 1 far",
                           "ENDED 408"};
        // Half of 120 s is 60 s, tested as 59999 + 1 ms. In the INVITE we were the server, so
        // "uas" named us; in our own UPDATE we are the client, so the same role reads "uac". The
        // 422 raises the interval to 300 and the UPDATE goes again at once.
        QTest::newRow("we refresh at half the interval, by UPDATE where it is allowed")
            << QStringList{"<- INVITE Session-Expires:120;refresher=uas Allow:INVITE,ACK,BYE,UPDATE",
                           "-> 100 INVITE",
                           "CALL_INITIATION",
                           "-> 180 INVITE",
                           "PROGRESS 180",
                           "do answer",
                           "STREAM",
                           "-> 200 INVITE",
                           "ACCEPTED 200",
                           "check Session-Expires: 120;refresher=uas",
                           "<- ACK",
                           "CONFIRMED",
                           "wait 59999",
                           "wait 1",
                           "-> UPDATE 1 far",
                           "check Session-Expires: 120;refresher=uac",
                           "<- 200 UPDATE Session-Expires:120;refresher=uac",
                           "wait 60000",
                           "-> UPDATE 2 far",
                           "<- 422 UPDATE Min-SE:300",
                           "-> UPDATE 3 far",
                           "check Session-Expires: 300;refresher=uac",
                           "<- 481 UPDATE",
                           "-> BYE 4 far",
                           "ENDED 481"};
        // Half of 90 s is 45 s. Nothing in the 2xx allowed UPDATE, so the refresh is a re-INVITE
        // with a full offer and answer each time.
        QTest::newRow("we refresh by re-INVITE where UPDATE is not allowed")
            << dialled() + QStringList{"<- 200 INVITE Session-Expires:90;refresher=uac",
                                       "-> ACK 1 far",
                                       "MEDIA answer",
                                       "STREAM",
                                       "ACCEPTED 200",
                                       "CONFIRMED",
                                       "wait 45000",
                                       "-> INVITE 2 far",
                                       "check Session-Expires: 90;refresher=uac",
                                       "<- 200 INVITE Session-Expires:90;refresher=uac",
                                       "-> ACK 2 far",
                                       "MEDIA answer",
                                       "wait 45000",
                                       "-> INVITE 3 far"};
        // The refresh falls due at 40 + 5 = 45 s and cannot be sent, though it takes CSeq 2. The
        // connection is back at 78 s, still within the 90, and the probe then goes as the late
        // refresh, not as OPTIONS.
        QTest::newRow("refresh due while the connection is down: nothing ends, it goes once registered again")
            << dialled() + QStringList{"<- 200 INVITE Session-Expires:90;refresher=uac",
                                       "-> ACK 1 far",
                                       "MEDIA answer",
                                       "STREAM",
                                       "ACCEPTED 200",
                                       "CONFIRMED",
                                       "wait 40000",
                                       "do down",
                                       "wait 5000",
                                       "MEDIA withdraw",
                                       "wait 33000",
                                       "do up",
                                       "do probe",
                                       "-> INVITE 3 far",
                                       "check Session-Expires: 90;refresher=uac",
                                       "<- 200 INVITE Session-Expires:90;refresher=uac",
                                       "-> ACK 3 far",
                                       "MEDIA answer",
                                       "wait 45000",
                                       "-> INVITE 4 far"};
        // The far end has to refresh here and does not. We end the call 32 s before the interval
        // is over, 1800 - 32 = 1768 s; the 120 s row above does so at 88 s.
        QTest::newRow("422 to our INVITE: sent again with the larger Min-SE")
            << dialled() + QStringList{"<- 422 INVITE Min-SE:1800",
                                       "-> ACK 1 far",
                                       "-> INVITE 2",
                                       "check Session-Expires: 1800",
                                       "check Min-SE: 1800",
                                       "<- 200 INVITE Session-Expires:1800;refresher=uas",
                                       "-> ACK 2 far",
                                       "MEDIA answer",
                                       "STREAM",
                                       "ACCEPTED 200",
                                       "CONFIRMED",
                                       "wait 1768000",
                                       "-> BYE 3 far",
                                       "ENDED 408"};
        // The connection was down: is the far end still in the call, or was its BYE lost?
        QTest::newRow("probe answered: the call stays")
            << established() +
                   QStringList{"do probe", "-> OPTIONS 2 far", "<- 200 OPTIONS", "do hangup", "-> BYE 3 far", "ENDED"};
        // A 481 says that the far end has no such dialog any more, so there is nobody to send a
        // BYE to.
        QTest::newRow("probe refused with 481: the call ends without a BYE")
            << established() + QStringList{"do probe", "-> OPTIONS 2 far", "<- 481 OPTIONS", "ENDED 481"};
        QTest::newRow("probe by UPDATE where allowed, 408: BYE and the call ends")
            << dialled() + QStringList{"<- 200 INVITE Allow:INVITE,ACK,BYE,UPDATE",
                                       "-> ACK 1 far",
                                       "MEDIA answer",
                                       "STREAM",
                                       "ACCEPTED 200",
                                       "CONFIRMED",
                                       "do probe",
                                       "-> UPDATE 2 far",
                                       "check Content-Type: (none)",
                                       "<- 408 UPDATE",
                                       "-> BYE 3 far",
                                       "ENDED 408"};
        QTest::newRow("probe while the call is still being set up: nothing sent")
            << dialled() + QStringList{"do probe", "<- 180 INVITE", "PROGRESS 180"};
        // Transfers: the target in Refer-To, an attended one with the consultation dialog escaped
        // after "?Replaces=", and who asks for it in Referred-By.
        QTest::newRow("blind REFER") << established() + QStringList{"do refer", "-> REFER 2 far",
                                                                    "check Refer-To: <sip:1003@example.com>",
                                                                    "check Referred-By: <sip:1001@example.com>"};
        // The semicolons and equals signs of the Replaces value are escaped as %3B and %3D, since
        // in a URI they would be read as part of the URI itself.
        QTest::newRow("attended REFER with Replaces")
            << established() +
                   QStringList{"do attendedRefer", "-> REFER 2 far",
                               "check Refer-To: <sip:1003@example.com?Replaces=k3j9%3Bto-tag%3Dt1%3Bfrom-tag%3Df1>",
                               "check Referred-By: <sip:1001@example.com>"};
        // Taking a call's place: an INVITE with Replaces is answered at once with the replaced
        // call's stream and mute, and the replaced call ends only once listeners saw the new one
        // accepted; a REFER's new call carries the call's place and mute on.
        QTest::newRow("INVITE with Replaces takes the place, then the old call ends")
            << answered() + QStringList{"<- ACK",
                                        "CONFIRMED",
                                        "do mute",
                                        "MUTED",
                                        "do replace",
                                        "-> 100 INVITE",
                                        "CALL_INITIATION",
                                        "STREAM",
                                        "-> 200 INVITE",
                                        "ACCEPTED 200",
                                        "-> BYE 1 far",
                                        "ENDED",
                                        "replacing takes over the call, muted 1"};
        // The first NOTIFY goes out before the new call is placed and the second after it, each
        // with a CSeq of its own.
        QTest::newRow("REFER: the new call carries the place and the mute on")
            << established() +
                   QStringList{
                       "do mute", "MUTED",           "<- REFER Refer-To:<sip:1003@example.com>", "-> 202 REFER",
                       "REFER",   "-> NOTIFY 2 far", "PLACE takes over the call, muted 1",       "-> NOTIFY 3 far"};
        // Digits: one INFO at a time, the next once the one before has its final answer, so they
        // arrive in the order given. A digit waits a second at most from when it was given, for a
        // dropped connection or for the answer to the digit before it; one that fails takes those
        // behind it with it, so the far end never gets a sequence with a hole.
        QTest::newRow("digits one at a time, each once the one before was taken")
            << established() + QStringList{"do dtmf1#",     "-> INFO 2 far",
                                           "<- 200 INFO",   "DTMF 1 sent",
                                           "-> INFO 3 far", "<- 200 INFO",
                                           "DTMF # sent",   "check Content-Type: application/dtmf-relay"};
        // Digits 2 and 3 were not sent, as digit 4 gets CSeq 3, right behind the INFO for digit 1.
        // A failure clears the queue but does not stop later digits.
        QTest::newRow("a refused digit fails those behind it")
            << established() + QStringList{"do dtmf123",
                                           "-> INFO 2 far",
                                           "<- 415 INFO",
                                           "DTMF 1 not sent (refused): 415 Unsupported Media Type",
                                           "DTMF 2 not sent (refused): 415 Unsupported Media Type",
                                           "DTMF 3 not sent (refused): 415 Unsupported Media Type",
                                           "do dtmf4",
                                           "-> INFO 3 far",
                                           "<- 200 INFO",
                                           "DTMF 4 sent"};
        // Once they have failed, digits 4 and 5 stay away even when the connection returns: the
        // first INFO after that is for 6.
        QTest::newRow("connection down: digits wait a second for it, then fail, and never go")
            << established() +
                   QStringList{"do down",
                               "do dtmf45",
                               "wait 999",
                               "wait 1",
                               "DTMF 4 not sent (no connection): No connection to the SIP server within 1000 ms",
                               "DTMF 5 not sent (no connection): No connection to the SIP server within 1000 ms",
                               "do back",
                               "do dtmf6",
                               "-> INFO 2 far",
                               "<- 200 INFO",
                               "DTMF 6 sent"};
        QTest::newRow("connection back within the second: the digits go, in order")
            << established() + QStringList{"do down",       "do dtmf78",   "wait 500",    "do back",
                                           "-> INFO 2 far", "<- 200 INFO", "DTMF 7 sent", "-> INFO 3 far",
                                           "<- 200 INFO",   "DTMF 8 sent"};
        // The limit of a second applies to waiting digits, not to the one that is out: digit 1
        // still counts as sent when its answer comes after 5 s.
        QTest::newRow("slow answer to a digit: those behind it fail after their second, none goes late")
            << established() + QStringList{"do dtmf123",
                                           "-> INFO 2 far",
                                           "wait 999",
                                           "wait 1",
                                           "DTMF 2 not sent (slow answer): No final answer to the digit before "
                                           "it within 1000 ms",
                                           "DTMF 3 not sent (slow answer): No final answer to the digit before "
                                           "it within 1000 ms",
                                           "wait 4000",
                                           "<- 200 INFO",
                                           "DTMF 1 sent",
                                           "wait 64000",
                                           "do dtmf4",
                                           "-> INFO 3 far",
                                           "<- 200 INFO",
                                           "DTMF 4 sent"};
        // Digit 2 is given at 600 ms and may wait until 1600; the answer to 1 at 1599 lets it go.
        // Digit 3 is given at 1599 and fails at 2599, while 2 is still out and takes its answer
        // later.
        QTest::newRow("slow answers: each digit behind one gets its own second from when it was given")
            << established() + QStringList{"do dtmf1",
                                           "-> INFO 2 far",
                                           "wait 600",
                                           "do dtmf2",
                                           "wait 999",
                                           "<- 200 INFO",
                                           "DTMF 1 sent",
                                           "-> INFO 3 far",
                                           "do dtmf3",
                                           "wait 999",
                                           "wait 1",
                                           "DTMF 3 not sent (slow answer): No final answer to the digit before "
                                           "it within 1000 ms",
                                           "<- 200 INFO",
                                           "DTMF 2 sent",
                                           "wait 64000"};
        // Digit 6 has already failed when the refusal of 5 arrives, and must not be reported a
        // second time.
        QTest::newRow("slow answer refused: the digit out and those behind it fail, each once")
            << established() + QStringList{"do dtmf56",
                                           "-> INFO 2 far",
                                           "wait 1000",
                                           "DTMF 6 not sent (slow answer): No final answer to the digit before "
                                           "it within 1000 ms",
                                           "<- 500 INFO",
                                           "DTMF 5 not sent (refused): 500 Server Internal Error",
                                           "wait 64000"};
        // Digit 3 goes out at 500 + 499 = 999 ms, 1 ms before its own limit.
        QTest::newRow("answers within the second: every digit goes, in order")
            << established() + QStringList{"do dtmf123",  "-> INFO 2 far", "wait 500",    "<- 200 INFO",
                                           "DTMF 1 sent", "-> INFO 3 far", "wait 499",    "<- 200 INFO",
                                           "DTMF 2 sent", "-> INFO 4 far", "<- 200 INFO", "DTMF 3 sent",
                                           "wait 64000"};
        // Digit 2 fails at 500 + 300 + 199 + 1 = 1000 ms after it was given; the drop does not
        // start a new second. By then it waits for the connection and no longer for an answer, and
        // the reason says so.
        QTest::newRow("connection drops behind a digit out: the one waiting fails a second after it was given")
            << established() + QStringList{"do dtmf12",
                                           "-> INFO 2 far",
                                           "wait 500",
                                           "do down",
                                           "wait 300",
                                           "<- 200 INFO",
                                           "DTMF 1 sent",
                                           "wait 199",
                                           "wait 1",
                                           "DTMF 2 not sent (no connection): No connection to the SIP server within "
                                           "1000 ms",
                                           "do back",
                                           "wait 64000"};
        // The INFO for 3 was out before the BYE, so its outcome still depends on its answer; 4 has
        // no chance left and fails with the call.
        QTest::newRow("call ended with a digit out: it keeps its answer, those behind it fail at once")
            << established() +
                   QStringList{"do dtmf34",    "-> INFO 2 far", "do hangup",
                               "-> BYE 3 far", "ENDED",         "DTMF 4 not sent (call ended): The call ended",
                               "<- 200 INFO",  "DTMF 3 sent",   "wait 64000"};
        QTest::newRow("connection cut under a digit: it and those behind it fail")
            << established() + QStringList{"do dtmf9*", "-> INFO 2 far", "do cut",
                                           "DTMF 9 not sent (no connection): 503 Connection closed",
                                           "DTMF * not sent (no connection): 503 Connection closed"};
        // No INFO was ever made, so the BYE has CSeq 2. The last wait goes past the digits'
        // second, to show that each outcome is reported once.
        QTest::newRow("call ended while digits wait: they never go")
            << established() + QStringList{"do down",
                                           "do dtmf12",
                                           "do hangup",
                                           "-> BYE 2 far (waits)",
                                           "ENDED",
                                           "DTMF 1 not sent (call ended): The call ended",
                                           "DTMF 2 not sent (call ended): The call ended",
                                           "wait 2000"};
        QTest::newRow("Session-Expires below our minimum: 422 with Min-SE")
            << QStringList{"<- INVITE Session-Expires:60", "-> 422 INVITE", "check Min-SE: 90"};
    }

    void exchange() {
        QFETCH(QStringList, script);
        run(script);
        // The whole log has to be equal, so a message or state too many fails a row just as one
        // that does not come.
        QCOMPARE(host_->log, script);
    }
};

} // namespace kivora::sip::testing

// Gives the test a QCoreApplication without a GUI, whose event loop run() and QTRY_VERIFY depend
// on.
QTEST_GUILESS_MAIN(kivora::sip::testing::CallSessionTest)
#include "tst_call_session.moc"

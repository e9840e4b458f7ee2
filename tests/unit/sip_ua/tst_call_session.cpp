#include "fake_media.h"
#include "libs/sip/message/message_factory.h"
#include "libs/sip/transaction/transaction_layer.h"
#include "libs/sip/ua/call_session.h"
#include "parse_message.h"

#include <QTest>

#include <chrono>
#include <memory>
#include <vector>

using namespace kivora::sip;
using namespace kivora::sip::testing;
using namespace std::chrono_literals;

namespace {

// Timers that fire only when the test moves time on.
class ManualTime {
public:
    std::unique_ptr<CallTimer> create(std::function<void()> onTimeout) {
        auto entry = std::make_shared<Entry>();
        entry->onTimeout = std::move(onTimeout);
        entries_.push_back(entry);
        return std::make_unique<Timer>(*this, entry);
    }

    // Fires every timer that falls due on the way, in time order.
    void advance(std::chrono::milliseconds duration) {
        const auto target = now_ + duration;
        for (;;) {
            std::erase_if(entries_, [](const auto &entry) { return entry.use_count() == 1; });
            std::shared_ptr<Entry> next;
            for (const auto &entry : entries_) {
                if (entry->due && *entry->due <= target && (!next || *entry->due < *next->due))
                    next = entry;
            }
            if (!next)
                break;
            now_ = *next->due;
            next->due.reset();
            // A copy: the timer may be destroyed by its own timeout.
            const auto onTimeout = next->onTimeout;
            onTimeout();
        }
        now_ = target;
    }

private:
    struct Entry {
        std::function<void()> onTimeout;
        std::optional<std::chrono::milliseconds> due;
    };
    class Timer : public CallTimer {
    public:
        Timer(ManualTime &time, std::shared_ptr<Entry> entry) : time_(time), entry_(std::move(entry)) {}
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
    TestHost()
        : layer_(
              [this](const std::string &bytes) {
                  wire.push_back(parseMessage(bytes));
                  log << describe(wire.back());
                  return true;
              },
              "abc.invalid") {
        layer_.setViaTransport("WS");
        account_ = *Uri::parse("sip:1001@example.com");
    }

    // "-> 180 INVITE" for a response, "-> BYE 2 far" for a request: method, CSeq and To-tag.
    static QString describe(const SipMessage &message) {
        const auto cseq = message.cseq();
        const QString method = QString::fromStdString(cseq->method);
        if (message.isResponse())
            return QStringLiteral("-> %1 %2").arg(message.statusCode()).arg(method);
        const auto to = message.to();
        const QString toTag = to && to->tag() ? QString::fromStdString(std::string(*to->tag())) : QString();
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
    void addCommonHeaders(SipMessage &) const override {}
    std::optional<Uri> normalizeTarget(const QString &target) const override {
        return Uri::parse(target.toStdString());
    }
    void send(SipMessage request, ResponseHandler onResponse, std::function<bool()>) override {
        const auto sent = std::make_shared<SipMessage>(std::move(request));
        layer_.sendRequest(*sent, [sent, onResponse](const SipMessage &response) { onResponse(response, *sent); });
    }
    void respond(const SipMessage &request, int statusCode, const std::string &toTag,
                 std::function<void(SipMessage &)> fill) override {
        SipMessage response = makeResponse(request, statusCode, toTag);
        if (fill)
            fill(response);
        layer_.respond(request, response);
    }
    std::shared_ptr<CallSession> placeCall(const Uri &, std::shared_ptr<LocalMediaStream>,
                                           const OutgoingCallOptions &) override {
        return nullptr;
    }
    void notifyListeners(const std::function<void(UserAgentListener &)> &event) override { event(*this); }
    void callEnded(CallSession *) override {}
    std::unique_ptr<CallTimer> createTimer(std::function<void()> onTimeout) override {
        return time.create(std::move(onTimeout));
    }

    void callStateChanged(const CallPtr &, const CallStateEvent &event) override {
        log << (callStateName(event.state) +
                (event.statusCode ? QStringLiteral(" %1").arg(event.statusCode) : QString()));
    }

    ManualTime time;
    QStringList log;
    std::vector<SipMessage> wire;

private:
    UaSettings settings_;
    FakeMediaEngine media_;
    TransactionLayer layer_;
    Uri account_;
};

} // namespace

// CallSession over a recorded wire and manual time: each row is one exchange, its inputs (our
// user's actions "do ...", the far end's messages "<- ...", time "wait <ms>") interleaved with
// what the call must send ("-> ...") and report (state names) in answer.
class CallSessionTest : public QObject {
    Q_OBJECT
private:
    TestHost *host_ = nullptr;
    std::shared_ptr<CallSession> call_;
    std::uint32_t farCseq_ = 7;
    int branches_ = 0;

    const SipMessage &lastSent(const std::string &method) const {
        for (auto it = host_->wire.rbegin(); it != host_->wire.rend(); ++it) {
            if (it->isRequest() && it->method() == method)
                return *it;
        }
        qFatal("nothing sent with method %s", method.c_str());
    }

    static void addOffer(SipMessage &message) {
        message.setHeader(HeaderId::Contact, "<sip:1002@10.0.0.2;transport=ws>");
        message.setBody(staticSdp(MediaDirection::SendRecv).toStdString(), "application/sdp");
    }

    // The far end answers our latest request of `method`.
    void farResponse(int status, const std::string &method, const std::string &toTag) {
        SipMessage response = makeResponse(lastSent(method), status, toTag);
        if (status >= 200 && status < 300 && method == "INVITE")
            addOffer(response);
        else if (status > 100 && status < 300)
            response.setHeader(HeaderId::Contact, "<sip:1002@10.0.0.2;transport=ws>");
        const SipMessage received = parseMessage(response.toString());
        if (!host_->transactions().handleResponse(received))
            call_->handleStrayResponse(received);
    }

    void farRequest(const std::string &method) {
        const bool first = method == "INVITE" && !call_; // else a re-INVITE
        SipMessage request = SipMessage::makeRequest(method, *Uri::parse("sip:1001@abc.invalid;transport=ws"));
        request.addHeader(HeaderId::Via,
                          "SIP/2.0/WSS proxy.example.com;branch=z9hG4bKfar" + std::to_string(++branches_));
        request.addHeader(HeaderId::From, "<sip:1002@example.com>;tag=far");
        request.addHeader(HeaderId::To, first ? std::string("<sip:1001@example.com>")
                                              : "<sip:1001@example.com>;tag=" + call_->localTag().toStdString());
        request.addHeader(HeaderId::CallId, first ? std::string("call-in") : call_->callId().toStdString());
        const std::uint32_t cseq = method == "ACK" || first ? 7 : ++farCseq_;
        request.addHeader(HeaderId::CSeq, std::to_string(cseq) + ' ' + method);
        if (method == "INVITE")
            addOffer(request);
        const SipMessage received = parseMessage(request.toString());
        if (!host_->transactions().receiveRequest(received))
            return;
        if (first) {
            call_ = std::make_shared<CallSession>(*host_, CallDirection::Incoming);
            call_->startIncoming(received);
        } else {
            call_->handleRequest(received);
        }
    }

    void act(const QString &action) {
        if (action == QLatin1String("dial")) {
            call_ = std::make_shared<CallSession>(*host_, CallDirection::Outgoing);
            call_->startOutgoing(*Uri::parse("sip:1002@example.com"), std::make_shared<LocalMediaStream>(), {});
        } else if (action == QLatin1String("answer")) {
            QVERIFY(call_->answer(std::make_shared<LocalMediaStream>()));
        } else if (action == QLatin1String("hangup")) {
            QVERIFY(call_->hangup());
        } else if (action == QLatin1String("hold")) {
            QVERIFY(call_->hold());
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
        }
    }

    // Runs the inputs of `script`; the log then holds them with everything the call did in answer.
    void run(const QStringList &script) {
        for (const QString &line : script) {
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.first() == QLatin1String("do")) {
                host_->log << line;
                act(words.at(1));
            } else if (words.first() == QLatin1String("wait")) {
                host_->log << line;
                host_->time.advance(std::chrono::milliseconds(words.at(1).toInt()));
            } else if (words.first() == QLatin1String("<-")) {
                host_->log << line;
                bool isStatus = false;
                const int status = words.at(1).toInt(&isStatus);
                if (isStatus)
                    farResponse(status, words.at(2).toStdString(),
                                words.size() > 3 ? words.at(3).toStdString() : std::string("far"));
                else
                    farRequest(words.at(1).toStdString());
            }
        }
    }

    static QStringList dialled() { return {"do dial", "CALL_INITIATION", "CONNECTING", "-> INVITE 1"}; }

    static QStringList established() {
        return dialled() + QStringList{"<- 180 INVITE", "PROGRESS 180", "<- 200 INVITE", "-> ACK 1 far",
                                       "STREAM",        "ACCEPTED 200", "CONFIRMED"};
    }

    static QStringList ringing() {
        return {"<- INVITE", "-> 100 INVITE", "CALL_INITIATION", "-> 180 INVITE", "PROGRESS 180"};
    }

    static QStringList answered() {
        return ringing() + QStringList{"do answer", "STREAM", "-> 200 INVITE", "ACCEPTED 200"};
    }

private Q_SLOTS:
    void init() {
        host_ = new TestHost;
        farCseq_ = 7;
        branches_ = 0;
    }

    void cleanup() {
        call_.reset();
        delete host_;
        host_ = nullptr;
    }

    void exchange_data() {
        QTest::addColumn<QStringList>("script");

        QTest::newRow("cancel before any 1xx waits for one")
            << dialled() + QStringList{"do hangup",     "FAILED 487",    "<- 100 INVITE", "-> CANCEL 1",
                                       "<- 200 CANCEL", "<- 487 INVITE", "-> ACK 1 far"};
        QTest::newRow("cancel after a 1xx, once per INVITE")
            << dialled() + QStringList{"<- 180 INVITE", "PROGRESS 180",  "do hangup",     "-> CANCEL 1", "FAILED 487",
                                       "<- 183 INVITE", "<- 200 CANCEL", "<- 487 INVITE", "-> ACK 1 far"};
        QTest::newRow("2xx after our cancel: ACK then BYE")
            << dialled() + QStringList{"<- 180 INVITE", "PROGRESS 180",  "do hangup",    "-> CANCEL 1", "FAILED 487",
                                       "<- 200 CANCEL", "<- 200 INVITE", "-> ACK 1 far", "-> BYE 2 far"};
        QTest::newRow("second fork's 2xx: ACK and BYE to that fork")
            << established() + QStringList{"<- 200 INVITE fork2", "-> ACK 1 fork2", "-> BYE 2 fork2",
                                           // The first fork's 2xx again: our ACK was lost.
                                           "<- 200 INVITE", "-> ACK 1 far"};
        QTest::newRow("2xx to our re-INVITE again: ACK with its CSeq")
            << established() + QStringList{"do hold", "-> INVITE 2 far", "<- 200 INVITE", "-> ACK 2 far",
                                           "HOLD",    "<- 200 INVITE",   "-> ACK 2 far"};
        QTest::newRow("their re-INVITE while ours is pending: 491")
            << established() + QStringList{"do hold", "-> INVITE 2 far", "<- INVITE", "-> 491 INVITE"};
        QTest::newRow("491 to our re-INVITE: retry after 2.1 to 4 s as the Call-ID's owner")
            << established() + QStringList{"do hold",   "-> INVITE 2 far", "<- 491 INVITE", "-> ACK 2 far", "wait 2099",
                                           "wait 1901", "-> INVITE 3 far", "<- 200 INVITE", "-> ACK 3 far", "HOLD"};
        QTest::newRow("491 to our re-INVITE: retry within 2 s as the callee")
            << answered() + QStringList{"<- ACK",        "CONFIRMED",    "do hold",   "-> INVITE 1 far",
                                        "<- 491 INVITE", "-> ACK 1 far", "wait 2000", "-> INVITE 2 far"};
        QTest::newRow("2xx sent again until the ACK")
            << answered() + QStringList{"wait 500", "-> 200 INVITE", "wait 1000", "-> 200 INVITE",
                                        "<- ACK",   "CONFIRMED",     "wait 64000"};
        QStringList noAck = answered() + QStringList{"wait 500",      "-> 200 INVITE", "wait 1000",
                                                     "-> 200 INVITE", "wait 2000",     "-> 200 INVITE"};
        for (int i = 0; i < 7; ++i) // capped at T2, up to 31.5 s
            noAck << "wait 4000"
                  << "-> 200 INVITE";
        noAck << "wait 499"
              << "wait 1"
              << "-> BYE 1 far"
              << "ENDED 408";
        QTest::newRow("no ACK for our 2xx: BYE after 64*T1") << noAck;
        QTest::newRow("BYE while ringing: the INVITE gets its 487")
            << ringing() + QStringList{"<- BYE", "-> 200 BYE", "-> 487 INVITE", "FAILED"};
    }

    void exchange() {
        QFETCH(QStringList, script);
        run(script);
        QCOMPARE(host_->log, script);
    }
};

QTEST_GUILESS_MAIN(CallSessionTest)
#include "tst_call_session.moc"

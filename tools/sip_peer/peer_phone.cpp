/*
 * Turns a SIP user agent into a phone that acts by itself. Commands go to the agent, and its
 * events come back through callStateChanged(), which decides which call is the current one and
 * whether to answer, refuse or ignore a new one. The methods and that handler share call_ and
 * consultation_, and two flags that mark an expected outgoing call as the next current one. Each
 * media session is wrapped, so that later offers within a call can be refused or delayed by the
 * phone's settings.
 */
#include "peer_phone.h"

#include "libs/sip/ua/call.h"

#include <QCoroSignal>
#include <QTimer>

#include <cstdio>

namespace kivora::sip::peer {

namespace {

// A call's media whose answers to offers after the first (the call's own) fail while `refuse` says so
// (the user agent then answers the offer 488), or come only after `delay`.
class GatedSession : public MediaSession {
public:
    // Both settings come as functions and are asked at each offer, so changing them on the phone
    // affects calls already running.
    GatedSession(std::unique_ptr<MediaSession> inner, std::function<bool()> refuse,
                 std::function<std::chrono::milliseconds()> delay)
        : inner_(std::move(inner)), refuse_(std::move(refuse)), delay_(std::move(delay)) {}
    // Tells a delayed answer still waiting in answerLater() that this session is gone.
    ~GatedSession() override { *alive_ = false; }

    QCoro::Task<Result<QString>> createOffer(MediaDirection direction) override {
        // On an outgoing call our own offer is the first one, so every offer from the far end
        // after it counts as a later one.
        established_ = true;
        return inner_->createOffer(direction);
    }
    QCoro::Task<Result<QString>> createAnswer(QString remoteOffer, MediaDirection direction) override {
        // exchange() returns the old value and sets the flag in one step: on an incoming call the
        // first offer passes here, and the second is subject to refusal and delay.
        if (!std::exchange(established_, true))
            return inner_->createAnswer(std::move(remoteOffer), direction);
        // Asked before the delay, so a refusal goes out at once. Asking also counts the refusal,
        // so it must happen just once per offer.
        if (refuse_())
            return refused();
        if (const std::chrono::milliseconds delay = delay_(); delay.count() > 0)
            return answerLater(std::move(remoteOffer), direction, delay);
        return inner_->createAnswer(std::move(remoteOffer), direction);
    }
    QCoro::Task<Result<>> applyAnswer(QString remoteAnswer) override { return inner_->applyAnswer(remoteAnswer); }
    QCoro::Task<Result<>> replaceAnswer(QString remoteAnswer) override { return inner_->replaceAnswer(remoteAnswer); }
    QCoro::Task<Result<>> rollbackLocalOffer() override { return inner_->rollbackLocalOffer(); }
    void setMicrophoneMuted(bool muted) override { inner_->setMicrophoneMuted(muted); }
    void setHeld(bool held) override { inner_->setHeld(held); }
    void close() override { inner_->close(); }

private:
    static QCoro::Task<Result<QString>> refused() { co_return Failure(QStringLiteral("new offers are refused")); }

    QCoro::Task<Result<QString>> answerLater(QString remoteOffer, MediaDirection direction,
                                             std::chrono::milliseconds delay) {
        // A copy in the coroutine's own frame: after the wait the session may be destroyed, and
        // its members can't be read to find out.
        const std::shared_ptr<bool> alive = alive_;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delay);
        co_await qCoro(&timer, &QTimer::timeout);
        // The call may have ended meanwhile, and its media with it.
        if (!*alive)
            co_return Failure(QStringLiteral("the call ended"));
        co_return co_await inner_->createAnswer(std::move(remoteOffer), direction);
    }

    std::unique_ptr<MediaSession> inner_;
    std::function<bool()> refuse_;
    std::function<std::chrono::milliseconds()> delay_;
    bool established_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace

std::unique_ptr<MediaSession> PeerPhone::ReofferGate::createSession(std::shared_ptr<LocalMediaStream> localStream,
                                                                    const QList<IceServer> &iceServers) {
    // The functions below hold this bare pointer, so the phone must outlive the sessions made
    // here.
    PeerPhone *phone = &phone_;
    return std::make_unique<GatedSession>(
        media_.createSession(std::move(localStream), iceServers),
        [phone] {
            if (!phone->refuseReoffers)
                return false;
            ++phone->refusedReoffers_;
            return true;
        },
        [phone] { return phone->reofferDelay; });
}

// agent_ takes a reference to media_, so media_ has to stay declared before it; members are built
// in declaration order. The clock starts here, so digit times count from the phone's construction.
PeerPhone::PeerPhone(PeerAccount account, MediaEngine &media, std::shared_ptr<LocalMediaStream> stream, QObject *parent)
    : QObject(parent), account_(std::move(account)), media_(*this, media), agent_(media_), stream_(std::move(stream)) {
    agent_.addListener(this);
    clock_.start();
}

PeerPhone::~PeerPhone() {
    // Removed first, so that events raised while stopping don't reach a phone that is being
    // destroyed.
    agent_.removeListener(this);
    agent_.stop();
}

void PeerPhone::start() {
    UaSettings settings;
    settings.uri = QStringLiteral("sip:%1@%2").arg(account_.user, account_.domain);
    settings.password = account_.password;
    settings.webSocketUrl = account_.webSocketUrl;
    settings.extraCaFile = account_.extraCaFile;
    settings.userAgent = QStringLiteral("kivora-sip-peer");
    settings.registerOnStart = true;
    // Copied once, while callStateChanged() reads the phone's own flag on each REFER. A change
    // after start() would make the two disagree.
    settings.acceptIncomingRefer = acceptRefer;
    agent_.start(settings);
}

CallPtr PeerPhone::call(const QString &target) {
    // An ended call stays in call_ and doesn't block a new one.
    if (call_ && !call_->isEnded())
        return nullptr;
    // Its first events may come before call() returns.
    placing_ = true;
    // While placing_ is set, callStateChanged() makes the new outgoing call the current one at its
    // first event. The assignment below covers the case where no event has come yet.
    const CallPtr placed = agent_.call(target, stream_);
    placing_ = false;
    if (placed)
        call_ = placed;
    return placed;
}

// These four return false when there has been no call yet; otherwise the call itself decides
// whether the step is possible.
bool PeerPhone::answer() { return call_ && call_->answer(stream_); }
bool PeerPhone::hold() { return call_ && call_->hold(); }
bool PeerPhone::unhold() { return call_ && call_->unhold(); }
bool PeerPhone::hangup(int statusCode) { return call_ && call_->hangup(statusCode); }

CallPtr PeerPhone::consult(const QString &target) {
    if (!call_ || !call_->isEstablished() || (consultation_ && !consultation_->isEnded()))
        return nullptr;
    // placing_ stays off here, so the second line isn't taken for the current call.
    consultation_ = agent_.call(target, stream_);
    return consultation_;
}

bool PeerPhone::transfer() {
    if (!call_ || call_->isEnded() || !consultation_ || !consultation_->isEstablished())
        return false;
    // True means that the REFER was started, not that the far end has completed the transfer.
    return call_->attendedRefer(*consultation_) != nullptr;
}

void PeerPhone::callStateChanged(const CallPtr &call, const CallStateEvent &event) {
    // Counted before any of the returns below, so calls refused as busy are included.
    if (call->direction() == CallDirection::Incoming && event.state == CallState::CallInitiation)
        ++incomingCalls_;
    if (event.state == CallState::Refer)
        referSenders_ << call->remoteIdentity();
    // Arms the takeover: the next new outgoing call is taken to be the one that follows this
    // REFER.
    if (call == call_ && event.state == CallState::Refer) {
        lastReferTo_ = event.cause;
        followingRefer_ = acceptRefer;
    }
    // Cleared on first use, so one REFER moves the phone to one call. Digits start afresh, because
    // they belong to the current call.
    if (call != call_ && (placing_ || followingRefer_) && call->direction() == CallDirection::Outgoing) {
        followingRefer_ = false;
        call_ = call;
        clearDigits();
    }
    // The consultation of an attended transfer is a line of its own beside the current call.
    if (call == consultation_) {
        std::fprintf(stderr, "[peer %s] consultation %s\n", qPrintable(account_.user),
                     qPrintable(callStateName(event.state)));
        // Leaving here keeps lastState_ and stateChanged() for the current call alone.
        return;
    }
    // An INVITE with Replaces for the current call: the user agent answers it itself.
    const bool takesOver = call != call_ && call_ && call->takesOverFrom() == call_->id();
    // Must come before the busy check below, which would refuse the replacing call with 486 while
    // the old one is still up.
    if (takesOver) {
        call_ = call;
        clearDigits();
    }
    if (call != call_) {
        // Late events of replaced or refused calls end here, so the end of an old call doesn't
        // overwrite the state of the new one.
        if (call->direction() != CallDirection::Incoming || event.state != CallState::CallInitiation)
            return;
        if (call_ && !call_->isEnded()) {
            call->hangup(486);
            return;
        }
        call_ = call;
        clearDigits();
    }
    lastState_ = event.state;
    std::fprintf(stderr, "[peer %s] %s %s\n", qPrintable(account_.user),
                 qPrintable(callDirectionName(call->direction())), qPrintable(callStateName(event.state)));
    Q_EMIT stateChanged(event.state);
    // Only a fresh incoming call gets an automatic reaction. One that replaces another is left
    // out, since the user agent has already taken care of answering it.
    if (call->direction() != CallDirection::Incoming || event.state != CallState::CallInitiation ||
        !call->takesOverFrom().isEmpty())
        return;
    if (refuseWith != 0) {
        call->hangup(refuseWith);
        return;
    }
    if (!autoAnswer)
        return;
    // A weak pointer, so that the waiting timer doesn't keep a finished call alive.
    const std::weak_ptr<Call> ringing = call;
    QTimer::singleShot(answerDelay, this, [this, ringing] {
        const CallPtr still = ringing.lock();
        // The caller may give up during the delay, for example after 400 of 1000 ms, or another
        // call may have become current.
        if (still && still == call_ && !still->isEnded())
            still->answer(stream_);
    });
}

void PeerPhone::registrationStateChanged(const RegistrationStateEvent &event) {
    std::fprintf(stderr, "[peer %s] %s\n", qPrintable(account_.user), qPrintable(registrationStateName(event.state)));
}

void PeerPhone::onNewInfo(const CallPtr &call, const InfoEvent &event) {
    if (call != call_ || event.dtmfDigit.isNull())
        return;
    // Digit and time are appended together, so the same index fits both lists, and the signal
    // comes last so that its receivers see the new digit.
    digits_.append(event.dtmfDigit);
    digitTimes_.append(clock_.elapsed());
    Q_EMIT digitReceived(event.dtmfDigit);
}

} // namespace kivora::sip::peer

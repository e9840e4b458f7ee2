/*
 * Runs blind and attended transfers of a SIP call. A blind one sends a REFER and awaits its
 * verdict. An attended one holds the original call, opens a microphone stream and places a
 * consultation call; later it either joins the two with an attended REFER or cancels and resumes
 * the original. Call events come in through callStateChanged and work on the same session_ as the
 * coroutines. As that session can end during a co_await, start, complete and cancel remember its
 * number from sessionRun_ and ask isRunning before they change it after a wait.
 */
#include "Features/dial_features/dial_panel/logic/transfer_manager.h"

#include "Features/dial_features/dial_panel/logic/call_failure.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/utils/clock.h"
#include "core/utils/print_line.h"

#include "libs/sip/ua/refer_request.h"
#include "libs/sip/ua/user_agent.h"

#include <QCoroSignal>

namespace sip = kivora::sip;
namespace media = kivora::media;

namespace {

// A verdict awaited once: the first of its outcomes, or the time-out, settles it. A failure's kind
// is the CallProblem the agent is told; its text, with any SIP status, is for the log.
class VerdictWatch : public QObject {
    Q_OBJECT
public:
    bool isSettled() const { return settled_; }
    const std::optional<kivora::Failure> &failure() const { return failure_; }

Q_SIGNALS:
    void settled();

protected:
    // With no outcome by the time-out the watch settles as noAnswer, so whoever awaits it is not
    // left waiting for good; silence is the text for the log.
    VerdictWatch(std::chrono::milliseconds timeout, const QString &silence) {
        timers::singleShot(this, timeout,
                           [this, silence] { settle(kivora::Failure(silence, int(CallProblem::noAnswer))); });
    }
    // An empty failure means success. Both fields are set before the signal, because the coroutine
    // it wakes reads them.
    void settle(std::optional<kivora::Failure> failure) {
        if (settled_)
            return;
        settled_ = true;
        failure_ = std::move(failure);
        Q_EMIT settled();
    }

private:
    bool settled_ = false;
    std::optional<kivora::Failure> failure_;
};

// The REFER's 2xx, its refusal or failure.
class ReferVerdictWatch : public VerdictWatch {
public:
    ReferVerdictWatch(const std::shared_ptr<sip::ReferRequest> &request, std::chrono::milliseconds timeout)
        : VerdictWatch(timeout, QStringLiteral("no answer to the transfer request")) {
        // With the watch as context, Qt drops these connections when it is destroyed, so an answer
        // that comes after the time-out reaches nobody.
        connect(request.get(), &sip::ReferRequest::accepted, this, [this](int) { settle({}); });
        connect(request.get(), &sip::ReferRequest::failed, this, [this](int status, const QString &detail) {
            const CallProblem problem = callProblemOfStatus(status);
            settle(kivora::Failure(sipStatusLine(status, detail),
                                   int(problem == CallProblem::none ? CallProblem::refused : problem)));
        });
        // The request may have its answer before the watch exists, and its signal is then past.
        // The stored outcome is read instead; it carries no status, so a failure counts as
        // refused.
        if (request->outcome() == sip::ReferRequest::Outcome::Accepted)
            settle({});
        else if (request->outcome() == sip::ReferRequest::Outcome::Failed)
            settle(kivora::Failure(QStringLiteral("transfer refused"), int(CallProblem::refused)));
    }
};

// The original call held, its hold refused or the call ended.
class HoldVerdictWatch : public VerdictWatch {
public:
    // Depends on originalHoldSettled, which the manager emits from the call events, so it must be
    // listening to the user agent before this watch is awaited.
    HoldVerdictWatch(TransferManager &manager, std::chrono::milliseconds timeout)
        : VerdictWatch(timeout, QStringLiteral("no answer to the hold request")) {
        connect(&manager, &TransferManager::originalHoldSettled, this,
                [this](bool held, const QString &reason, int problem) {
                    settle(held ? std::nullopt : std::optional<kivora::Failure>(kivora::Failure(reason, problem)));
                });
    }
};

} // namespace

// Makes one awaitable result of the request's signals. The pointer is taken by value and so lives
// in the coroutine, which keeps the request alive until the verdict even if the caller lets go of
// it. A null request fails at once as notNow.
QCoro::Task<kivora::Result<>> awaitReferVerdict(std::shared_ptr<sip::ReferRequest> request,
                                                std::chrono::milliseconds timeout) {
    if (!request)
        co_return kivora::Failure(QStringLiteral("the call cannot be transferred now"), int(CallProblem::notNow));
    ReferVerdictWatch watch(request, timeout);
    // A verdict reached in the constructor has emitted settled already, and settle emits it just
    // once: awaiting it now would never end.
    if (!watch.isSettled())
        co_await qCoro(&watch, &VerdictWatch::settled);
    if (watch.failure())
        co_return *watch.failure();
    co_return kivora::Result<>();
}

QString attendedTransferStateName(AttendedTransferState state) {
    switch (state) {
    case AttendedTransferState::idle:
        return QStringLiteral("idle");
    case AttendedTransferState::holdingOriginal:
        return QStringLiteral("holdingOriginal");
    case AttendedTransferState::dialingConsultation:
        return QStringLiteral("dialingConsultation");
    case AttendedTransferState::consultationRinging:
        return QStringLiteral("consultationRinging");
    case AttendedTransferState::consultationConnected:
        return QStringLiteral("consultationConnected");
    case AttendedTransferState::completing:
        return QStringLiteral("completing");
    case AttendedTransferState::cancelling:
        return QStringLiteral("cancelling");
    case AttendedTransferState::completed:
        return QStringLiteral("completed");
    case AttendedTransferState::failed:
        return QStringLiteral("failed");
    }
    // For a value not listed above; the log line then shows no name.
    return {};
}

// Made on first use and never deleted, so its destructor does not run at process exit among other
// statics.
TransferManager &TransferManager::instance() {
    static auto *manager = new TransferManager;
    return *manager;
}

// Sets the default hooks for microphone, dialling and listening. The user agent is looked up at
// each use instead of being stored, so the hooks keep no pointer to an agent that has been
// replaced.
TransferManager::TransferManager() {
    openStream_ = [] { return MediaEngineProvider::engine().getUserMedia(); };
    placeCall_ = [](const QString &target, const media::MediaStreamPtr &stream) -> sip::CallPtr {
        sip::UserAgent *agent = SipServiceFactory::currentUserAgent();
        return agent ? agent->call(target, WebRtcLocalStream::wrap(stream)) : nullptr;
    };
    listenerHook_ = [](sip::UserAgentListener *listener, bool attach) {
        sip::UserAgent *agent = SipServiceFactory::currentUserAgent();
        if (!agent)
            return;
        if (attach)
            agent->addListener(listener);
        else
            agent->removeListener(listener);
    };
}

// Cuts the from-tag off the end of the call's id: id "abc123xyz" with tag "xyz" gives "abc123". If
// either is empty, or the id does not end with the tag, the id comes back whole.
QString TransferManager::rawCallId(const sip::Call &call) {
    const QString id = call.id();
    const QString tag = call.fromTag();
    if (id.isEmpty() || tag.isEmpty() || !id.endsWith(tag))
        return id;
    return id.left(id.size() - tag.size());
}

// Needs no session and leaves session_ alone. A null call, a blank target and a refer that gives
// no request all leave request null, which awaitReferVerdict reports as notNow.
QCoro::Task<kivora::Result<>> TransferManager::blindTransfer(sip::CallPtr call, QString target) {
    printLine(QStringLiteral("TransferManager: Initiating blind transfer to ") + target);
    std::shared_ptr<sip::ReferRequest> request;
    if (call && !target.trimmed().isEmpty())
        request = call->refer(target.trimmed());
    // The user agent ends the call itself once the far end reports success.
    kivora::Result<> verdict = co_await awaitReferVerdict(request, referVerdictTimeout);
    if (!verdict)
        printLine(QStringLiteral("TransferManager: Blind transfer failed: ") + verdict.error());
    co_return verdict;
}

// Stores the state and emits changed at once, but sends stateStream through the event loop. The
// queued call carries the state by value, so a subscriber hears holdingOriginal and then
// dialingConsultation even when the session has moved on. Without a session the state is announced
// but stored nowhere.
void TransferManager::notifyState(AttendedTransferState state) {
    if (session_)
        session_->state = state;
    printLine(QStringLiteral("TransferManager: state ") + attendedTransferStateName(state));
    if (!disposed_) {
        QPointer<TransferManager> self(this);
        // Subscribers hear of a state after the step that produced it.
        QMetaObject::invokeMethod(
            this,
            [self, state] {
                if (self && !self->disposed_)
                    Q_EMIT self->stateStream(state);
            },
            Qt::QueuedConnection);
    }
    Q_EMIT changed();
}

// Repeated calls with the same value do nothing, which keeps attach and detach paired; cleanup can
// therefore detach without knowing whether a start got as far as listening.
void TransferManager::listen(bool attach) {
    if (attach == isListening_)
        return;
    isListening_ = attach;
    if (listenerHook_)
        listenerHook_(this, attach);
}

// An error result, an empty stream and a std::exception all come back as a null stream, with the
// reason in the log. The caller needs to test only for null.
QCoro::Task<media::MediaStreamPtr> TransferManager::openConsultationStream() {
    try {
        const kivora::Result<media::MediaStreamPtr> opened = co_await openStream_();
        if (opened && *opened)
            co_return *opened;
        printLine(QStringLiteral("TransferManager: Error getting media stream: ") +
                  (opened ? QStringLiteral("no stream") : opened.error()));
    } catch (const std::exception &e) {
        printLine(QStringLiteral("TransferManager: Error getting media stream: ") + QString::fromUtf8(e.what()));
    }
    co_return media::MediaStreamPtr();
}

// Succeeds when the consultation call is placed, not when it is answered: ringing, answer and end
// arrive later through callStateChanged. One session at a time, so a second start is turned away.
// A refused hold only cleans up, while a later failure goes through cancelAttendedTransfer,
// because the original is on hold by then and has to be resumed.
QCoro::Task<kivora::Result<>> TransferManager::startAttendedTransfer(sip::CallPtr original, QString target) {
    if (session_) {
        printLine(QStringLiteral("TransferManager: Already in attended transfer"));
        co_return kivora::Failure(QStringLiteral("an attended transfer is already running"));
    }
    if (!original || target.trimmed().isEmpty())
        co_return kivora::Failure(QStringLiteral("no call or no target"));
    // A consultation handed over earlier and never taken belongs to nobody now.
    handover_.reset();
    // A coroutine left over from an earlier session holds a smaller number and so can tell that
    // this one is not its own.
    const quint64 run = ++sessionRun_;
    QString failure;
    try {
        session_ = AttendedTransferSession{};
        session_->originalCall = original;
        session_->target = target.trimmed();
        originalTakeover_.reset();
        notifyState(AttendedTransferState::holdingOriginal);
        // The hold's answer comes as an event of the original call.
        listen(true);
        const kivora::Result<> held = co_await holdOriginal(original);
        // The session may have been cleared during the wait, and reading session_ without this
        // check could then reach into an empty optional.
        if (!isRunning(run))
            co_return kivora::Failure(QStringLiteral("the transfer was cancelled"));
        if (!held) {
            // Nothing was changed and nothing may be dialled: the caller would hear the consultation.
            printLine(QStringLiteral("TransferManager: the original call was not held: ") + held.error());
            notifyState(AttendedTransferState::failed);
            cleanup();
            co_return held;
        }
        notifyState(AttendedTransferState::dialingConsultation);
        const media::MediaStreamPtr stream = co_await openConsultationStream();
        if (!isRunning(run)) {
            // The stream is not in the session yet, so no cleanup could have released it; without
            // this the microphone would stay open.
            if (stream)
                stream->dispose();
            co_return kivora::Failure(QStringLiteral("the transfer was cancelled"));
        }
        if (!stream)
            throw std::runtime_error(microphoneFailure.toStdString());
        session_->consultationStream = stream;
        printLine(QStringLiteral("TransferManager: Dialing consultation call to ") + session_->target);
        // Events of the new call may arrive before placeCall_ returns its pointer. While this flag
        // is set, isConsultationCall knows the call by its outgoing direction.
        placingConsultation_ = true;
        const sip::CallPtr placed = placeCall_ ? placeCall_(session_->target, stream) : nullptr;
        placingConsultation_ = false;
        if (!placed)
            throw std::runtime_error("the consultation call could not be placed");
        // An event handled during placeCall_ may have ended the session, and there is then nothing
        // to store the call in.
        if (isRunning(run))
            session_->consultationCall = placed;
        co_return kivora::Result<>();
    } catch (const std::exception &e) {
        placingConsultation_ = false;
        // C++ allows no co_await in a catch handler, so the text is kept and the cancel runs
        // below.
        failure = QString::fromUtf8(e.what());
    }
    printLine(QStringLiteral("TransferManager: Start attended transfer failed: ") + failure);
    if (isRunning(run)) {
        notifyState(AttendedTransferState::failed);
        co_await cancelAttendedTransfer();
    }
    co_return kivora::Failure(failure);
}

// Succeeds once the original is on hold. A true from hold() means only that the request was taken;
// the far end's answer comes as an event, through originalHoldSettled.
QCoro::Task<kivora::Result<>> TransferManager::holdOriginal(sip::CallPtr original) {
    // Held already (by the agent): nothing to send, but asking drops a resume still waiting to be sent
    // again after a 491, which would let the customer hear the consultation.
    if (original->isOnHold()) {
        original->hold();
        co_return kivora::Result<>();
    }
    if (!original->hold())
        co_return kivora::Failure(QStringLiteral("the call cannot be held now"), int(CallProblem::notNow));
    // Set before the wait: if the transfer is cancelled meanwhile, resumeOriginal learns from it
    // that a hold may still land and has to be undone.
    session_->holdAccepted = true;
    // The hold may have taken effect within hold() itself; its event is then past and the watch
    // would wait for the time-out.
    if (original->isOnHold())
        co_return kivora::Result<>();
    HoldVerdictWatch watch(*this, holdVerdictTimeout);
    if (!watch.isSettled())
        co_await qCoro(&watch, &VerdictWatch::settled);
    if (watch.failure()) {
        // Refused or ended: no hold lands later, so nothing must wait to resume it.
        if (session_ && session_->originalCall == original)
            session_->holdAccepted = false;
        co_return *watch.failure();
    }
    co_return kivora::Result<>();
}

// A stored consultation call is compared by pointer, so a further outgoing call is not taken for
// it. Before one is stored, an outgoing call counts only while placeCall_ runs, and the original
// never does.
bool TransferManager::isConsultationCall(const sip::CallPtr &call) const {
    if (!session_ || !call || call == session_->originalCall)
        return false;
    if (session_->consultationCall)
        return call == session_->consultationCall;
    return placingConsultation_ && call->direction() == sip::CallDirection::Outgoing;
}

// Sends the user agent's events to the part they concern. originalTakeover_ comes first because it
// can put a successor in place of the original call. After that the original's events settle the
// hold or end the session, the consultation's events move the state, and events of other calls are
// only logged.
void TransferManager::callStateChanged(const sip::CallPtr &call, const sip::CallStateEvent &event) {
    if (!session_ || !call)
        return;
    using sip::CallState;
    if (!originalTakeover_.follow(session_->originalCall, call, event,
                                  [this](const sip::CallPtr &successor) { followOriginal(successor); }))
        return;
    const bool isOriginal = call == session_->originalCall;
    const bool isConsultation = isConsultationCall(call);
    printLine(QStringLiteral("TransferManager: ") +
              (isConsultation ? QStringLiteral("CONSULTATION")
                              : (isOriginal ? QStringLiteral("ORIGINAL") : QStringLiteral("UNKNOWN"))) +
              QStringLiteral(" call ") + sip::callStateName(event.state) + QStringLiteral(" ") + call->id());
    // Only a hold of local origin answers the one holdOriginal asked for; a hold by the far end
    // leaves it waiting.
    if (isOriginal) {
        // The exchange clears the flag, so the postponed hold is sent once and a later Confirmed
        // does not hold the call again.
        if (event.state == CallState::Confirmed && std::exchange(session_->holdOriginalOnConfirm, false))
            call->hold();
        else if (event.state == CallState::Hold && event.originator == sip::Originator::Local)
            Q_EMIT originalHoldSettled(true, QString());
        else if (event.state == CallState::HoldFailed)
            Q_EMIT originalHoldSettled(false, sipStatusLine(event.statusCode, event.cause),
                                       int(holdRefusalProblem(event)));
        else if (event.state == CallState::Ended || event.state == CallState::Failed)
            originalEnded(call);
        return;
    }
    if (!isConsultation)
        return;
    // During placeCall_ this stores the call for the first time, and its next events are then
    // matched by pointer.
    session_->consultationCall = call;
    switch (event.state) {
    case CallState::Connecting:
    case CallState::Progress:
        notifyState(AttendedTransferState::consultationRinging);
        break;
    case CallState::Accepted:
    case CallState::Confirmed:
        // Accepted and Confirmed both come through here; the first to arrive sets the time and the
        // second leaves it.
        if (session_->consultationConnectedAt.isNull())
            session_->consultationConnectedAt = Clock::instance().now();
        notifyState(AttendedTransferState::consultationConnected);
        break;
    case CallState::Ended:
    case CallState::Failed: {
        const AttendedTransferState current = session_->state;
        // In these states the consultation is expected to end. Taking that for a failure would
        // overwrite the state and resume the original while the transfer or the cancel is still at
        // work.
        if (current == AttendedTransferState::completing || current == AttendedTransferState::completed ||
            current == AttendedTransferState::cancelling)
            break;
        notifyState(AttendedTransferState::failed);
        resumeOriginal(session_->originalCall, QStringLiteral("TransferManager: Error resuming original call: "));
        if (cleanupTimer_)
            cleanupTimer_->stop();
        // The session stays in failed until this timer fires, and a new attended transfer is
        // turned away until then.
        cleanupTimer_ = timers::singleShot(this, failureCleanupDelay, [this] { cleanup(); });
        break;
    }
    default:
        break;
    }
}

// Tells whether the agent stays with the consultation when the original dialog goes. It needs a
// session. While the hold is awaited it also emits the hold's failure, which can carry the waiting
// start on to cleanup; callers therefore return on false without touching session_ again.
bool TransferManager::consultationOutlivesOriginal(const QString &holdFailure) {
    switch (session_->state) {
    case AttendedTransferState::holdingOriginal:
        // The start is waiting for the hold of a dialog that is gone: it stops there.
        Q_EMIT originalHoldSettled(false, holdFailure);
        return false;
    case AttendedTransferState::completing:
    case AttendedTransferState::completed:
    case AttendedTransferState::cancelling:
        // The transfer ends it, or the agent has left the consultation already.
        return false;
    // Dialling, ringing and connected come here, and so does failed: after a refused REFER the
    // consultation may still be up.
    default:
        return true;
    }
}

void TransferManager::followOriginal(const sip::CallPtr &successor) {
    // A start waiting for the hold stops; the new call then goes on as it came.
    if (!consultationOutlivesOriginal(QStringLiteral("the call moved to a new dialog")))
        return;
    printLine(QStringLiteral("TransferManager: the held call goes on in a new dialog"));
    session_->originalCall = successor;
    // The old dialog's hold says nothing about the new one, so the flag starts again from false
    // and rises only if the successor takes a hold.
    session_->holdAccepted = false;
    // Whoever is on the new dialog must not hear the consultation.
    if (successor->isEstablished())
        session_->holdAccepted = successor->hold();
    else
        session_->holdOriginalOnConfirm = true;
}

// Returns true once the far end has accepted the REFER and the linger is over. After a failure the
// session remains with its calls, so the agent can still talk to the target or cancel.
QCoro::Task<bool> TransferManager::completeAttendedTransfer() {
    if (!session_) {
        printLine(QStringLiteral("TransferManager: No attended transfer in progress"));
        co_return false;
    }
    if (!session_->consultationCall) {
        printLine(QStringLiteral("TransferManager: No consultation call to complete transfer"));
        co_return false;
    }
    const quint64 run = sessionRun_;
    // Local copies keep both calls alive through the wait, when the session may be cleared or its
    // original replaced.
    const sip::CallPtr original = session_->originalCall;
    const sip::CallPtr consultation = session_->consultationCall;
    notifyState(AttendedTransferState::completing);
    for (const auto &[label, call] :
         {std::pair{QStringLiteral("original"), original}, std::pair{QStringLiteral("consultation"), consultation}}) {
        printLine(QStringLiteral("TransferManager: %1 call id %2, Call-ID %3, remote %4, from-tag %5, to-tag %6, %7")
                      .arg(label, call->id(), rawCallId(*call), call->remoteIdentity(), call->fromTag(), call->toTag(),
                           sip::callStateName(call->state())));
    }
    QString failure;
    // An attended REFER names the consultation's dialog by Call-ID and both tags, so a dialog that
    // lacks one cannot be named.
    if (consultation->fromTag().isEmpty() || consultation->toTag().isEmpty()) {
        printLine(QStringLiteral("TransferManager: ERROR - Missing dialog tags on consultation call!"));
        failure = QStringLiteral("Missing dialog tags on consultation call");
    } else {
        // Held again in case the far end resumed it meanwhile; no effect when it still is.
        original->hold();
        const std::shared_ptr<sip::ReferRequest> request = original->attendedRefer(*consultation);
        if (!request) {
            failure = QStringLiteral("Failed to initiate attended REFER");
        } else {
            QPointer<TransferManager> self(this);
            const kivora::Result<> verdict = co_await awaitReferVerdict(request, referVerdictTimeout);
            // The manager may have been destroyed during the wait, and isRunning below is a call
            // on it.
            if (!self)
                co_return false;
            if (!verdict)
                failure = verdict.error();
        }
    }
    // The session ended during the wait, so its state is no longer this coroutine's to set; the
    // result is false even if the REFER was accepted.
    if (!isRunning(run))
        co_return false;
    if (!failure.isEmpty()) {
        // Both calls stay as they are: the agent cancels to return to the held caller.
        printLine(QStringLiteral("TransferManager: Complete transfer failed: ") + failure);
        notifyState(AttendedTransferState::failed);
        co_return false;
    }
    notifyState(AttendedTransferState::completed);
    co_await timers::delay(completedLinger);
    // Asked again after the linger: the session may be gone and another begun, which must not be
    // cleaned up from here.
    if (isRunning(run))
        cleanup();
    co_return true;
}

// Leaves the consultation and goes back to the original: hang up, release the microphone, pause,
// resume, pause, clean up. The state turns to cancelling before the hangup, so that
// callStateChanged takes the consultation's end as expected and does not start a resume of its
// own.
QCoro::Task<bool> TransferManager::cancelAttendedTransfer() {
    if (!session_) {
        printLine(QStringLiteral("TransferManager: No attended transfer to cancel"));
        co_return false;
    }
    const quint64 run = sessionRun_;
    const sip::CallPtr original = session_->originalCall;
    notifyState(AttendedTransferState::cancelling);
    if (session_->consultationCall && !session_->consultationCall->isEnded() &&
        !session_->consultationCall->hangup(603))
        printLine(QStringLiteral("TransferManager: Error hanging up consultation: the call refused it"));
    releaseConsultationStream();
    co_await timers::delay(cancelStepDelay);
    // Works on the local copy, since the session may be gone after the pause and the caller would
    // otherwise stay on hold.
    if (resumeOriginal(original, QStringLiteral("TransferManager: Error unholding original call: ")))
        printLine(QStringLiteral("TransferManager: Original call resumed"));
    co_await timers::delay(cancelStepDelay);
    if (isRunning(run))
        cleanup();
    // True says that the cancel ran, not that the original is back: its resume may still be
    // waiting in retryResume.
    co_return true;
}

void TransferManager::originalEnded(const sip::CallPtr &original) {
    if (!consultationOutlivesOriginal(QStringLiteral("the call ended")))
        return;
    // The caller hung up while the agent consults: nothing is left to transfer, and the agent stays
    // with the target. The consultation call and its stream go to whoever tracks the agent's call.
    printLine(QStringLiteral("TransferManager: the held call ended during the consultation"));
    // The stream is moved out of the session before cleanup, which would otherwise stop the
    // microphone of the call being handed over. A consultation that is missing or already ended
    // leaves no handover.
    if (session_->consultationCall && !session_->consultationCall->isEnded())
        handover_ = ConsultationHandover{original, session_->consultationCall,
                                         std::exchange(session_->consultationStream, nullptr),
                                         session_->consultationConnectedAt};
    notifyState(AttendedTransferState::failed);
    cleanup();
}

// Gives the consultation out once, and only for the original call it belonged to. The asker may
// hear of that call's end before this manager does; the end is then handled here first, so the
// answer does not depend on which listener is told first.
std::optional<ConsultationHandover> TransferManager::takeConsultationAfter(const sip::CallPtr &original) {
    if (session_ && original && session_->originalCall == original && original->isEnded())
        originalEnded(original);
    if (!handover_ || handover_->originalCall != original)
        return std::nullopt;
    return std::exchange(handover_, std::nullopt);
}

// True only when the call took the resume right away. False covers a missing or ended call, one
// with nothing to resume, and a resume that retryResume carries on with.
bool TransferManager::resumeOriginal(const sip::CallPtr &call, const QString &failurePrefix) {
    if (!call || call->isEnded())
        return false;
    if (call->unhold())
        return true;
    // The call refuses a resume while a re-INVITE is under way, our hold among them: it must not
    // stay held for that, so the resume waits for the call to take it.
    const bool holdUnderWay = session_ && session_->originalCall == call && session_->holdAccepted && !call->isOnHold();
    // Neither held nor about to be, as after a refused hold, where holdOriginal has cleared
    // holdAccepted.
    if (!holdUnderWay && !call->isOnHold())
        return false;
    printLine(failurePrefix + QStringLiteral("the call is busy; resuming it once it can"));
    retryResume(call, holdUnderWay);
    return false;
}

// The timer's own callback calls this, so the timer is deleted later and not while its signal is
// still being delivered.
void TransferManager::stopResumeRetry() {
    if (!resumeRetry_)
        return;
    resumeRetry_->stop();
    resumeRetry_->deleteLater();
    resumeRetry_ = nullptr;
}

// Replaces a retry already running. The call is held weakly, so waiting does not keep it alive,
// and holdUnderWay is passed as a value because the session may be cleaned up before the next
// tick.
void TransferManager::retryResume(std::weak_ptr<sip::Call> call, bool holdUnderWay) {
    stopResumeRetry();
    auto waited = std::make_shared<std::chrono::milliseconds>(0);
    resumeRetry_ = timers::periodic(this, resumeRetryInterval, [this, call, holdUnderWay, waited] {
        *waited += resumeRetryInterval;
        const sip::CallPtr held = call.lock();
        // The limit is tested before the attempt: with an interval of 1 s and a limit of 10 s,
        // ticks one to nine could resume the call and the tenth would only stop.
        bool done = !held || held->isEnded() || *waited >= resumeRetryLimit;
        if (!done && held->isOnHold()) {
            // A refusal leaves done false, and the next tick tries again.
            done = held->unhold();
            if (done)
                printLine(QStringLiteral("TransferManager: Original call resumed"));
        } else if (!done) {
            // Not held: either our hold has yet to land, or a resume already has.
            done = !holdUnderWay;
        }
        if (done)
            stopResumeRetry();
    });
}

void TransferManager::releaseConsultationStream() {
    if (!session_ || !session_->consultationStream)
        return;
    // Emptied first, so the release in cleanup after the one in cancelAttendedTransfer finds
    // nothing left to do.
    const media::MediaStreamPtr stream = std::exchange(session_->consultationStream, nullptr);
    for (const media::MediaStreamTrackPtr &track : stream->getTracks()) {
        // Caught for each track, so that one that fails to stop keeps neither the others running
        // nor the stream from being disposed of.
        try {
            track->stop();
        } catch (const std::exception &e) {
            printLine(QStringLiteral("TransferManager: Error stopping consultation track: ") +
                      QString::fromUtf8(e.what()));
        }
    }
    try {
        stream->dispose();
    } catch (const std::exception &e) {
        printLine(QStringLiteral("TransferManager: Error cleaning up stream: ") + QString::fromUtf8(e.what()));
    }
}

// Ends the session but neither hangs up nor resumes a call; that is up to the callers. A retry
// started by resumeOriginal goes on after it.
void TransferManager::cleanup() {
    // A failure timer left running would fire into the next session and end it.
    if (cleanupTimer_)
        cleanupTimer_->stop();
    cleanupTimer_ = nullptr;
    listen(false);
    releaseConsultationStream();
    originalTakeover_.reset();
    // Read before the reset. With it, the last session still announces idle after dispose, while a
    // repeated cleanup then stays quiet.
    const bool hadSession = session_.has_value();
    session_.reset();
    if (hadSession || !disposed_)
        notifyState(AttendedTransferState::idle);
}

void TransferManager::forgetSignedInUser() {
    // Raised before anything is cleared, so that a waiting coroutine fails its next isRunning
    // check.
    ++sessionRun_;
    placingConsultation_ = false;
    // cleanup leaves the retry running, so it is stopped here.
    stopResumeRetry();
    // A handover that nobody took still owns its stream, which has left the session and is out of
    // cleanup's reach.
    if (handover_ && handover_->consultationStream)
        handover_->consultationStream->dispose();
    handover_.reset();
    cleanup();
}

void TransferManager::dispose() {
    cleanup();
    // Also silences stateStream calls still in the queue, the idle from this cleanup among them;
    // changed has gone out directly by then.
    disposed_ = true;
}

#include "transfer_manager.moc"

/*
 * Holds the state of one call screen from opening to leaving. Call events come in through
 * callStateChanged, the screen's actions go out through repository_, and both change the state
 * through update. The end of a call stops the count, starts the log entry and schedules
 * navigateBack, which cleans up and then closes and deletes the holder. Coroutines here can
 * outlive it, so after a wait they must check their QPointer before touching members again.
 */
#include "Features/dial_features/call_feature/logic/call_cubit.h"

#include "Features/call_history_feature/data/repositories/call_history_repository.h"
#include "Features/dial_features/dial_panel/logic/call_failure.h"
#include "Features/dial_features/dial_panel/logic/transfer_manager.h"
#include "Features/settings_feature/data/settings_service.h"

#include "core/networking/api_service.h"
#include "core/networking/http_client_factory.h"
#include "core/networking/write_answer.h"
#include "core/services/shared_pref.h"
#include "core/utils/clock.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"

#include "libs/sip/ua/user_agent.h"

#include <utility>

using kivora::sip::CallState;

namespace {

// toText indexes this table with the numeric value of CallStatus, so a change to the enum's order
// or length must be repeated here.
const char *const callStatusNames[] = {"none",   "unmuted", "muted",         "connecting", "progress",
                                       "failed", "ended",   "accepted",      "confirmed",  "refer",
                                       "hold",   "unhold",  "callInitiation"};

// Local time with milliseconds and no zone offset.
QString isoLocalNow() { return Clock::instance().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

} // namespace

QString toText(CallStatus status) {
    return QStringLiteral("CallStatus.") + QString::fromLatin1(callStatusNames[int(status)]);
}

CallStatus callStatusOf(CallState state) {
    switch (state) {
    case CallState::Unmuted:
        return CallStatus::unmuted;
    case CallState::Muted:
        return CallStatus::muted;
    case CallState::Connecting:
        return CallStatus::connecting;
    case CallState::Progress:
        return CallStatus::progress;
    case CallState::Failed:
        return CallStatus::failed;
    case CallState::Ended:
        return CallStatus::ended;
    case CallState::Accepted:
        return CallStatus::accepted;
    case CallState::Confirmed:
        return CallStatus::confirmed;
    case CallState::Refer:
        return CallStatus::refer;
    case CallState::Hold:
        return CallStatus::hold;
    case CallState::Unhold:
        return CallStatus::unhold;
    case CallState::CallInitiation:
        return CallStatus::callInitiation;
    // Events without a status of their own, such as Stream or HoldFailed, map to none.
    // callStateChanged handles those two before it would ask for a status.
    default:
        return CallStatus::none;
    }
}

// Shows minutes and seconds only: 125 seconds give 02:05, and because the minutes wrap at 60, 3725
// seconds give the same label.
QString callTimeLabel(int seconds) {
    return QStringLiteral("%1:%2").arg((seconds / 60) % 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
}

// "sip:100@host" becomes "100". The prefix is removed only when there is an @; any other text is
// returned unchanged.
QString callNumberOf(const QString &remoteIdentity) {
    if (!remoteIdentity.contains(u'@'))
        return remoteIdentity;
    QString number = remoteIdentity.section(u'@', 0, 0);
    if (number.startsWith(QStringLiteral("sip:")))
        number = number.mid(4);
    return number;
}

// A failed call is judged by its direction alone, whatever the seconds. Any other end is judged by
// the counted time, so 0 seconds means NO ANSWER and 1 second means ANSWERED.
QString callLogStatus(CallState end, const QString &direction, int seconds) {
    if (end == CallState::Failed)
        return direction.compare(QStringLiteral("outgoing"), Qt::CaseInsensitive) == 0 ? QStringLiteral("NO ANSWER")
                                                                                       : QStringLiteral("FAILED");
    return seconds < 1 ? QStringLiteral("NO ANSWER") : QStringLiteral("ANSWERED");
}

// True when either leg of an attended transfer ends while the transfer is completing or completed.
// Such an end belongs to the transfer and is not treated as the end of the screen's call.
bool isTransferCompletionEnd(const AttendedTransferSession *transfer, const kivora::sip::CallPtr &call,
                             CallState state) {
    if (!transfer || !call || (state != CallState::Ended && state != CallState::Failed))
        return false;
    if (transfer->state != AttendedTransferState::completing && transfer->state != AttendedTransferState::completed)
        return false;
    return call == transfer->originalCall || call == transfer->consultationCall;
}

CallCubitManager &CallCubitManager::instance() {
    static CallCubitManager manager;
    return manager;
}

namespace {

// Runs while the base class is being constructed, before repository_ is set, so it works from the
// argument alone.
CallStateModel initialCallState(const CallRepository &repository) {
    CallStateModel model;
    if (repository.call()) {
        model.remoteIdentity = repository.call()->remoteIdentity();
        // The screen may open on a call the far end holds already.
        model.remoteHold = repository.call()->isRemoteHold();
    }
    model.direction = repository.direction();
    return model;
}

} // namespace

CallCubit::CallCubit(CallRepository *repository, QObject *parent)
    : Cubit(initialCallState(*repository), parent), repository_(repository) {
    // Parenting the repository ties its lifetime to this holder, so it remains usable in cleanUp
    // when the destructor runs.
    repository_->setParent(this);
    if (repository_->userAgent())
        repository_->userAgent()->addListener(this);
    const bool liveCall = repository_->call() && !repository_->call()->isEnded();
    // An outgoing call opens the microphone at once; an incoming one waits for acceptCall.
    if (liveCall && state().direction.compare(QStringLiteral("outgoing"), Qt::CaseInsensitive) == 0)
        runDetached(initLocalStream());
    Q_EMIT stateChanged();
    CallCubitManager::instance().current = this;
    // No end will ever be reported for a missing or finished call: leave as an ended call does,
    // which also releases this holder.
    if (!liveCall)
        leaveAfter(leaveDelay);
}

CallCubit::~CallCubit() { cleanUp(); }

QCoro::Task<void> CallCubit::initLocalStream() {
    QPointer<CallCubit> self(this);
    kivora::media::MediaStreamPtr stream = co_await repository_->getLocalMediaStream();
    // The holder may have been deleted while the microphone was opening. A null stream leaves the
    // state as it was.
    if (!self || !stream)
        co_return;
    update([&](CallStateModel &s) { s.localStream = stream; });
}

void CallCubit::callStateChanged(const kivora::sip::CallPtr &call, const kivora::sip::CallStateEvent &event) {
    // The user agent reports on its other calls here as well, so events are matched against this
    // holder's call. Once leaving has begun nothing more is taken, which keeps a late end from
    // being logged twice.
    if (isDead() || navigating_ || call != repository_->call())
        return;
    const std::optional<AttendedTransferSession> &transfer = TransferManager::instance().currentSession();
    // Returning here skips the log entry, the stop of the count and the leave timer.
    if (isTransferCompletionEnd(transfer ? &*transfer : nullptr, call, event.state)) {
        printLine(QStringLiteral("CallCubit: Ignoring call end during attended transfer completion"));
        return;
    }
    switch (event.state) {
    case CallState::Stream:
        update([&](CallStateModel &s) {
            if (event.originator == kivora::sip::Originator::Remote)
                s.hasRemoteStream = true;
        });
        return;
    case CallState::Muted:
    case CallState::Unmuted:
        update([&](CallStateModel &s) { s.audioMuted = event.state == CallState::Muted; });
        return;
    case CallState::Hold:
    case CallState::Unhold: {
        const bool hold = event.state == CallState::Hold;
        if (event.originator == kivora::sip::Originator::Remote) {
            // The far end's hold is theirs: shown, but the agent's own hold, its Resume and the count
            // are not touched.
            update([&](CallStateModel &s) { s.remoteHold = hold; });
            return;
        }
        // This is the agent's own hold or resume taking effect: it settles the pending request,
        // which allows setHold to ask again.
        update([&](CallStateModel &s) {
            s.hold = hold;
            s.holdRequested.reset();
            s.status = callStatusOf(event.state);
        });
        hold ? pauseTimer() : startTimer();
        return;
    }
    case CallState::HoldFailed:
    case CallState::UnholdFailed: {
        // Refused: the call stays as it was. Only a request of this screen's is reported here; a hold
        // the attended transfer asked for is the transfer's to report.
        printLine(QStringLiteral("CallCubit: hold request refused: ") + sipStatusLine(event.statusCode, event.cause));
        // Read before the update clears holdRequested; afterwards a refusal of this screen's
        // request could not be told from one the transfer made.
        const bool asked = state().holdRequested.has_value();
        update([&](CallStateModel &s) {
            s.holdRequested.reset();
            if (asked)
                s.holdRefusal = CallHoldRefusal{event.state == CallState::UnholdFailed, holdRefusalProblem(event)};
        });
        return;
    }
    case CallState::Accepted:
    case CallState::Confirmed:
        // Accepted and Confirmed may both arrive for one call. startTimer stops the earlier timer
        // first, so the seconds are not counted twice.
        update([&](CallStateModel &s) {
            s.status = callStatusOf(event.state);
            s.callConfirmed = true;
        });
        startTimer();
        return;
    case CallState::Ended:
    case CallState::Failed:
        update([&](CallStateModel &s) {
            s.status = callStatusOf(event.state);
            s.isHangingUp = true;
            // A call that is over holds nothing: the shared hold flag must not carry it to the next call.
            s.hold = false;
            s.holdRequested.reset();
        });
        pauseTimer();
        // The log coroutine runs at once up to its first wait and copies the number, direction and
        // duration by then, so the leave scheduled next cannot take them away.
        runDetached(logCallToServer(event.state));
        leaveAfter(leaveDelay);
        return;
    default:
        update([&](CallStateModel &s) { s.status = callStatusOf(event.state); });
    }
}

// Also serves as resume: elapsed_ is not reset, so the count continues from where pauseTimer
// stopped it. Only the part of a second that had not yet ticked is lost.
void CallCubit::startTimer() {
    if (callTimer_)
        callTimer_->stop();
    callTimer_ = timers::periodic(this, std::chrono::seconds(1), [this] {
        if (isDead()) {
            pauseTimer();
            return;
        }
        ++elapsed_;
        update([&](CallStateModel &s) { s.timeLabel = callTimeLabel(elapsed_); });
    });
}

void CallCubit::pauseTimer() {
    if (callTimer_)
        callTimer_->stop();
}

// A new delay replaces a pending one, so at most one leave is scheduled.
void CallCubit::leaveAfter(std::chrono::milliseconds delay) {
    if (leaveTimer_)
        leaveTimer_->stop();
    leaveTimer_ = timers::singleShot(this, delay, [this] {
        if (!closing_)
            navigateBack();
    });
}

QCoro::Task<void> CallCubit::acceptCall() {
    if (isDead())
        co_return;
    update([](CallStateModel &s) { s.status = CallStatus::connecting; });
    QPointer<CallCubit> self(this);
    const QString number = callNumberOf(state().remoteIdentity.value_or(QString()));
    // Copying the number is an extra: if it throws, the error is logged and the call is answered
    // all the same.
    try {
        co_await SettingsService::instance().autoCopyIfEnabled(number);
    } catch (...) {
        printLine(QStringLiteral("Auto-copy number error: ") + errorText(std::current_exception()));
    }
    if (!self || isDead())
        co_return;
    kivora::media::MediaStreamPtr stream = co_await repository_->getLocalMediaStream();
    if (!self || isDead())
        co_return;
    // Without a microphone the call is not answered; the screen shows the failure until the leave
    // timer fires.
    if (!stream) {
        update([](CallStateModel &s) { s.status = CallStatus::failed; });
        leaveAfter(failedAnswerLeaveDelay);
        co_return;
    }
    update([&](CallStateModel &s) {
        s.speakerOn = false;
        s.localStream = stream;
    });
    repository_->answerCall(stream);
}

QCoro::Task<void> CallCubit::hangUp() {
    // A closed holder can no longer show anything, but the call must still be ended, so the
    // request goes straight to the repository.
    if (isDead()) {
        repository_->hangUp();
        co_return;
    }
    QPointer<CallCubit> self(this);
    update([](CallStateModel &s) { s.isHangingUp = true; });
    // Clears only the flag on the screen. The repository asks the call itself whether it is held
    // and does the resume, so for a held call its 300 ms wait comes on top of these 50 ms.
    if (state().hold) {
        update([](CallStateModel &s) { s.hold = false; });
        co_await timers::delay(std::chrono::milliseconds(50));
        if (!self)
            co_return;
        if (isDead()) {
            repository_->hangUp();
            co_return;
        }
    }
    update([](CallStateModel &s) { s.audioMuted = false; });
    if (state().speakerOn) {
        setSpeaker(false);
        co_await timers::delay(std::chrono::milliseconds(50));
        if (!self)
            co_return;
    }
    repository_->hangUp();
}

void CallCubit::toggleSpeaker() {
    if (state().localStream) {
        setSpeaker(!state().speakerOn);
        return;
    }
    QPointer<CallCubit> self(this);
    // The pointer is passed as a parameter, not captured: the lambda object is gone when
    // toggleSpeaker returns, while the parameter lives on in the coroutine.
    auto open = [](QPointer<CallCubit> cubit) -> QCoro::Task<void> {
        co_await cubit->initLocalStream();
        if (cubit)
            cubit->setSpeaker(!cubit->state().speakerOn);
    };
    runDetached(open(self));
}

// The loudspeaker is a phone's; on the desktop the flag is all there is to switch.
void CallCubit::setSpeaker(bool on) {
    if (isDead() || on == state().speakerOn)
        return;
    update([&](CallStateModel &s) { s.speakerOn = on; });
}

void CallCubit::setMute(bool muted) {
    if (isDead() || muted == state().audioMuted)
        return;
    repository_->muteAudio(muted);
    update([&](CallStateModel &s) { s.audioMuted = muted; });
}

// Unlike initializeHold, this also applies the value to the call.
void CallCubit::initializeAudioMuted(bool muted) {
    if (isDead() || muted == state().audioMuted)
        return;
    update([&](CallStateModel &s) { s.audioMuted = muted; });
    repository_->muteAudio(muted);
}

void CallCubit::setHold(bool hold) {
    if (isDead() || hold == state().hold)
        return;
    // One request at a time: the flag is cleared by the hold or resume event, by a refusal, or by
    // the end of the call.
    if (state().holdRequested) {
        printLine(QStringLiteral("CallCubit: the last hold request is still waiting for its answer"));
        return;
    }
    if (repository_->isOnHold() == hold) {
        // The call is so already (a hold the attended transfer asked for, its news reaching the shared
        // flag before this holder): nothing to ask, the flag follows the call.
        update([&](CallStateModel &s) { s.hold = hold; });
        hold ? pauseTimer() : startTimer();
        return;
    }
    // holdCall returns the same false for a call in the wrong state and for a refused request, so
    // the state is asked for beforehand. In the refusal, !hold marks a failed resume, as
    // UnholdFailed does for later refusals.
    const bool callCanHold = repository_->isCallValidForHold();
    if (!repository_->holdCall(hold)) {
        // A call not yet up, or over, changes nothing; one that refuses the request says so.
        if (callCanHold)
            update([&](CallStateModel &s) { s.holdRefusal = CallHoldRefusal{!hold, CallProblem::notNow}; });
        return;
    }
    // "On hold" and the paused count wait for the far end's answer.
    update([&](CallStateModel &s) {
        s.holdRequested = hold;
        s.holdRefusal.reset();
    });
}

// Takes over a hold value for the display and the count without sending anything to the call.
void CallCubit::initializeHold(bool hold) {
    if (isDead() || hold == state().hold)
        return;
    update([&](CallStateModel &s) { s.hold = hold; });
    hold ? pauseTimer() : startTimer();
}

void CallCubit::sendDtmf(const QString &tones) {
    QPointer<CallCubit> self(this);
    // Tones go out one by one, each with its own serial, so that an outcome can be matched to its
    // tone even when the same digit is pressed twice.
    for (const QChar tone : tones) {
        const int serial = ++toneSerial_;
        repository_->sendDTMF(QString(tone), [self, serial](QChar sent, const kivora::Result<> &outcome) {
            if (self)
                self->toneSettled(serial, sent, outcome);
        });
    }
}

void CallCubit::toneSettled(int serial, QChar tone, const kivora::Result<> &outcome) {
    if (outcome) {
        digitsNotSent_.taken(serial);
        // A tone that got through takes the notice down only when no failed tone remains recorded.
        if (digitsNotSent_.isEmpty() && state().digitsNotSent)
            update([](CallStateModel &s) { s.digitsNotSent.reset(); });
        return;
    }
    digitsNotSent_.failed(serial, tone, dtmfNotSentCauseOf(outcome));
    // Only the first failure queues a report. For "123" without a call all three tones fail before
    // sendDtmf returns, and one report follows from the event loop.
    if (std::exchange(digitsNotSentReportQueued_, true))
        return;
    QMetaObject::invokeMethod(this, &CallCubit::reportDigitsNotSent, Qt::QueuedConnection);
}

void CallCubit::reportDigitsNotSent() {
    // Cleared first, so a failure after this point queues a report of its own.
    digitsNotSentReportQueued_ = false;
    if (digitsNotSent_.isEmpty())
        return;
    // The rising number makes each report differ from the last, even with the same digits and
    // cause.
    const CallDigitsNotSent report{digitsNotSent_.digits(), digitsNotSent_.cause(), ++digitsNotSentReports_};
    update([&report](CallStateModel &s) { s.digitsNotSent = report; });
}

void CallCubit::toggleNumpad() {
    update([](CallStateModel &s) { s.showNumPad = !s.showNumPad; });
}

// The target is taken by value because the coroutine may still need it after the caller's string
// is gone. A failed result and an exception both come back as false, with the reason only in the
// log.
QCoro::Task<bool> CallCubit::startAttendedTransfer(QString target) {
    try {
        const kivora::Result<> started =
            co_await TransferManager::instance().startAttendedTransfer(repository_->call(), target);
        if (!started)
            printLine(QStringLiteral("CallCubit: Start attended transfer failed: ") + started.error());
        co_return started.ok();
    } catch (...) {
        printLine(QStringLiteral("CallCubit: Start attended transfer failed: ") + errorText(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<bool> CallCubit::blindTransfer(QString target) {
    try {
        const kivora::Result<> done = co_await TransferManager::instance().blindTransfer(repository_->call(), target);
        if (!done)
            printLine(QStringLiteral("CallCubit: Blind transfer failed: ") + done.error());
        co_return done.ok();
    } catch (...) {
        printLine(QStringLiteral("CallCubit: Blind transfer failed: ") + errorText(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<bool> CallCubit::cancelAttendedTransfer() {
    try {
        // The held call's resume shows once the far end takes it (its UNHOLD), not before.
        co_return co_await TransferManager::instance().cancelAttendedTransfer();
    } catch (...) {
        printLine(QStringLiteral("CallCubit: Cancel attended transfer failed: ") + errorText(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<bool> CallCubit::completeAttendedTransfer() {
    try {
        co_return co_await TransferManager::instance().completeAttendedTransfer();
    } catch (...) {
        printLine(QStringLiteral("CallCubit: Complete attended transfer failed: ") +
                  errorText(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<void> CallCubit::logCallToServer(CallState end) {
    // Without an access token the call is neither sent to the server nor added to the local
    // history.
    const std::optional<QString> token = SharedPref::preferences().getString(QStringLiteral("accessToken"));
    if (!token || token->isEmpty())
        co_return;
    QPointer<CallCubit> self(this);
    const QString number = callNumberOf(state().remoteIdentity.value_or(QString()));
    const QString direction = state().direction.toLower();
    const QString status = callLogStatus(end, direction, elapsed_);
    // Everything needed after the request is copied into locals, because the holder may be deleted
    // before the server answers.
    const int seconds = elapsed_;
    try {
        HttpClientFactory::setAuthorizationHeader(*token);
        ApiService api(HttpClientFactory::getClient());
        Json body = Json::object();
        body["phone_number"] = number.toStdString();
        body["direction"] = direction.toStdString();
        body["status"] = status.toStdString();
        body["duration"] = seconds;
        body["call_date"] = isoLocalNow().toStdString();
        const HttpResponse response = co_await api.logCall(body);
        const ApiResult<Json> answer = judgeWriteAnswer(response);
        // The local history gets its entry only after the server has accepted the call, with the
        // same status and duration.
        if (!answer.value()) {
            printLine(QStringLiteral("Error logging call: ") + answer.error()->message.value_or(QString()));
            co_return;
        }
        CallHistoryRepository::instance().addLocalCall(CallHistoryRepository::buildLocalItem(
            direction == u"outgoing" ? QStringLiteral("Outgoing") : QStringLiteral("Incoming"), seconds, number,
            status));
    } catch (...) {
        printLine(QStringLiteral("Error logging call: ") + errorText(std::current_exception()));
    }
    Q_UNUSED(self);
}

void CallCubit::navigateBack() {
    // Lets only one leave run, whether it was started by an ended call, a missing call or a failed
    // answer.
    if (navigating_ || closing_)
        return;
    navigating_ = true;
    printLine(QStringLiteral("CallCubit: _navigateBack() called"));
    cleanUp();
    // Copied because leave() may destroy the holder together with its members; self is checked
    // after it for the same reason.
    std::function<void()> leave = leaveScreen_;
    QPointer<CallCubit> self(this);
    // The call is over and its screen left: the holder goes with it.
    timers::singleShot(this, std::chrono::milliseconds(100), [self, leave] {
        if (leave)
            leave();
        if (self) {
            self->navigating_ = false;
            self->close();
            self->deleteLater();
        }
    });
}

void CallCubit::cleanUp() {
    // Reached from navigateBack, onClose and the destructor, so the work must happen only once.
    if (cleanedUp_)
        return;
    cleanedUp_ = true;
    if (callTimer_)
        callTimer_->stop();
    if (leaveTimer_)
        leaveTimer_->stop();
    // A newer call screen may have registered itself meanwhile, and its entry must stay.
    if (CallCubitManager::instance().current == this)
        CallCubitManager::instance().current = nullptr;
    if (const kivora::media::MediaStreamPtr &stream = state().localStream)
        stream->dispose();
    // The user agent must not keep a listener that is about to be deleted.
    if (repository_->userAgent())
        repository_->userAgent()->removeListener(this);
}

void CallCubit::onClose() {
    // Set before cleaning up, so neither a leave timer nor navigateBack starts another leave.
    closing_ = true;
    cleanUp();
}

#pragma once

#include "libs/base/result.h"
#include "libs/media/media_stream.h"
#include "libs/sip/ua/call.h"
#include "libs/sip/ua/call_takeover.h"
#include "libs/sip/ua/user_agent_listener.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class ClockTimer;

enum class AttendedTransferState {
    idle,
    holdingOriginal,
    dialingConsultation,
    consultationRinging,
    consultationConnected,
    completing,
    cancelling,
    completed,
    failed,
};

QString attendedTransferStateName(AttendedTransferState state);

// An attended transfer in progress: the held call and the consultation call to the target.
struct AttendedTransferSession {
    kivora::sip::CallPtr originalCall;
    kivora::sip::CallPtr consultationCall; // the call the manager placed to the target
    kivora::media::MediaStreamPtr consultationStream;
    AttendedTransferState state = AttendedTransferState::holdingOriginal;
    QString target;
    bool holdAccepted = false;          // the original call took the hold request
    QDateTime consultationConnectedAt;  // when the target answered
    bool holdOriginalOnConfirm = false; // the original moved to a new dialog that is not up yet
};

// The consultation call of a transfer whose held caller hung up: it goes on as the agent's call,
// with the microphone stream the manager opened for it.
struct ConsultationHandover {
    kivora::sip::CallPtr originalCall; // ended
    kivora::sip::CallPtr consultationCall;
    kivora::media::MediaStreamPtr consultationStream;
    QDateTime connectedAt; // when the target answered; null when it never did
};

// The one place where a live call is handed on: blind by REFER, or attended by holding the call,
// consulting the target on a second call and joining the two with a REFER that replaces the
// consultation dialog. Process-wide; at most one attended transfer at a time.
//
// A transfer counts as done only when the far end reports a 2xx for it (message/sipfrag NOTIFY)
// within referVerdictTimeout. A refused or failed REFER leaves both calls as they were, so the
// agent can still cancel and return to the held caller.
class TransferManager : public QObject, public kivora::sip::UserAgentListener {
    Q_OBJECT
public:
    using StreamOpener = std::function<QCoro::Task<kivora::Result<kivora::media::MediaStreamPtr>>()>;
    using CallPlacer =
        std::function<kivora::sip::CallPtr(const QString &target, const kivora::media::MediaStreamPtr &stream)>;
    using ListenerHook = std::function<void(kivora::sip::UserAgentListener *listener, bool attach)>;

    static constexpr std::chrono::milliseconds completedLinger{200};
    static constexpr std::chrono::milliseconds cancelStepDelay{300};
    static constexpr std::chrono::milliseconds failureCleanupDelay{300};
    static constexpr std::chrono::milliseconds referVerdictTimeout{32000};
    // The far end's answer to the hold of the original call; a re-INVITE's transaction gives up
    // (and the call ends) by then.
    static constexpr std::chrono::milliseconds holdVerdictTimeout{32000};
    // A resume the held call cannot take yet (a re-INVITE still under way) is tried again this
    // often, for as long as a re-INVITE can take.
    static constexpr std::chrono::milliseconds resumeRetryInterval{200};
    static constexpr std::chrono::milliseconds resumeRetryLimit{32000};

    static TransferManager &instance();

    const std::optional<AttendedTransferSession> &currentSession() const { return session_; }
    // Whether `call` is the consultation call the running transfer placed. Any other call, a call
    // that comes in meanwhile or one a REFER makes us place, is not.
    bool isConsultationCall(const kivora::sip::CallPtr &call) const;

    // The failure of a transfer whose consultation call could not open a microphone.
    static inline const QString microphoneFailure = QStringLiteral("Failed to access microphone");

    // Blind transfer of `call` to `target`; succeeds once the far end reports the transfer done.
    QCoro::Task<kivora::Result<>> blindTransfer(kivora::sip::CallPtr call, QString target);
    // Holds the original call and, once the far end has taken the hold, dials the target. A hold that
    // is refused (or not answered) stops the transfer with its reason; the call stays as it was.
    QCoro::Task<kivora::Result<>> startAttendedTransfer(kivora::sip::CallPtr original, QString target);
    QCoro::Task<bool> completeAttendedTransfer();
    QCoro::Task<bool> cancelAttendedTransfer();

    // Runs the clean-up; afterwards no state is delivered.
    void dispose();
    // The sign-out: the running transfer, a consultation never handed over and a resume still being
    // retried are dropped, and a step of the transfer still awaited stops at its next check. Ending
    // the calls is the SIP stop's.
    void forgetSignedInUser();

    // When `original` (the held call of the running or last transfer) has ended while its consultation
    // call was placed: the transfer fails and the consultation call, with its stream, is handed to the
    // caller, once. None otherwise.
    std::optional<ConsultationHandover> takeConsultationAfter(const kivora::sip::CallPtr &original);

    // The microphone for consultation calls (tests give a tone), how calls are placed and how the
    // manager attaches to the user agent; by default the process's media engine and shared agent.
    void setStreamOpener(StreamOpener opener) { openStream_ = std::move(opener); }
    void setCallPlacer(CallPlacer placer) { placeCall_ = std::move(placer); }
    void setListenerHook(ListenerHook hook) { listenerHook_ = std::move(hook); }

    // UserAgentListener
    void callStateChanged(const kivora::sip::CallPtr &call, const kivora::sip::CallStateEvent &event) override;

    // The Call-ID of a call whose id may carry its From tag.
    static QString rawCallId(const kivora::sip::Call &call);

Q_SIGNALS:
    // Every state, delivered after the step that produced it has returned.
    void stateStream(AttendedTransferState state);
    // Synchronous: after every state change and every clean-up.
    void changed();
    // The far end's answer to the hold of the session's original call; a refusal's reason in words
    // for the log and, where the far end or the network refused, its CallProblem.
    void originalHoldSettled(bool held, QString reason, int problem = 0);

private:
    TransferManager();

    void notifyState(AttendedTransferState state);
    void listen(bool attach);
    void cleanup();
    void releaseConsultationStream();
    // Takes the held caller off hold; prints `failurePrefix` when that has to wait.
    bool resumeOriginal(const kivora::sip::CallPtr &call, const QString &failurePrefix);
    void retryResume(std::weak_ptr<kivora::sip::Call> call, bool holdUnderWay);
    void stopResumeRetry();
    QCoro::Task<kivora::media::MediaStreamPtr> openConsultationStream();
    QCoro::Task<kivora::Result<>> holdOriginal(kivora::sip::CallPtr original);
    void originalEnded(const kivora::sip::CallPtr &original);
    // The held call left its dialog (ended, or went on in a new one): false when that settles
    // nothing more for the consultation (a start waiting for the hold stops with `holdFailure`; a
    // transfer being completed or cancelled is past it).
    bool consultationOutlivesOriginal(const QString &holdFailure);
    // Whether the session started as `run` is still the one running.
    bool isRunning(quint64 run) const { return session_ && run == sessionRun_; }
    // The held call goes on in a new dialog (Replaces, a REFER we followed): the transfer goes on
    // with it, held like the old one.
    void followOriginal(const kivora::sip::CallPtr &successor);

    std::optional<AttendedTransferSession> session_;
    quint64 sessionRun_ = 0;
    // While the consultation call is being placed: its first events come before the stack hands it back.
    bool placingConsultation_ = false;
    kivora::sip::CallTakeover originalTakeover_;
    StreamOpener openStream_;
    CallPlacer placeCall_;
    ListenerHook listenerHook_;
    bool isListening_ = false;
    bool disposed_ = false;
    QPointer<ClockTimer> cleanupTimer_;
    QPointer<ClockTimer> resumeRetry_;
    std::optional<ConsultationHandover> handover_;
};

// Waits for the far end's verdict on one REFER: its 2xx, its refusal, or the time-out.
QCoro::Task<kivora::Result<>> awaitReferVerdict(std::shared_ptr<kivora::sip::ReferRequest> request,
                                                std::chrono::milliseconds timeout);

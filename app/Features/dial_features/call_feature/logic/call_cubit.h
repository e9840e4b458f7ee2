#pragma once

#include "Features/dial_features/dial_panel/logic/call_problem.h"
#include "Features/dial_features/dial_panel/logic/dtmf_not_sent.h"

#include "Features/dial_features/call_feature/data/call_repository.h"

#include "core/utils/cubit.h"

#include "libs/sip/ua/user_agent_listener.h"

#include <QPointer>

#include <functional>
#include <optional>

class ClockTimer;

// The call screen's call status, one per call state of the SIP user agent but STREAM.
enum class CallStatus {
    none,
    unmuted,
    muted,
    connecting,
    progress,
    failed,
    ended,
    accepted,
    confirmed,
    refer,
    hold,
    unhold,
    callInitiation
};

// "CallStatus.confirmed"
QString toText(CallStatus status);
CallStatus callStatusOf(kivora::sip::CallState state);

// A hold or resume of the agent's that the far end refused (or that never went out), and why.
struct CallHoldRefusal {
    bool resume = false;                        // a resume was refused; else a hold
    CallProblem problem = CallProblem::refused; // told in words; the SIP status behind it goes to the log
    bool operator==(const CallHoldRefusal &) const = default;
};

// Typed digits the far end did not get, and why.
struct CallDigitsNotSent {
    QString digits;
    DtmfNotSentCause cause = DtmfNotSentCause::noConnection; // told in words; the SIP status goes to the log
    int report = 0; // each report its own: the same digits failing again are told again
    bool operator==(const CallDigitsNotSent &) const = default;
};

struct CallStateModel {
    kivora::media::MediaStreamPtr localStream;
    bool hasRemoteStream = false; // the far end's media is up
    CallStatus status = CallStatus::none;
    std::optional<QString> remoteIdentity;
    QString direction; // "incoming", "outgoing" or ""
    bool isHangingUp = false;
    bool callConfirmed = false;
    bool hold = false;                              // the agent's hold, once the far end took it
    std::optional<bool> holdRequested;              // a hold (true) or resume (false) asked for and not answered yet
    bool remoteHold = false;                        // the far end holds the call: shown as theirs, only they resume it
    std::optional<CallHoldRefusal> holdRefusal;     // the last request refused, until the next one is asked
    std::optional<CallDigitsNotSent> digitsNotSent; // the last digits that did not go, until one after them goes
    bool audioMuted = false;
    bool videoMuted = false;
    bool speakerOn = false;
    bool showNumPad = false;
    QString timeLabel = QStringLiteral("00:00");

    bool operator==(const CallStateModel &) const = default;
};

// "mm:ss" of the elapsed seconds; the minutes wrap after an hour.
QString callTimeLabel(int seconds);
// The remote identity as a number: the part before "@", without "sip:".
QString callNumberOf(const QString &remoteIdentity);
// The status the server's call log gets for a call that reported `end` (Ended or Failed).
QString callLogStatus(kivora::sip::CallState end, const QString &direction, int seconds);

struct AttendedTransferSession;

// An end (Ended or Failed) of either leg of an attended transfer that is being completed belongs to
// the transfer, not to the call screen. `transfer` is null when none is under way.
bool isTransferCompletionEnd(const AttendedTransferSession *transfer, const kivora::sip::CallPtr &call,
                             kivora::sip::CallState state);

class CallCubit;

// The state holder of the open call screen, if any.
class CallCubitManager {
public:
    static CallCubitManager &instance();
    QPointer<CallCubit> current;
};

// Follows one call of the shared SIP user agent for the call screen: its status, flags and timer; the
// screen's commands; when the call ends, the server's call log, a local history row and leaving the
// screen. Only its own call counts: other legs (a consultation call) change nothing here.
class CallCubit : public Cubit<CallStateModel>, public kivora::sip::UserAgentListener {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds leaveDelay{800};
    static constexpr std::chrono::milliseconds failedAnswerLeaveDelay{2000};

    // Takes over the repository.
    explicit CallCubit(CallRepository *repository, QObject *parent = nullptr);
    ~CallCubit() override;

    CallRepository *repository() const { return repository_; }
    int elapsedSeconds() const { return elapsed_; }
    // How the screen is left once the call is over; without one, nothing is left. Then the holder
    // closes and deletes itself.
    void setLeaveScreen(std::function<void()> leave) { leaveScreen_ = std::move(leave); }

    void initializeAudioMuted(bool muted);
    void initializeHold(bool hold);
    void initializeSpeaker(bool on) { setSpeaker(on); }

    QCoro::Task<void> acceptCall();
    QCoro::Task<void> hangUp();
    void toggleSpeaker();
    void setSpeaker(bool on);
    void toggleMute() { setMute(!state().audioMuted); }
    void setMute(bool muted);
    void toggleHold() { setHold(!state().hold); }
    // Asks the far end; `hold` changes only once it has taken the request (HOLD / UNHOLD of ours). A
    // refusal leaves the call as it was and sets holdRefusal. One request at a time.
    void setHold(bool hold);
    void toggleNumpad();
    // Digits that do not reach the far end are named in digitsNotSent, with those that failed for the
    // same cause since one given after them went.
    void sendDtmf(const QString &tones);
    QCoro::Task<bool> startAttendedTransfer(QString target);
    QCoro::Task<bool> blindTransfer(QString target);
    QCoro::Task<bool> cancelAttendedTransfer();
    QCoro::Task<bool> completeAttendedTransfer();

    // UserAgentListener
    void callStateChanged(const kivora::sip::CallPtr &call, const kivora::sip::CallStateEvent &event) override;
    void onNewReinvite(const kivora::sip::CallPtr &, const kivora::sip::ReinviteEvent &) override {}

protected:
    void onClose() override;

private:
    bool isDead() const { return isClosed() || closing_ || cleanedUp_; }
    template <typename Edit>
    void update(Edit edit) {
        if (isDead())
            return;
        CallStateModel next = state();
        edit(next);
        emit(std::move(next));
    }
    QCoro::Task<void> initLocalStream();
    void startTimer();
    void pauseTimer();
    void leaveAfter(std::chrono::milliseconds delay);
    QCoro::Task<void> logCallToServer(kivora::sip::CallState end);
    void navigateBack();
    void cleanUp();
    void toneSettled(int serial, QChar tone, const kivora::Result<> &outcome);
    void reportDigitsNotSent();

    CallRepository *repository_;
    int elapsed_ = 0;
    QPointer<ClockTimer> callTimer_;
    QPointer<ClockTimer> leaveTimer_;
    std::function<void()> leaveScreen_;
    bool navigating_ = false;
    bool closing_ = false;
    bool cleanedUp_ = false;
    // Each pressed digit gets a number, in the order pressed.
    int toneSerial_ = 0;
    // Digits that failed for one cause since one pressed after them went. Reported once per turn of
    // the loop, so digits that fail together (one that fails takes those behind it) are named together.
    DigitsNotSent digitsNotSent_;
    bool digitsNotSentReportQueued_ = false;
    int digitsNotSentReports_ = 0;
};

#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"
#include "Features/dial_features/dial_panel/logic/far_end_playback_watch.h"
#include "Features/dial_features/dial_panel/logic/sent_microphone_watch.h"
#include "Features/layout/logic/dashboard_section.h"
#include "core/utils/cubit.h"
#include "core/utils/json_utils.h"

#include "libs/base/result.h"
#include "libs/media/media_stream.h"
#include "libs/sip/ua/call_takeover.h"
#include "libs/sip/ua/user_agent_listener.h"

#include <QChar>
#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <functional>

class ClockTimer;
struct CrmLookupResult;
namespace kivora::media {
class MediaEngine;
}
namespace kivora::sip {
class UserAgent;
}

// The process's one desktop softphone controller: it listens to the shared SIP user agent, tracks
// at most one call, rings, answers, holds, mutes, sends digits, hangs up, cleans up and writes the
// local call record. Views of the dial panel (in the workspace's side panel or the phone-only
// window) come and go; the call and this state do not. Registered in the service locator.
//
// Actions are fire-and-forget for their callers; their outcome shows in state() and notices.
class DialPanelController : public Cubit<DialPanelState>, public kivora::sip::UserAgentListener {
    Q_OBJECT
public:
    // Opens the call's local audio stream (the microphone; tests give a tone).
    using StreamOpener = std::function<QCoro::Task<kivora::Result<kivora::media::MediaStreamPtr>>()>;
    // Whether the microphone may be used; a refusal has already been shown to the agent.
    using MicrophonePermission = std::function<QCoro::Task<bool>()>;

    static constexpr std::chrono::milliseconds autoAnswerDelay{2000};
    static constexpr std::chrono::milliseconds dialDebounce{2000};
    static constexpr std::chrono::milliseconds dialGuardDelay{2000};
    static constexpr std::chrono::milliseconds hangupSafetyDelay{3000};
    static constexpr std::chrono::milliseconds streamDisposeDelay{600};
    static constexpr int spyCountdownSeconds = 8;
    static constexpr std::chrono::milliseconds spyDigitGap{220};

    // Attaches to the shared user agent at once, and to each one made after a reset.
    explicit DialPanelController(QObject *parent = nullptr);
    ~DialPanelController() override;

    void setStreamOpener(StreamOpener opener) { openStream_ = std::move(opener); }
    void setMicrophonePermission(MicrophonePermission permission) { microphonePermission_ = std::move(permission); }
    // Follows the sound server that engine's calls go through (start-up): a call's views say while
    // it cannot be used, and a microphone that cannot open for that reason is not called missing.
    void followSoundServer(kivora::media::MediaEngine &engine);

    // The sign-out: nothing of the agent who leaves stays for the next one. The number and the name
    // handed over, the last call's number, a listen-in, and a call still tracked (its late events
    // and its record are dropped; the SIP stop ends it).
    void forgetSignedInUser();

    // Number entry: every edit of the dial view's field.
    void setNumber(const QString &text);
    void setShowInCallKeypad(bool shown);
    void setShowCallHistory(bool shown);

    // Reads the signed-in tenant's caller-number rule ("showCid") again. The controller outlives
    // sign-ins: the rule is read when stored (a sign-in), when a panel is built and at every call.
    void refreshShowCid();

    // Dialling and the call. placeCall dials what the number field shows; placeCallTo dials a number
    // another view asked for (DialpadService::requestCall), named for that call alone while numbers
    // are hidden. Both go through one rule: refused while a call is being placed or is live. A call
    // asked for by another view is not placed at all for an account without "phone".
    void placeCall();
    void placeCallTo(const QString &number, const std::optional<QString> &displayName);
    void answerIncomingCall();
    void declineIncomingCall();
    void hangup();
    void toggleHold();
    void toggleMute();
    // One digit to the tracked call. It shows in the strip at once as pending, then as sent once the
    // far end took it, or as not sent, with a bar that names it.
    void sendDtmf(QChar digit);
    // The shown digits only; nothing is sent to the call.
    void removeLastDtmfDigit();
    void clearDtmfDigits();

    // Transfer entry points. transferCall opens the dialog for the tracked call; what the dialog
    // hands back (transferFromDialog) applies to that call only, and is refused when it is no longer
    // the tracked call. The handle… pair transfers the tracked call.
    void transferCall();
    void transferFromDialog(const QString &target, bool attended);
    // Whether the call the transfer dialog was opened for is still the tracked, live call.
    bool isTransferDialogCallCurrent() const;
    void handleBlindTransfer(const QString &target);
    void handleAttendedTransfer(const QString &target);
    void completeAttendedTransfer();
    void cancelAttendedTransfer();

    // Listen-in: the running listen-in sends its extension now, or ends.
    void sendSpyExtension();
    void endSpyCall();

    // CRM hand-offs from the running call.
    void whatsAppFromCall();
    void addCallLogFromCall();
    void editLeadFromCall();
    void createLeadFromCall();

    // The state as last changed; within publishOnce, the changes not yet published.
    const DialPanelState &state() const { return batched_ ? *batched_ : Cubit::state(); }

    // The tracked call; null when none.
    kivora::sip::CallPtr currentCall() const { return currentCall_; }
    bool isRingtonePlaying() const { return isRingtonePlaying_; }
    bool hasLocalStream() const { return localStream_ != nullptr; }

    // What is dialled for a typed number: spaces and dashes dropped, "*" and "#" kept, the
    // country code 20 turned into the national 0.
    static QString normalizePhoneNumber(const QString &number);
    // The user part of a caller identity ("sip:1002@host" → "1002"); empty when absent.
    static QString numberFromIdentity(const QString &identity);

    // UserAgentListener
    void callStateChanged(const kivora::sip::CallPtr &call, const kivora::sip::CallStateEvent &event) override;
    void registrationStateChanged(const kivora::sip::RegistrationStateEvent &event) override;

Q_SIGNALS:
    // A floating bar to show; dropped when no panel is on screen.
    void notice(const DialPanelNotice &notice);
    // The transfer dialog should open for the tracked call.
    void transferDialogRequested();
    // A hand-off asks the workspace to switch to a section.
    void sectionRequested(DashboardSection section);
    // An incoming call started ringing: the side panel opens and the window comes to the front.
    void incomingCallStarted();
    // A dial or an answer opened the microphone: a bar that asked for it has had its answer.
    void microphoneOpened();

private:
    // One rebuild: the change applied to a copy of the state, then published.
    void update(const std::function<void(DialPanelState &)> &change);
    // Runs steps and publishes what they changed as one state: a clean-up that a consultation's
    // adoption follows is no end of a call for the views (the side panel would close and reopen).
    void publishOnce(const std::function<void()> &steps);
    void attachTo(kivora::sip::UserAgent *agent);
    bool isRegistered() const;
    // Whether the agent signed in when run was taken is still the one signed in.
    bool isSameSignIn(int run) const { return run == signInRun_; }
    // The number of the call: callNum, else the remote identity.
    QString callNumber() const;
    // A number as it may appear in lines, breadcrumbs and crash context.
    QString shownNumber(const std::optional<QString> &number) const;
    // The same for breadcrumb values, where an absent number reads "null".
    std::string breadcrumbNumber(const std::optional<QString> &number) const;

    // Call events
    bool isConsultationLeg(const kivora::sip::CallPtr &call) const;
    // Why an incoming call is refused with 486: another call holds the phone, or the signed-in
    // account has no phone (nothing of it may ring). Never the tracked call, nor one that took its place.
    enum class BusyReason { otherCall, noPhone };
    std::optional<BusyReason> busyReason(const kivora::sip::CallPtr &call) const;
    void rejectAsBusy(const kivora::sip::CallPtr &call, kivora::sip::CallState state, BusyReason reason);
    void handleCallStateUpdate(const kivora::sip::CallPtr &call, const kivora::sip::CallStateEvent &event);
    void handleProgress(const kivora::sip::CallPtr &call);
    void handleHoldOutcome(const kivora::sip::CallPtr &call, const kivora::sip::CallStateEvent &event);
    // The held original call ended while its consultation runs: the consultation becomes the call.
    void adoptConsultationOf(const kivora::sip::CallPtr &endedOriginal);
    void startIncomingCall(const kivora::sip::CallPtr &call);
    void startOutgoingCall(const kivora::sip::CallPtr &call);
    QCoro::Task<void> lookUpCaller(kivora::sip::CallPtr call, QString number);
    void applyLookup(const CrmLookupResult &result);
    void startAutoAnswerTimer();
    // A call that takes the tracked call's place (Replaces, a REFER we follow) carries it on: the
    // same stream, timer and record; nothing rings. It names the new call's party.
    void takeOverPlace(const kivora::sip::CallPtr &call);
    bool wasFinished(const kivora::sip::CallPtr &call) const;
    void rememberFinished(const kivora::sip::CallPtr &call);

    // Dialling and answering. A dial's number, and the name that goes with that call alone.
    struct DialRequest {
        DialRequest(std::optional<QString> number, std::optional<QString> displayName)
            : number(std::move(number)), displayName(std::move(displayName)) {}
        std::optional<QString> number; // none: the number field
        std::optional<QString> displayName;
    };
    QCoro::Task<void> dial(DialRequest request);
    // Whether the dial numbered run was cancelled (hang-up, listen-in stop) or overtaken by a call.
    bool dialAborted(int run) const;
    QCoro::Task<void> answer();
    QCoro::Task<bool> requestMicrophonePermission();
    QCoro::Task<kivora::media::MediaStreamPtr> getLocalMediaStream();
    // The call went out or was answered with stream, handed to the user agent as callStream: the
    // agent is told when the call captures from another microphone than the chosen one, or from none,
    // and when the customer's audio plays nowhere; the call's state says for as long as it lasts.
    void followCallAudio(const kivora::media::MediaStreamPtr &stream,
                         std::shared_ptr<kivora::sip::LocalMediaStream> callStream);
    void onSentMicrophoneChanged();
    void onSoundServerChanged(kivora::media::SoundServerState server);
    // The bar for a microphone that could not open because the sound server cannot be used; none
    // while it can.
    std::optional<DialPanelNoticeKind> soundServerNotice() const;
    // The agent's hold or resume that the far end or the network refused (none: taken), for as long
    // as the call shows it.
    void setRefusal(CallAudio::Refusal refusal);

    // In-call actions
    // sendDtmf: the id of the digit in the strip.
    int typeDtmfDigit(QChar digit);
    void settleDtmfDigit(const kivora::sip::CallPtr &call, int id, QChar digit, const kivora::Result<> &outcome);
    void dtmfDigitNotSent(int id, QChar digit, DtmfNotSentCause cause);
    void reportDigitsNotSent();
    void digitSettled();
    QCoro::Task<void> blindTransfer(QString target);
    QCoro::Task<void> attendedTransfer(QString target);
    QCoro::Task<void> finishAttendedTransfer(bool complete);
    void onLeadCreatedFromLeadsView();
    QCoro::Task<void> fetchLinkedIdThenHandOff(QString number, std::optional<QString> direction);
    void onDialpadNumber(const QString &number);
    void onSpyEvent(const SpyCallEvent &event);
    void onTransferStateChanged();

    // Listen-in
    void beginSpyCall(const SpyTarget &target);
    void scheduleSpyDtmfAfterConfirm();
    QCoro::Task<void> deliverSpyExtension(QString extension, int run);
    // The extension's digits all have their outcome: the listen-in goes live.
    void finishSpyDelivery();
    void publishSpyPhase(SpyPhase phase, int countdown = 0);
    void stopSpyTimers();
    void resetSpyState();

    // Clean-up, timers, ringtone, stream
    enum class CallRecording { write, skip };
    void performCallCleanup(const kivora::sip::CallPtr &call, CallRecording recording = CallRecording::write);
    void runHangupSafety(const kivora::sip::CallPtr &captured);
    void startCallTimer(int fromSeconds = 0);
    void stopCallTimer(bool reset = true);
    void cancelDeferredCallTimers();
    // Puts a new one-shot timer in a deferred-timer slot; the one it held is stopped first, so its
    // action can never run after being replaced.
    void replaceDeferredTimer(QPointer<ClockTimer> &slot, std::chrono::milliseconds delay,
                              std::function<void()> action);
    static void dropDeferredTimer(QPointer<ClockTimer> &slot);
    void startIncomingRingtone();
    void stopIncomingRingtone();
    QCoro::Task<void> playRingtone();
    void cleanupLocalStream();
    static void cleanupMediaStream(const kivora::media::MediaStreamPtr &stream);
    void breadcrumb(const QString &event, const Json &values) const;

    std::optional<DialPanelState> batched_;
    QPointer<kivora::sip::UserAgent> agent_;
    kivora::sip::CallPtr currentCall_;
    kivora::sip::CallTakeover takeover_;
    kivora::media::MediaStreamPtr localStream_;
    SentMicrophoneWatch sentMicrophone_;
    FarEndPlaybackWatch farEndPlayback_;
    // Whether the engine followed plays and captures through a sound server at all.
    bool soundServerFollowed_ = false;
    StreamOpener openStream_;
    MicrophonePermission microphonePermission_;

    QPointer<ClockTimer> callTimer_;
    QPointer<ClockTimer> dialGuardTimer_;
    QPointer<ClockTimer> hangupSafetyTimer_;
    QPointer<ClockTimer> autoAnswerTimer_;
    QPointer<ClockTimer> spyDtmfTimer_;
    QPointer<ClockTimer> spyCountdownTimer_;
    // Each listen-in gets a number; a delivery of an earlier one stops at its next step.
    int spyRun_ = 0;
    bool spyDelivering_ = false;
    // The digits of the extension under way, once all were given (0: one could not be given).
    std::optional<QList<int>> spyDigits_;

    // Each sign-in gets a number: work awaited for one agent (a hand-off, a transfer's outcome)
    // reaches nobody after a sign-out.
    int signInRun_ = 0;
    // Each dial gets a number; a hang-up or listen-in stop while one is under way cancels it, so it
    // stops at its next step and no INVITE goes out.
    int dialRun_ = 0;
    bool dialInFlight_ = false;
    // The one-shot name of a call placed for another view, with the call it belongs to.
    std::weak_ptr<kivora::sip::Call> namedCall_;
    QString namedCallName_;
    // The consultation leg of the running or last attended transfer: its late events, once the
    // transfer is over, never become the tracked call.
    std::weak_ptr<kivora::sip::Call> consultationLeg_;
    // The call the transfer dialog was opened for.
    std::weak_ptr<kivora::sip::Call> transferDialogCall_;

    // Each typed digit gets a number, by which its outcome finds it in the strip.
    int dtmfSerial_ = 0;
    // The digits of the tracked call that did not go, for one cause, since one given after them went:
    // the bar names them all. It goes up once per turn of the loop, so digits that fail together are
    // named together.
    DigitsNotSent digitsNotSent_;
    bool digitsNotSentReportQueued_ = false;

    bool isCleaningUp_ = false;
    // The hold (true) or resume (false) the agent asked for and the far end has not answered yet.
    std::optional<bool> holdRequested_;
    // The number and direction of the call that ended last: a call log written after the call still
    // knows which way it went.
    QString lastCallNumber_;
    std::optional<QString> lastCallDirection_;
    bool isRingtonePlaying_ = false;
    std::optional<QDateTime> lastCleanupTime_;
    std::optional<QDateTime> lastCallAttempt_;
    // What that attempt dialled (normalised): only a repeat of it is debounced.
    QString lastCallTarget_;
    // Calls that were cleaned up or refused as busy: their late events change nothing.
    QStringList finishedCallIds_;
};

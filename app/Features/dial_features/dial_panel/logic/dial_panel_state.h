#pragma once

#include "Features/dial_features/dial_panel/logic/call_problem.h"
#include "Features/dial_features/dial_panel/logic/dtmf_not_sent.h"
#include "core/services/spy_call_service.h"

#include "libs/media/audio_device.h"
#include "libs/sip/ua/call_state.h"

#include <QList>
#include <QString>

#include <optional>

// A digit typed during a call, as far as it got. It shows at once for the typing, as pending, and as
// sent only once the far end took it.
enum class DtmfDigitStatus { pending, sent, notSent };

struct DtmfDigit {
    int id = 0; // unique for the controller's life: an outcome finds its digit by it
    QChar digit;
    DtmfDigitStatus status = DtmfDigitStatus::pending;
    bool operator==(const DtmfDigit &) const = default;
};

// What the running call's audio lacks, as far as this side can tell. Each holds until its cause
// ends; the bar that said it began is long gone by then.
struct CallAudio {
    // Where the call captures from: the chosen microphone (or the default), another one standing
    // in for it, or none at all (the customer hears silence).
    enum class Microphone { chosen, standIn, none };
    Microphone microphone = Microphone::chosen;
    QString standInLabel; // the stand-in's name in the sound settings
    // The customer's audio reaches no output: the agent does not hear them.
    bool farEndUnheard = false;
    // The agent's last hold or resume that the far end (or the network) refused, until a later one is taken.
    enum class Refusal { none, hold, resume };
    Refusal refused = Refusal::none;

    bool operator==(const CallAudio &) const = default;
};

// A line the call's views keep beside its controls while its cause holds.
enum class CallAudioMark {
    soundServerNotAnswering, // nothing is captured or played
    soundServerAbsent,       // the same, with no sound server at all
    noMicrophone,            // the customer hears silence
    standInMicrophone,       // the customer hears another microphone than the chosen one
    farEndUnheard,           // the agent does not hear the customer
    holdRefused,             // the customer still hears the agent
    resumeRefused,           // the customer is still held and hears nothing of the agent
};

// Everything the dial panel's views show, in one value. The call controller replaces it whole on
// every change; views only render it.
struct DialPanelState {
    // Number entry. numberText mirrors the dial view's field; callNum is the number of the current
    // call, or the number being edited or handed over.
    QString numberText;
    std::optional<QString> callNum;
    // Shown in place of a number while numbers are hidden: the CRM name, "Customer", a name handed
    // over by a CRM view, or "Spy on " and a caller number while listening in.
    std::optional<QString> callerDisplayName;
    bool isNumberEmpty() const { return numberText.isEmpty(); }

    // Call tracking.
    bool isInCall = false;      // a call is being set up, rings or is up
    bool isRinging = false;     // an incoming call rings and is not answered
    bool isConnecting = false;  // an outgoing call is being placed, or an answered call is not confirmed yet
    bool isPlacingCall = false; // a dial is under way
    // A call rings, is being placed or is up: the one rule by which its controls stay in sight
    // until it ends, whatever the agent hid or the rights say meanwhile.
    bool callLive() const { return isInCall || isRinging || isConnecting || isPlacingCall; }
    bool hasUserAcceptedCall = false;
    bool callConfirmed = false;
    QString callDuration = QStringLiteral("00:00");
    int callSeconds = 0;
    std::optional<kivora::sip::CallState> currentCallState;
    std::optional<QString> callDirection; // "incoming" or "outgoing"
    std::optional<QString> remoteIdentity;
    bool isMuted = false;
    bool isOnHold = false;     // the agent's hold, once the far end took it
    bool isRemoteHold = false; // the far end holds the call: shown, but only the far end resumes it
    bool showInCallKeypad = false;
    QList<DtmfDigit> dtmfDigits; // digits typed during this call, for display, in the order typed
    // The digits of the strip; with a status, only those that have it.
    QString dtmfText(std::optional<DtmfDigitStatus> status = std::nullopt) const;

    // Whether numbers may be shown ("showCid"), read when the controller starts.
    bool showCid = false;
    // The agent's SIP registration, for the status bar and the call button.
    bool isRegistered = false;
    // The sound server every call's audio goes through; Answering where the engine uses none.
    kivora::media::SoundServerState soundServer = kivora::media::SoundServerState::Answering;
    // The running call's audio; reset when the call is cleaned up.
    CallAudio callAudio;

    // CRM naming of the other party.
    std::optional<QString> crmRecordType; // "Lead", "Contact" or "Customer"
    std::optional<int> crmLeadId;

    // Attended transfer started from the panel.
    bool isAttendedTransferActive = false;
    std::optional<QString> attendedTransferTarget;

    // Listen-in mode.
    bool isSpyMode = false;
    std::optional<SpyTarget> spyTarget;
    SpyPhase spyPhase = SpyPhase::idle; // as last published to the listen-in hub
    int spyCountdown = 0;
    bool spyDtmfSent = false;

    // The dial view's history column (phone-only window).
    bool showCallHistory = false;
    bool historyOpenBeforeCall = false;

    // The name the in-call views use as headline: the caller's name while numbers are hidden,
    // else the number.
    QString headline() const;
    // What the call's views keep in sight about its audio, the most telling first. A sound server that
    // cannot be used explains every other lack of sound, so it stands alone for them.
    QList<CallAudioMark> audioMarks() const;
    // A new party is on the line (or its record changed): the CRM naming of the last one goes until
    // the look-up answers.
    void forgetPartyName();

    bool operator==(const DialPanelState &) const = default;
};

// What a floating bar of the panel says. The views choose the words (English or Arabic) and the
// colour from the kind; where the kind takes a reason, a problem names it, else detail says it.
enum class DialPanelNoticeKind {
    emptyNumber,             // orange
    notRegistered,           // orange
    microphonePermission,    // the permission bar with its "Settings" action
    microphoneFailed,        // red, with detail: capture failed
    noStreamWhileAnswering,  // red
    answerFailed,            // red, with detail
    callFailed,              // red, with a problem or detail (English in both languages)
    noCallToTransfer,        // orange
    firewall,                // orange, detail is the registration starter's message, shown as it is
    transferFailed,          // red, with a problem or detail: why the transfer did not happen
    spyBusy,                 // orange (English in both languages)
    spyNotRegistered,        // red (English in both languages)
    finishCurrentCall,       // red: a call was asked for while another is being placed or is live
    holdFailed,              // red, with a problem: why the hold was refused; the customer still hears the agent
    resumeFailed,            // red, with a problem: why the resume was refused; the customer is still held
    callEnded,               // red, with a problem or detail: why a call ended that nobody hung up
    microphoneStandIn,       // orange, detail is the label of the microphone the call uses in place of the chosen one
    soundServerNotAnswering, // red: no microphone or speaker can be used, the sound server is silent
    soundServerAbsent,       // red: the same, with no sound server to reach
    digitsNotSent,           // red, detail is the digits that did not reach the far end, dtmfCause why
};

struct DialPanelNotice {
    DialPanelNoticeKind kind = DialPanelNoticeKind::emptyNumber;
    QString detail;
    CallProblem problem = CallProblem::none;
    DtmfNotSentCause dtmfCause = DtmfNotSentCause::noConnection; // for digitsNotSent
    // Whether its words hold only while the call it came with is up (an answer, hold or transfer of it).
    bool isAboutTheRunningCall() const;
    bool operator==(const DialPanelNotice &) const = default;
};

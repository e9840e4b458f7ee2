/*
 * Works out what the panel's views show from one state value: the headline, the digit strip and
 * the audio marks, plus the rule for which notices belong to the running call. The queries only
 * read fields, so equal states give equal answers; forgetPartyName is the one function here that
 * changes the state.
 */
#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

QString DialPanelState::headline() const {
    if (!showCid)
        return callerDisplayName.value_or(QStringLiteral("Customer"));
    // Presence decides, not content: a callNum that holds an empty string still wins over
    // remoteIdentity.
    return callNum.value_or(remoteIdentity.value_or(QString()));
}

QString DialPanelState::dtmfText(std::optional<DtmfDigitStatus> status) const {
    QString text;
    for (const DtmfDigit &digit : dtmfDigits) {
        // With 1 sent, 2 notSent and 3 sent, asking for sent gives "13" and asking without a
        // status gives "123".
        if (!status || digit.status == *status)
            text += digit.digit;
    }
    return text;
}

QList<CallAudioMark> DialPanelState::audioMarks() const {
    using kivora::media::SoundServerState;
    QList<CallAudioMark> marks;
    if (!callLive())
        return marks;
    if (soundServer == SoundServerState::NotAnswering || soundServer == SoundServerState::Absent) {
        marks << (soundServer == SoundServerState::NotAnswering ? CallAudioMark::soundServerNotAnswering
                                                                : CallAudioMark::soundServerAbsent);
    } else {
        if (callAudio.microphone == CallAudio::Microphone::none)
            marks << CallAudioMark::noMicrophone;
        else if (callAudio.microphone == CallAudio::Microphone::standIn)
            marks << CallAudioMark::standInMicrophone;
        if (callAudio.farEndUnheard)
            marks << CallAudioMark::farEndUnheard;
    }
    // Muted, the customer hears nothing of the agent whatever the hold did.
    if (callAudio.refused == CallAudio::Refusal::hold && !isOnHold && !isMuted)
        marks << CallAudioMark::holdRefused;
    // The mark needs the hold itself to last: once isOnHold falls it goes, even if refused still
    // says resume.
    if (callAudio.refused == CallAudio::Refusal::resume && isOnHold)
        marks << CallAudioMark::resumeRefused;
    return marks;
}

void DialPanelState::forgetPartyName() {
    crmRecordType.reset();
    crmLeadId.reset();
    // The headline reads this name only while numbers are hidden; once cleared it falls back to
    // "Customer".
    if (!showCid)
        callerDisplayName.reset();
}

bool DialPanelNotice::isAboutTheRunningCall() const {
    switch (kind) {
    case DialPanelNoticeKind::answerFailed:
    case DialPanelNoticeKind::noStreamWhileAnswering:
    case DialPanelNoticeKind::holdFailed:
    case DialPanelNoticeKind::resumeFailed:
    case DialPanelNoticeKind::transferFailed:
    case DialPanelNoticeKind::noCallToTransfer:
    case DialPanelNoticeKind::finishCurrentCall:
    case DialPanelNoticeKind::spyBusy:
    case DialPanelNoticeKind::microphoneStandIn:
    case DialPanelNoticeKind::digitsNotSent:
        return true;
    // A kind added later lands here, as not tied to the call, unless it is listed above.
    default:
        return false;
    }
}

#pragma once

#include "libs/base/result.h"
#include "libs/media/media_stream.h"
#include "libs/sip/ua/call.h"
#include "libs/sip/ua/user_agent.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// One call of the shared SIP user agent as the call screen drives it: answer, hang up with 603,
// hold, mute and DTMF. Failures are printed; only a hold's and a tone's are handed to the caller too.
class CallRepository : public QObject {
    Q_OBJECT
public:
    using StreamOpener = std::function<QCoro::Task<kivora::Result<kivora::media::MediaStreamPtr>>()>;

    CallRepository(kivora::sip::UserAgent *userAgent, kivora::sip::CallPtr call, QObject *parent = nullptr);

    kivora::sip::UserAgent *userAgent() const { return userAgent_; }
    const kivora::sip::CallPtr &call() const { return call_; }

    // "incoming" or "outgoing"; "" without a call.
    QString direction() const;
    // Calls here are voice only.
    bool isVideoCall() const { return false; }
    // The microphone; null when it cannot be opened.
    QCoro::Task<kivora::media::MediaStreamPtr> getLocalMediaStream();
    bool answerCall(const kivora::media::MediaStreamPtr &stream);
    // Returns at once; a held call is resumed and ended 300 ms later, any other after 50 ms.
    void hangUp();
    void muteAudio(bool mute);
    // Asks the far end to hold or resume; false when the request could not go out. The answer comes
    // later as the call's HOLD / UNHOLD (originator Local) or HOLD_FAILED / UNHOLD_FAILED.
    bool holdCall(bool hold);
    // Each tone's outcome, heard once: taken by the far end, or why not (the failure kinds of
    // kivora::sip::DtmfOutcome). A tone the call cannot take now fails at once.
    using ToneOutcome = std::function<void(QChar tone, const kivora::Result<> &outcome)>;
    void sendDTMF(const QString &tones, const ToneOutcome &onOutcome);

    // The microphone of every repository made from now on (tests give a tone); empty: the media engine's.
    static void setStreamOpener(StreamOpener opener);

    // Our hold, as the far end took it.
    bool isOnHold() const { return call_ && call_->isOnHold(); }
    // Whether the call is in a state that can be held or resumed at all (not ringing, not over).
    bool isCallValidForHold() const;

private:
    QPointer<kivora::sip::UserAgent> userAgent_;
    kivora::sip::CallPtr call_;
};

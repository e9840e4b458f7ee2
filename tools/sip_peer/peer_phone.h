#pragma once

#include "scripted_peer.h"

#include "libs/sip/ua/user_agent.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace kivora::sip::peer {

// A demo extension that behaves like a person with a phone, on the full user agent: it registers,
// answers incoming calls after a delay (or refuses them with a status such as 486 or 603), sends
// its stream (a tone when given one), calls others, holds, resumes, hangs up, and writes down the
// DTMF digits it receives by INFO, with when each came. One call at a time; a second incoming call
// is refused with 486. A REFER from the far end is followed (a new call to its target, replacing
// the dialog it names) or, with `acceptRefer` off, refused with 603; the call that follows it, and
// one that replaces the current call, become the current call. With `refuseReoffers` on, a new offer
// within a call (the far end's hold or resume) is refused with 488: its media takes none.
class PeerPhone : public QObject, public UserAgentListener {
    Q_OBJECT
public:
    PeerPhone(PeerAccount account, MediaEngine &media, std::shared_ptr<LocalMediaStream> stream,
              QObject *parent = nullptr);
    ~PeerPhone() override;

    void start();
    bool isRegistered() const { return agent_.isRegistered(); }

    // How incoming calls are met: answered after `answerDelay`, or refused at once with
    // `refuseWith` when it is not 0. With `autoAnswer` off they ring until answer() is called.
    std::chrono::milliseconds answerDelay{0};
    int refuseWith = 0;
    bool autoAnswer = true;
    // Before start().
    bool acceptRefer = true;
    // Re-INVITEs and UPDATEs with SDP are answered 488 Not Acceptable Here while this is on.
    bool refuseReoffers = false;
    // Re-INVITEs and UPDATEs with SDP are answered only this long after they came.
    std::chrono::milliseconds reofferDelay{0};
    // Offers of the far end within a call refused so far.
    int refusedReoffers() const { return refusedReoffers_; }

    CallPtr call(const QString &target);
    bool answer();
    bool hold();
    bool unhold();
    bool hangup(int statusCode = 0);
    // An attended transfer of the current call: consult() calls the target on a second line while
    // the current call waits (held beforehand with hold()); transfer() asks the current call's far
    // end to replace the consultation with itself (REFER with Replaces).
    CallPtr consult(const QString &target);
    bool transfer();

    CallPtr currentCall() const { return call_; }
    CallState lastState() const { return lastState_; }
    QString receivedDigits() const { return digits_; }
    // Every incoming call so far, the refused ones too.
    int incomingCalls() const { return incomingCalls_; }
    // Milliseconds on a steady clock at which each digit of receivedDigits() arrived.
    QList<qint64> digitTimes() const { return digitTimes_; }
    void clearDigits() {
        digits_.clear();
        digitTimes_.clear();
    }
    // The Refer-To of the last REFER received, as it came.
    QString lastReferTo() const { return lastReferTo_; }
    // The REFERs taken so far (answered 202), one entry per REFER: the user that sent it.
    QStringList referSenders() const { return referSenders_; }
    UserAgent &agent() { return agent_; }

    // UserAgentListener
    void callStateChanged(const CallPtr &call, const CallStateEvent &event) override;
    void registrationStateChanged(const RegistrationStateEvent &event) override;
    void onNewInfo(const CallPtr &call, const InfoEvent &event) override;

Q_SIGNALS:
    void stateChanged(kivora::sip::CallState state);
    void digitReceived(QChar digit);

private:
    // The phone's media, refusing offers within a call while refuseReoffers is on.
    class ReofferGate : public MediaEngine {
    public:
        ReofferGate(PeerPhone &phone, MediaEngine &media) : phone_(phone), media_(media) {}
        std::unique_ptr<MediaSession> createSession(std::shared_ptr<LocalMediaStream> localStream,
                                                    const QList<IceServer> &iceServers) override;

    private:
        PeerPhone &phone_;
        MediaEngine &media_;
    };

    PeerAccount account_;
    ReofferGate media_;
    int refusedReoffers_ = 0;
    UserAgent agent_;
    std::shared_ptr<LocalMediaStream> stream_;
    CallPtr call_;
    CallPtr consultation_;
    CallState lastState_ = CallState::None;
    QString digits_;
    QList<qint64> digitTimes_;
    QElapsedTimer clock_;
    QString lastReferTo_;
    QStringList referSenders_;
    bool followingRefer_ = false;
    int incomingCalls_ = 0;
    bool placing_ = false;
};

} // namespace kivora::sip::peer

#pragma once

#include "libs/base/result.h"
#include "libs/sip/dialog/dialog.h"
#include "libs/sip/message/digest_auth.h"
#include "libs/sip/message/sip_message.h"
#include "libs/sip/transaction/transaction_layer.h"
#include "libs/sip/transport/websocket_transport.h"
#include "libs/sip/ua/media_session.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace kivora::sip::peer {

struct PeerAccount {
    QUrl webSocketUrl;
    QString user;
    QString password;
    QString domain;
    QString extraCaFile; // for wss with a private CA
};

// A second SIP user agent that does exactly what its script says, to play the far ends a
// softphone meets: early media, INVITE without SDP, UPDATE, session timers, REFER. It keeps one
// dialog and answers nothing on its own. Its SDP is a fixed plain-RTP one, or, once given a media
// engine (`useMedia`), that of a real media session sending the given stream: "sdp" then answers
// the offer in the message it goes with (the request responded to, the 2xx acknowledged), or
// makes an offer where there is none. A script is one step per line (words apart; header
// values without spaces, "Name:value"; "sdp" / "nosdp" for a body):
//
//   register                          REGISTER with digest, until 200
//   expect INVITE                     wait for a request of that method (ACK included)
//   respond 183 sdp                   answer the request expected last (the INVITE opens the dialog)
//   invite 1001 nosdp Session-Expires:90
//                                     INVITE sip:1001@domain (digest answered)
//   await 200                         wait for that answer to our latest request (a 2xx INVITE opens
//                                     the dialog)
//   ack sdp                           ACK the 2xx of our INVITE
//   update sdp | reinvite nosdp | bye | options | refer <uri>
//                                     a request within the dialog
//   has Session-Expires:90;refresher=uac
//                                     the message received last carries that header value (or
//                                     that item of a list: "has Allow:UPDATE")
//   wait 200                          milliseconds
class ScriptedPeer : public QObject {
    Q_OBJECT
public:
    explicit ScriptedPeer(PeerAccount account, QObject *parent = nullptr);
    ~ScriptedPeer() override;

    // Real media from now on: each call's session comes from `engine` and sends `stream`.
    void useMedia(MediaEngine &engine, std::shared_ptr<LocalMediaStream> stream);

    // Plays the steps in order; fails naming the step that could not be done. Each wait gives up
    // after `stepTimeout`.
    QCoro::Task<Result<>> play(QStringList steps);
    // Messages in and out so far: "<- INVITE", "-> 183 INVITE".
    QStringList transcript() const { return transcript_; }
    std::chrono::milliseconds stepTimeout{5000};

private:
    QCoro::Task<bool> waitUntil(std::function<bool()> ready);
    QCoro::Task<Result<>> step(QStringList words);
    QCoro::Task<Result<>> connectTransport();
    void send(SipMessage request);
    void onMessage(const QByteArray &bytes);
    void onResponse(const SipMessage &response, const SipMessage &sent, int attempt);
    void respond(int status, const QStringList &extras, const std::string &sdp);
    std::optional<SipMessage> takeRequest(const QString &method);
    std::optional<SipMessage> takeResponse(int status);
    SipMessage outOfDialog(const std::string &method, const Uri &target) const;
    // The body "sdp" stands for in a message answering `offerCarrier` (or making an offer).
    QCoro::Task<Result<std::string>> sdpFor(std::optional<SipMessage> offerCarrier);
    QCoro::Task<Result<>> applyAnswerIn(SipMessage answerCarrier);
    void closeMedia();
    void apply(SipMessage &message, const QStringList &extras, const std::string &sdp) const;
    void sendInDialog(const std::string &method, const QStringList &extras, const std::string &sdp);
    void note(const QString &line) { transcript_ << line; }

    PeerAccount account_;
    Uri accountUri_;
    std::string contactHost_;
    WebSocketTransport transport_;
    std::unique_ptr<TransactionLayer> transactions_;
    DigestAuthenticator wwwAuth_;
    DigestAuthenticator proxyAuth_;
    std::string callId_;
    std::string localTag_;
    std::uint32_t cseq_ = 0;

    std::deque<SipMessage> requests_;
    std::deque<SipMessage> responses_; // to our latest request
    std::optional<SipMessage> lastReceived_;
    std::optional<SipMessage> expected_; // the request `respond` answers
    std::optional<SipMessage> lastSent_; // our latest request as it went out
    std::optional<Dialog> dialog_;
    QStringList transcript_;

    MediaEngine *mediaEngine_ = nullptr;
    std::shared_ptr<LocalMediaStream> mediaStream_;
    std::unique_ptr<MediaSession> media_;
    std::string answeredOffer_; // the far end's offer our media answered, and that answer
    std::string localAnswer_;
    bool offerPending_ = false; // our offer awaits the far end's answer
};

} // namespace kivora::sip::peer

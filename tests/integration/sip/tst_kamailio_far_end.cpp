#include "kamailio_server.h"
#include "peer_run.h"
#include "sip_phone.h"

#include <QTest>

namespace kivora::sip::testing {
using kivora::sip::peer::PeerAccount;
using kivora::sip::peer::PeerRun;
using kivora::sip::peer::ScriptedPeer;

// Our user agent against far ends that do what PBXes and phones behind Kamailio do: early media,
// an INVITE without SDP, UPDATE refreshes with session timers. The far end is the scripted peer;
// our media is fake, so what counts is which answer the media was given and when.
class KamailioFarEndTest : public QObject {
    Q_OBJECT
private:
    KamailioServer m_server;

    PeerAccount peerAccount(const QString &user) const {
        return PeerAccount{m_server.wsUrl(), user, KamailioServer::password(user), m_server.domain(), {}};
    }

    // Registers the peer and our phone; the peer's script goes on from there.
    static bool registerPeer(PeerRun &run, SipPhone &phone, const KamailioServer &server) {
        run.start({QStringLiteral("register")});
        phone.start(server);
        return QTest::qWaitFor([&] { return run.finished() && phone.events.registered(); }, 5000) &&
               run.failure().isEmpty();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }

    void earlyMediaIsAppliedBeforeTheAnswer() {
        SipPhone phone(QStringLiteral("1001"));
        ScriptedPeer peer(peerAccount(QStringLiteral("1002")));
        PeerRun registration(peer);
        QVERIFY2(registerPeer(registration, phone, m_server), qPrintable(registration.failure()));

        // What state the call was in whenever the media was given a far-end answer.
        QList<CallState> statesAtAnswer;
        CallPtr call;
        phone.media.journal->onAnswer = [&](const QString &) { statesAtAnswer << call->state(); };

        PeerRun run(peer);
        run.start({"expect INVITE", "respond 183 sdp", "respond 200 sdp", "expect ACK", "expect BYE", "respond 200"});
        call = phone.agent->call(QStringLiteral("1002"), phone.stream);
        QVERIFY(call);
        QTRY_VERIFY_WITH_TIMEOUT(call->state() == CallState::Confirmed || run.finished(), 5000);
        QVERIFY2(!run.finished(), qPrintable(run.failure()));
        // Applied while the call was still ringing, and the 2xx with the same session changed nothing.
        QCOMPARE(statesAtAnswer, QList<CallState>{CallState::Progress});
        QCOMPARE(phone.media.journal->answers, QStringList{"answer"});
        const auto states = phone.events.statesOf(call);
        QVERIFY(states.indexOf(CallState::Stream) < states.indexOf(CallState::Accepted));

        QVERIFY(call->hangup());
        QTRY_VERIFY2_WITH_TIMEOUT(run.finished(), qPrintable(run.failure()), 5000);
        QVERIFY2(run.failure().isEmpty(), qPrintable(run.failure()));
    }

    // The far end sends no SDP and asks for a session timer: our offer goes in the 200 with the
    // timer agreed, the answer comes in its ACK; OPTIONS tells what we take, and its UPDATEs are
    // answered, as a refresh and as an offer.
    void lateOfferWithSessionTimerAndUpdateRefresh() {
        SipPhone phone(QStringLiteral("1001"));
        ScriptedPeer peer(peerAccount(QStringLiteral("1003")));
        PeerRun registration(peer);
        QVERIFY2(registerPeer(registration, phone, m_server), qPrintable(registration.failure()));

        PeerRun run(peer);
        run.start({"invite 1001 nosdp Session-Expires:90 Supported:timer Allow:INVITE,ACK,BYE,CANCEL,UPDATE",
                   "await 200", "has Session-Expires:90;refresher=uac", "has Content-Type:application/sdp", "ack sdp",
                   "options", "await 200", "has Allow:UPDATE", "has Accept:application/sdp",
                   "update Session-Expires:90;refresher=uac", "await 200", "has Session-Expires:90;refresher=uac",
                   "update sdp", "await 200", "has Content-Type:application/sdp", "bye", "await 200"});
        QTRY_VERIFY_WITH_TIMEOUT(phone.events.lastIncoming(), 5000);
        const CallPtr call = phone.events.lastIncoming();
        QVERIFY(call->answer(phone.stream));
        QTRY_VERIFY2_WITH_TIMEOUT(run.finished(), qPrintable(run.failure()), 5000);
        QVERIFY2(run.failure().isEmpty(), qPrintable(run.failure()));
        QVERIFY(phone.events.saw(call, CallState::Confirmed));
        // The ACK's answer is the only far-end answer the media took: the UPDATE's SDP was an offer.
        QCOMPARE(phone.media.journal->answers, QStringList{"answer"});
        QTRY_VERIFY_WITH_TIMEOUT(call->isEnded(), 5000);
        QCOMPARE(call->state(), CallState::Ended);
    }
};

} // namespace kivora::sip::testing

QTEST_GUILESS_MAIN(kivora::sip::testing::KamailioFarEndTest)
#include "tst_kamailio_far_end.moc"

#pragma once

#include "baresip_phone.h"
#include "kamailio_server.h"
#include "rtp_engine.h"

#include "libs/media/media_stream.h"
#include "libs/sip/ua/user_agent.h"
#include "support/test_metatypes.h"

#include <QList>
#include <QString>
#include <QTest>

#include <memory>

// Table columns of call directions, for every test of this folder.

// Steps of a test are functions that verify; the test stops at the first that failed.
#define RETURN_IF_FAILED()                                                                                             \
    do {                                                                                                               \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

namespace edge_test {

// The production topology on one machine: Kamailio as registrar and proxy with rtpengine
// bridging the WebRTC leg (WebSocket signalling, ICE, DTLS-SRTP, rtcp-mux) to ordinary SIP phones
// over UDP with plain RTP.
class EdgeTopology {
public:
    struct Addresses {
        QString ipv4 = QStringLiteral("127.0.0.1");
        QString ipv6; // empty: an IPv4-only edge
    };

    bool start(const Addresses &addresses);
    // Kamailio's UDP listener for phones, "ADDR:PORT" (IPv4).
    QString phoneRegistrar() const { return m_phoneRegistrar; }
    // The media and signalling logs, for failure messages.
    QString logs() const;

    kivora::sip::testing::KamailioServer kamailio;
    RtpEngine rtpEngine;

private:
    QString m_phoneRegistrar;
};

// Our side of every call, as the application runs it: the desktop SIP service (extension 1001,
// a tone as its microphone) on the shared user agent. Incoming calls are answered with a tone
// of their own, the way the dial panel answers on the same agent.
class AgentSide : public kivora::sip::UserAgentListener {
public:
    static constexpr double kMicrophoneHz = 440;
    static QString uri() { return QStringLiteral("sip:1001@127.0.0.1"); }

    AgentSide();
    ~AgentSide() override;

    // Registers over the topology's secure WebSocket; unregister() undoes it, if it happened.
    bool registerAccount(const EdgeTopology &topology);
    void unregister();

    void callStateChanged(const kivora::sip::CallPtr &call, const kivora::sip::CallStateEvent &event) override;

    // Sets up a call with `phone` in `direction` and waits until both ends are connected.
    void connectCall(BaresipPhone &phone, kivora::sip::CallDirection direction);
    // The agent hears `hz` on the call, as our media engine decodes it.
    void expectHears(double hz);
    // The phone receives our audio from now on. It tells that with the RTCP it receives, every few
    // seconds, so this is the slow check.
    static void expectPhoneReceives(BaresipPhone &phone);

    // The newest call (either direction) and its states.
    kivora::sip::CallPtr call;
    QList<kivora::sip::CallState> states;
    void forgetCall() {
        call.reset();
        states.clear();
    }

private:
    kivora::media::MediaStreamPtr m_answerTone;
    bool m_listening = false;
    bool m_registered = false;
};

} // namespace edge_test

#pragma once

#include "baresip_phone.h"
#include "kamailio_server.h"
#include "rtp_engine.h"

#include "libs/media/media_stream.h"
#include "libs/sip/ua/user_agent.h"

#include <QList>
#include <QString>

#include <memory>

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

    AgentSide();
    ~AgentSide() override;

    // Registers over the topology's secure WebSocket.
    bool registerAccount(const EdgeTopology &topology);
    void unregister();

    void callStateChanged(const kivora::sip::CallPtr &call, const kivora::sip::CallStateEvent &event) override;

    // The newest call (either direction) and its states.
    kivora::sip::CallPtr call;
    QList<kivora::sip::CallState> states;
    void forgetCall() {
        call.reset();
        states.clear();
    }

private:
    kivora::media::MediaStreamPtr m_answerTone;
};

} // namespace edge_test

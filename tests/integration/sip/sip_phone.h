#pragma once

#include "fake_media.h"
#include "kamailio_server.h"

#include "libs/sip/ua/user_agent.h"

#include <QList>
#include <QString>

#include <memory>

namespace kivora::sip::testing {

// Everything a listener was told, in order, for tests to wait on and inspect.
class RecordingListener : public UserAgentListener {
public:
    void transportStateChanged(const TransportStateEvent &event) override { transport << event; }
    void registrationStateChanged(const RegistrationStateEvent &event) override { registration << event; }
    void callStateChanged(const CallPtr &call, const CallStateEvent &event) override;
    void onNewReinvite(const CallPtr &, const ReinviteEvent &event) override { reinvites << event; }
    void onNewNotify(const CallPtr &, const NotifyEvent &event) override { notifies << event; }
    void onNewInfo(const CallPtr &, const InfoEvent &event) override { infos << event; }

    // States of one call in the order reported.
    QList<CallState> statesOf(const CallPtr &call) const;
    bool saw(const CallPtr &call, CallState state) const { return statesOf(call).contains(state); }
    CallStateEvent lastEventOf(const CallPtr &call) const;
    // The latest call first reported as incoming.
    CallPtr lastIncoming() const { return m_lastIncoming; }
    CallPtr lastOutgoing() const { return m_lastOutgoing; }
    bool registered() const;
    QString dtmfDigits() const;

    QList<TransportStateEvent> transport;
    QList<RegistrationStateEvent> registration;
    QList<std::pair<CallPtr, CallStateEvent>> calls;
    QList<ReinviteEvent> reinvites;
    QList<NotifyEvent> notifies;
    QList<InfoEvent> infos;

private:
    CallPtr m_lastIncoming;
    CallPtr m_lastOutgoing;
};

// One softphone account against a test Kamailio: a user agent with fake media.
struct SipPhone {
    explicit SipPhone(const QString &user);
    ~SipPhone();

    UaSettings settings(const KamailioServer &server, bool secure) const;
    void start(const KamailioServer &server, bool secure = false);

    QString user;
    FakeMediaEngine media;
    RecordingListener events;
    std::unique_ptr<UserAgent> agent;
    std::shared_ptr<LocalMediaStream> stream = std::make_shared<LocalMediaStream>();
};

} // namespace kivora::sip::testing

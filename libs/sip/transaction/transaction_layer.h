#pragma once

#include "libs/sip/message/sip_message.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kivora::sip {

// RFC 3261 §17 transactions over a reliable transport (WebSocket): no retransmission of our
// own requests, Timer B/F for a peer that never answers, ACK of non-2xx INVITE answers, and
// server transactions that absorb retransmitted requests by answering them again.
class TransactionLayer : public QObject {
    Q_OBJECT
public:
    // Called for every response of the transaction, including a synthesized 408 when no final
    // answer arrives in time and a 503 when the transport fails under it.
    using ResponseHandler = std::function<void(const SipMessage &response)>;
    // Whether a message may wait for a dropped connection to come back, or fails at once when the
    // connection is down.
    enum class Delivery { AtOnce, MayWait };
    using Sender = std::function<bool(const std::string &bytes, Delivery delivery)>;

    TransactionLayer(Sender sender, std::string viaHost, QObject *parent = nullptr);

    void setTimerT1(std::chrono::milliseconds t1) { m_t1 = t1; }
    // "WS" or "WSS" in our Via, after the WebSocket in use.
    void setViaTransport(std::string transport) { m_viaTransport = std::move(transport); }
    std::chrono::milliseconds timerT1() const { return m_t1; }

    // Puts a new top Via with a fresh branch on the request, sends it and returns the branch.
    std::string sendRequest(SipMessage &request, ResponseHandler onResponse);
    // CANCEL: sent with the Via (and so the branch) of the INVITE it cancels.
    void sendCancel(const SipMessage &cancel, ResponseHandler onResponse);
    // The ACK of a 2xx: a request of its own, with a fresh branch and no transaction.
    bool sendAck(SipMessage ack);
    // A response sent again (2xx retransmission).
    bool sendStateless(const SipMessage &message);
    // Stops reporting to the handler of that branch (its owner went away).
    void forget(const std::string &branch);
    // The transport went down: every pending client transaction fails with 503.
    void failAll(const QString &cause);

    // Routes a response to its client transaction; false when none matches (stray response).
    bool handleResponse(const SipMessage &response);
    // Records an incoming request; false when it is a retransmission of one already seen (the
    // last answer has been sent again) or an ACK absorbed by a non-2xx INVITE transaction.
    bool receiveRequest(const SipMessage &request);
    // Sends a response to a received request through its server transaction.
    void respond(const SipMessage &request, const SipMessage &response);

    const std::string &viaHost() const { return m_viaHost; }

private:
    // Timers may be dropped from inside their own timeout handler, so they go later.
    struct LaterDeleter {
        void operator()(QTimer *timer) const {
            timer->stop();
            timer->deleteLater();
        }
    };
    using TimerPtr = std::unique_ptr<QTimer, LaterDeleter>;

    struct ClientTransaction {
        SipMessage request;
        ResponseHandler handler;
        TimerPtr timeout;
        bool final = false;
    };
    struct ServerTransaction {
        std::optional<SipMessage> lastResponse;
        TimerPtr expiry;
    };

    static std::string serverKey(const SipMessage &request);
    static Delivery deliveryOf(const SipMessage &message);
    static std::string clientKey(std::string_view branch, std::string_view method);
    void track(const std::string &key, const SipMessage &request, ResponseHandler onResponse);
    void sendAckForFailure(const ClientTransaction &transaction, const SipMessage &response);
    void complete(const std::string &branch, const SipMessage &response);

    Sender m_send;
    std::string m_viaHost;
    std::string m_viaTransport = "WSS";
    std::chrono::milliseconds m_t1{500};
    std::map<std::string, ClientTransaction> m_clients;
    std::map<std::string, ServerTransaction> m_servers;
};

} // namespace kivora::sip

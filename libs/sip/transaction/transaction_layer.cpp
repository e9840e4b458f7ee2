#include "libs/sip/transaction/transaction_layer.h"

#include "libs/sip/message/message_factory.h"
#include "libs/sip/message/sip_ids.h"

namespace kivora::sip {

namespace {

SipMessage synthesizedResponse(const SipMessage &request, int status, std::string_view reason) {
    SipMessage response = makeResponse(request, status, {}, reason);
    response.setLocalCause(status == 408 ? LocalResponseCause::NoAnswer : LocalResponseCause::NotDelivered);
    return response;
}

} // namespace

TransactionLayer::TransactionLayer(Sender sender, std::string viaHost, QObject *parent)
    : QObject(parent), m_send(std::move(sender)), m_viaHost(std::move(viaHost)) {}

std::string TransactionLayer::clientKey(std::string_view branch, std::string_view method) {
    // CANCEL shares its INVITE's branch, so the method is part of the key.
    return std::string(branch) + '|' + std::string(method);
}

// Answers, ACKs and what only ends or reports (BYE, CANCEL, NOTIFY) may wait for a dropped
// connection: nothing acts on their answers, and the far end is better off getting them late than
// never. Any other request asks the far end for something its sender waits on (a hold, a resume, a
// refresh, a transfer): held, it would only time out as if the far end were gone, so it fails at
// once as a transport failure (RFC 3261 8.1.3.1) and its sender keeps things as they are.
TransactionLayer::Delivery TransactionLayer::deliveryOf(const SipMessage &message) {
    if (message.isResponse())
        return Delivery::MayWait;
    const std::string_view method = message.method();
    if (method == "ACK" || method == "BYE" || method == "CANCEL" || method == "NOTIFY")
        return Delivery::MayWait;
    return Delivery::AtOnce;
}

std::string TransactionLayer::sendRequest(SipMessage &request, ResponseHandler onResponse) {
    const std::string branch = ids::newBranch();
    request.prependHeader(HeaderId::Via, "SIP/2.0/" + m_viaTransport + ' ' + m_viaHost + ";branch=" + branch);
    track(clientKey(branch, request.method()), request, std::move(onResponse));
    return branch;
}

void TransactionLayer::sendCancel(const SipMessage &cancel, ResponseHandler onResponse) {
    const auto via = cancel.topVia();
    track(clientKey(via && via->branch() ? *via->branch() : std::string_view(), "CANCEL"), cancel,
          std::move(onResponse));
}

void TransactionLayer::track(const std::string &key, const SipMessage &request, ResponseHandler onResponse) {
    auto &transaction = m_clients[key];
    transaction.request = request;
    transaction.handler = std::move(onResponse);
    transaction.timeout = TimerPtr(new QTimer);
    transaction.timeout->setSingleShot(true);
    // Timer B (INVITE) and Timer F (others): 64*T1 without an answer.
    connect(transaction.timeout.get(), &QTimer::timeout, this, [this, key] {
        auto it = m_clients.find(key);
        if (it != m_clients.end())
            complete(key, synthesizedResponse(it->second.request, 408, "Request Timeout"));
    });
    transaction.timeout->start(m_t1 * 64);

    if (!m_send(request.toString(), deliveryOf(request))) {
        const SipMessage failure = synthesizedResponse(request, 503, "Transport Unavailable");
        // Reported on the next turn of the event loop, so callers see the branch first.
        QTimer::singleShot(0, this, [this, key, failure] { complete(key, failure); });
    }
}

bool TransactionLayer::sendAck(SipMessage ack) {
    ack.prependHeader(HeaderId::Via, "SIP/2.0/" + m_viaTransport + ' ' + m_viaHost + ";branch=" + ids::newBranch());
    return m_send(ack.toString(), Delivery::MayWait);
}

bool TransactionLayer::sendStateless(const SipMessage &message) {
    return m_send(message.toString(), deliveryOf(message));
}

void TransactionLayer::forget(const std::string &branch) {
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        if (it->first.starts_with(branch + '|'))
            it = m_clients.erase(it);
        else
            ++it;
    }
}

void TransactionLayer::failAll(const QString &cause) {
    std::vector<std::string> keys;
    for (const auto &[key, transaction] : m_clients)
        keys.push_back(key);
    const std::string reason = cause.isEmpty() ? std::string("Transport Failed") : cause.toStdString();
    for (const auto &key : keys) {
        auto it = m_clients.find(key);
        if (it != m_clients.end())
            complete(key, synthesizedResponse(it->second.request, 503, reason));
    }
    m_servers.clear();
}

bool TransactionLayer::handleResponse(const SipMessage &response) {
    const auto via = response.topVia();
    if (!via || !via->branch())
        return false;
    const auto cseq = response.cseq();
    if (!cseq)
        return false;
    const std::string key = clientKey(*via->branch(), cseq->method);
    auto it = m_clients.find(key);
    if (it == m_clients.end())
        return false;

    auto &transaction = it->second;
    const int status = response.statusCode();
    if (status < 200) {
        // Once the INVITE is answered provisionally it may ring for as long as the callee likes.
        if (transaction.request.method() == "INVITE")
            transaction.timeout->stop();
        auto handler = transaction.handler;
        handler(response);
        return true;
    }
    if (transaction.request.method() == "INVITE" && status >= 300)
        sendAckForFailure(transaction, response);
    complete(key, response);
    return true;
}

void TransactionLayer::complete(const std::string &key, const SipMessage &response) {
    auto it = m_clients.find(key);
    if (it == m_clients.end())
        return;
    auto handler = std::move(it->second.handler);
    m_clients.erase(it);
    if (handler)
        handler(response);
}

void TransactionLayer::sendAckForFailure(const ClientTransaction &transaction, const SipMessage &response) {
    // RFC 3261 §17.1.1.3: same branch, To from the response, Route as in the INVITE.
    const SipMessage &invite = transaction.request;
    SipMessage ack = SipMessage::makeRequest("ACK", invite.requestUri());
    if (const auto via = invite.headerValue(HeaderId::Via))
        ack.addHeader(HeaderId::Via, *via);
    for (const auto &route : invite.headerValues(HeaderId::Route))
        ack.addHeader(HeaderId::Route, route);
    ack.addHeader(HeaderId::MaxForwards, "70");
    if (const auto from = invite.headerValue(HeaderId::From))
        ack.addHeader(HeaderId::From, *from);
    if (const auto to = response.headerValue(HeaderId::To))
        ack.addHeader(HeaderId::To, *to);
    ack.addHeader(HeaderId::CallId, invite.callId());
    ack.addHeader(HeaderId::CSeq, std::to_string(invite.cseq()->number) + " ACK");
    m_send(ack.toString(), Delivery::MayWait);
}

std::string TransactionLayer::serverKey(const SipMessage &request) {
    const auto via = request.topVia();
    std::string method(request.method());
    if (method == "ACK")
        method = "INVITE";
    std::string branch = via && via->branch() ? std::string(*via->branch()) : std::string();
    return branch + '|' + (via ? via->host + ':' + std::to_string(via->port.value_or(0)) : std::string()) + '|' +
           method;
}

bool TransactionLayer::receiveRequest(const SipMessage &request) {
    const std::string key = serverKey(request);
    auto it = m_servers.find(key);
    if (request.method() == "ACK") {
        // An ACK matching an INVITE transaction acknowledges a non-2xx answer: absorbed here.
        // A 2xx ACK has its own branch and goes to the dialog.
        if (it != m_servers.end() && it->second.lastResponse && it->second.lastResponse->statusCode() >= 300)
            return false;
        return true;
    }
    if (it != m_servers.end()) {
        if (it->second.lastResponse)
            m_send(it->second.lastResponse->toString(), Delivery::MayWait);
        return false;
    }
    auto &transaction = m_servers[key];
    transaction.expiry = TimerPtr(new QTimer);
    transaction.expiry->setSingleShot(true);
    connect(transaction.expiry.get(), &QTimer::timeout, this, [this, key] { m_servers.erase(key); });
    // Long enough for an INVITE to ring and for a late retransmission; then forgotten.
    transaction.expiry->start(std::max(m_t1 * 64, std::chrono::milliseconds(180000)));
    return true;
}

void TransactionLayer::respond(const SipMessage &request, const SipMessage &response) {
    auto it = m_servers.find(serverKey(request));
    if (it != m_servers.end())
        it->second.lastResponse = response;
    m_send(response.toString(), Delivery::MayWait);
}

} // namespace kivora::sip

/*
 * Tests the transaction layer without a network: the callback it sends through parses each message
 * back and stores it, and answers are built from what was stored and handed in by the test.
 * Outgoing requests are followed through their response callbacks, incoming ones through what
 * receiveRequest returns and what appears on the wire. The transport can be switched off to
 * provoke failures, and each send is noted with its delivery mode. T1 is cut to 2 ms so that real
 * timeouts can be awaited in the event loop.
 */
#include "libs/sip/message/message_factory.h"
#include "libs/sip/transaction/transaction_layer.h"
#include "parse_message.h"

#include <QTest>

namespace kivora::sip {
using kivora::sip::testing::parseMessage;

namespace {

// Leaves out the Via, which the layer adds when it sends the request. The Route is there so that a
// test can check that the ACK of a failed INVITE repeats it.
SipMessage request(std::string_view method, std::uint32_t cseq = 1) {
    SipMessage message = SipMessage::makeRequest(method, *Uri::parse("sip:1002@example.com"));
    message.addHeader(HeaderId::MaxForwards, "70");
    message.addHeader(HeaderId::From, "<sip:1001@example.com>;tag=a1");
    message.addHeader(HeaderId::To, "<sip:1002@example.com>");
    message.addHeader(HeaderId::CallId, "call-1");
    message.addHeader(HeaderId::CSeq, std::to_string(cseq) + ' ' + std::string(method));
    message.addHeader(HeaderId::Route, "<sip:proxy.example.com;lr>");
    return message;
}

// An incoming request as a proxy would relay it.
SipMessage incoming(std::string_view method, std::string_view branch) {
    // The branch is the part tests vary: the same one again means a retransmission or the ACK of a
    // failed INVITE, another one means a new transaction. The To has no tag, as in a request
    // outside a dialog.
    return parseMessage(std::string(method) +
                        " sip:1001@abc.invalid;transport=ws SIP/2.0\r\n"
                        "Via: SIP/2.0/WSS proxy.example.com;branch=" +
                        std::string(branch) +
                        "\r\n"
                        "From: <sip:1002@example.com>;tag=r1\r\n"
                        "To: <sip:1001@example.com>\r\n"
                        "Call-ID: call-2\r\n"
                        "CSeq: 7 " +
                        std::string(method) +
                        "\r\n"
                        "Content-Length: 0\r\n\r\n");
}

} // namespace

// The transaction layer over a fake transport that records what would go on the wire.
class TransactionLayerTest : public QObject {
    Q_OBJECT
private:
    // Holds only what the transport accepted, whereas the delivery letters are noted for refused
    // attempts too.
    std::vector<SipMessage> m_wire;
    // How each message on the wire may be delivered: "W" may wait for a reconnection, "N" goes now
    // or fails.
    QString m_deliveries;
    bool m_transportUp = true;
    // Declared last so that it is destroyed first, while the members its send callback uses still
    // exist.
    std::unique_ptr<TransactionLayer> m_layer;

    // Goes through text and back, so the layer is given a message parsed as if it had arrived from
    // the peer. The tag is the one the far side would add to the To header.
    SipMessage answer(const SipMessage &sent, int status, std::string_view toTag = "b2") {
        return parseMessage(makeResponse(sent, status, toTag).toString());
    }

private Q_SLOTS:
    // Qt Test calls this before each test and each data row, so no transaction, timer or recorded
    // message carries over.
    void init() {
        m_wire.clear();
        m_deliveries.clear();
        m_transportUp = true;
        m_layer = std::make_unique<TransactionLayer>(
            [this](const std::string &bytes, TransactionLayer::Delivery delivery) {
                // Noted before the transport state is looked at, so a refused send leaves its
                // letter as well.
                m_deliveries += delivery == TransactionLayer::Delivery::MayWait ? u'W' : u'N';
                if (m_transportUp)
                    m_wire.push_back(parseMessage(bytes));
                // False tells the layer that the message did not go out, which it turns into a 503
                // for a request.
                return m_transportUp;
            },
            "abc.invalid");
        m_layer->setTimerT1(std::chrono::milliseconds(2));
        m_layer->setViaTransport("WS");
    }

    void requestGetsViaWithMagicCookieBranch() {
        SipMessage invite = request("INVITE");
        const std::string branch = m_layer->sendRequest(invite, [](const SipMessage &) {});
        QCOMPARE(m_wire.size(), 1u);
        const auto via = m_wire.front().topVia();
        QVERIFY(via && via->hasMagicCookie());
        QCOMPARE(via->transport, std::string("WS"));
        // The returned branch is the key the caller gets for this transaction, so it must match
        // the one on the wire.
        QCOMPARE(std::string(*via->branch()), branch);
        SipMessage second = request("OPTIONS");
        // A repeated branch would let the answer to one request reach the other.
        QVERIFY(m_layer->sendRequest(second, [](const SipMessage &) {}) != branch);
    }

    void responsesReachTheirTransactionOnly() {
        SipMessage options = request("OPTIONS");
        std::vector<int> seen;
        m_layer->sendRequest(options, [&](const SipMessage &response) { seen.push_back(response.statusCode()); });
        const SipMessage sent = m_wire.back();
        // The return value says whether a transaction took the response; a provisional one leaves
        // the transaction open for the final one.
        QVERIFY(m_layer->handleResponse(answer(sent, 100)));
        QVERIFY(m_layer->handleResponse(answer(sent, 200)));
        // Once final, the transaction is gone: a repeat is a stray.
        QVERIFY(!m_layer->handleResponse(answer(sent, 200)));
        QCOMPARE(seen, (std::vector<int>{100, 200}));

        SipMessage other = request("OPTIONS");
        // Everything but the branch resembles a normal answer, so only the branch can make it a
        // stray.
        other.prependHeader(HeaderId::Via, "SIP/2.0/WS abc.invalid;branch=z9hG4bKunknown");
        QVERIFY(!m_layer->handleResponse(answer(other, 200)));
    }

    void failedInviteIsAcknowledgedWithItsBranch() {
        SipMessage invite = request("INVITE");
        int final = 0;
        m_layer->sendRequest(invite, [&](const SipMessage &response) { final = response.statusCode(); });
        // A copy is needed: the ACK is appended to the same vector, which may move its elements
        // and leave a reference dangling.
        const SipMessage sent = m_wire.back();
        QVERIFY(m_layer->handleResponse(answer(sent, 486)));
        QCOMPARE(final, 486);
        QCOMPARE(m_wire.size(), 2u);
        const SipMessage &ack = m_wire.back();
        QCOMPARE(ack.method(), std::string_view("ACK"));
        QCOMPARE(ack.requestUri(), sent.requestUri());
        // The ACK of a failed INVITE belongs to the INVITE's transaction and therefore shares its
        // branch; that of a 2xx does not.
        QCOMPARE(*ack.topVia()->branch(), *sent.topVia()->branch());
        QCOMPARE(ack.cseq()->number, 1u);
        QCOMPARE(ack.cseq()->method, std::string("ACK"));
        // This tag was not in the INVITE; it has to be taken over from the 486.
        QCOMPARE(std::string(*ack.to()->tag()), std::string("b2"));
        QCOMPARE(ack.routes().size(), 1u);
    }

    void answeredInviteIsLeftToTheDialog() {
        SipMessage invite = request("INVITE");
        m_layer->sendRequest(invite, [](const SipMessage &) {});
        QVERIFY(m_layer->handleResponse(answer(m_wire.back(), 200)));
        QCOMPARE(m_wire.size(), 1u); // no ACK from the transaction for a 2xx
    }

    void cancelHasItsOwnTransactionOnTheSameBranch() {
        SipMessage invite = request("INVITE");
        std::vector<int> inviteAnswers;
        m_layer->sendRequest(invite,
                             [&](const SipMessage &response) { inviteAnswers.push_back(response.statusCode()); });
        const SipMessage sent = m_wire.back();
        SipMessage cancel = SipMessage::makeRequest("CANCEL", sent.requestUri());
        // Copying the Via gives the CANCEL the INVITE's branch, by which the far side finds the
        // request to cancel.
        cancel.addHeader(HeaderId::Via, *sent.headerValue(HeaderId::Via));
        cancel.addHeader(HeaderId::From, *sent.headerValue(HeaderId::From));
        cancel.addHeader(HeaderId::To, *sent.headerValue(HeaderId::To));
        cancel.addHeader(HeaderId::CallId, "call-1");
        // The number equals the INVITE's and only the method differs. As both share a branch, the
        // method is what tells their answers apart.
        cancel.addHeader(HeaderId::CSeq, "1 CANCEL");
        int cancelAnswer = 0;
        m_layer->sendCancel(cancel, [&](const SipMessage &response) { cancelAnswer = response.statusCode(); });
        QCOMPARE(*m_wire.back().topVia()->branch(), *sent.topVia()->branch());

        // The last message is now the CANCEL, so this 200 settles the CANCEL alone and the INVITE
        // stays pending until its own 487.
        QVERIFY(m_layer->handleResponse(answer(m_wire.back(), 200)));
        QCOMPARE(cancelAnswer, 200);
        QVERIFY(inviteAnswers.empty());
        QVERIFY(m_layer->handleResponse(answer(sent, 487)));
        QCOMPARE(inviteAnswers, std::vector<int>{487});
    }

    // While the connection is being restored, answers, ACKs and what only ends or reports may wait
    // for it; a request whose sender acts on its answer fails at once instead of timing out later.
    void onlyWhatNobodyWaitsOnMayWaitForAReconnection_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("deliveries"); // the request, then our answer to one of its kind
        // INVITE and REGISTER have one letter because the test sends no answer of its own for
        // them.
        QTest::newRow("INVITE") << "INVITE"
                                << "N";
        QTest::newRow("UPDATE") << "UPDATE"
                                << "NW";
        QTest::newRow("INFO") << "INFO"
                              << "NW";
        QTest::newRow("REFER") << "REFER"
                               << "NW";
        QTest::newRow("OPTIONS") << "OPTIONS"
                                 << "NW";
        QTest::newRow("REGISTER") << "REGISTER"
                                  << "N";
        // The sender of a BYE or NOTIFY does not depend on the answer, so here the request may
        // wait as well.
        QTest::newRow("BYE") << "BYE"
                             << "WW";
        QTest::newRow("NOTIFY") << "NOTIFY"
                                << "WW";
    }

    void onlyWhatNobodyWaitsOnMayWaitForAReconnection() {
        QFETCH(QString, method);
        SipMessage sent = request(method.toStdString());
        m_layer->sendRequest(sent, [](const SipMessage &) {});
        if (method != u"INVITE" && method != u"REGISTER") {
            const SipMessage received = incoming(method.toStdString(), "z9hG4bKin1");
            // The request is received first so that the answer belongs to a transaction the layer
            // knows.
            QVERIFY(m_layer->receiveRequest(received));
            m_layer->respond(received, makeResponse(received, 200, "l1"));
        }
        // Compares with the column of that name in the current row, for example NW for INFO: the
        // request must go now, the answer may wait.
        QTEST(m_deliveries, "deliveries");
    }

    void acksAndCancelsMayWaitForAReconnection() {
        SipMessage invite = request("INVITE");
        m_layer->sendRequest(invite, [](const SipMessage &) {});
        const SipMessage sent = m_wire.back();
        SipMessage cancel = request("CANCEL");
        // The helper's message has no Via, so the INVITE's is added to put the CANCEL on the same
        // branch.
        cancel.prependHeader(HeaderId::Via, std::string(*sent.headerValue(HeaderId::Via)));
        m_layer->sendCancel(cancel, [](const SipMessage &) {});
        m_layer->handleResponse(answer(sent, 487)); // acknowledged by the layer
        QVERIFY(m_layer->sendAck(request("ACK")));
        // In order: the INVITE, the CANCEL, the layer's own ACK of the 487, and the ACK sent
        // explicitly.
        QCOMPARE(m_deliveries, QStringLiteral("NWWW"));
    }

    void unansweredRequestTimesOutWith408() {
        SipMessage bye = request("BYE");
        int status = 0;
        // A timeout arrives through the same callback as a real answer, so the caller needs only
        // one path for both.
        m_layer->sendRequest(bye, [&](const SipMessage &response) { status = response.statusCode(); });
        // Timer F is 64*T1 = 128 ms here.
        QTRY_COMPARE_WITH_TIMEOUT(status, 408, 2000);
    }

    void provisionalAnswerStopsTheInviteTimer() {
        SipMessage invite = request("INVITE");
        int status = 0;
        m_layer->sendRequest(invite, [&](const SipMessage &response) { status = response.statusCode(); });
        m_layer->handleResponse(answer(m_wire.back(), 180));
        // Timer B would fire after 64 times 2 ms, or 128 ms, so a timer left running would have
        // replaced the 180 with a 408 by now.
        QTest::qWait(300); // beyond Timer B
        QCOMPARE(status, 180);
    }

    void transportFailureFailsPendingTransactions() {
        SipMessage bye = request("BYE");
        int status = 0;
        m_layer->sendRequest(bye, [&](const SipMessage &response) { status = response.statusCode(); });
        // The callbacks run before this call returns, which is why the status can be compared
        // without waiting.
        m_layer->failAll(QStringLiteral("Connection lost"));
        QCOMPARE(status, 503);

        // The other way to fail: the send itself is refused. The result is delivered later, so the
        // caller is not called back while still inside sendRequest.
        m_transportUp = false;
        SipMessage info = request("INFO", 2);
        int later = 0;
        m_layer->sendRequest(info, [&](const SipMessage &response) { later = response.statusCode(); });
        QCOMPARE(later, 0); // reported on the next turn of the event loop
        QTRY_COMPARE(later, 503);
    }

    void retransmittedRequestIsAnsweredAgain() {
        const SipMessage info = incoming("INFO", "z9hG4bKone");
        // True means the request is new and the caller should handle it; false means the layer has
        // dealt with it.
        QVERIFY(m_layer->receiveRequest(info));
        m_layer->respond(info, makeResponse(info, 200, "l1"));
        QCOMPARE(m_wire.size(), 1u);
        // The layer repeats its stored answer by itself, so the caller does not act on the same
        // request twice.
        QVERIFY(!m_layer->receiveRequest(info));
        QCOMPARE(m_wire.size(), 2u);
        QCOMPARE(m_wire.back().statusCode(), 200);
        // Another branch is another transaction.
        QVERIFY(m_layer->receiveRequest(incoming("INFO", "z9hG4bKtwo")));
    }

    void ackOfFailedInviteIsAbsorbed() {
        const SipMessage invite = incoming("INVITE", "z9hG4bKinv");
        QVERIFY(m_layer->receiveRequest(invite));
        m_layer->respond(invite, makeResponse(invite, 486, "l1"));
        // It has the branch of the INVITE refused with 486, so it only ends that transaction and
        // is not passed on.
        QVERIFY(!m_layer->receiveRequest(incoming("ACK", "z9hG4bKinv")));
        // The ACK of a 2xx comes with a branch of its own and goes on to the dialog.
        QVERIFY(m_layer->receiveRequest(incoming("ACK", "z9hG4bKack")));
    }
};

} // namespace kivora::sip

QTEST_GUILESS_MAIN(kivora::sip::TransactionLayerTest)
#include "tst_transactions.moc"

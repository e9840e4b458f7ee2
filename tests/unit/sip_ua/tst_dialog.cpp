/*
 * Checks how a Dialog is built from an INVITE and what the requests it creates then carry. Client
 * dialogs come from a shared INVITE plus a 200 answer whose Record-Route each test picks; the
 * server dialog comes from a received INVITE plus a tag of our own. The tests read back tags,
 * route order, request target and CSeq numbers. Calls within a test depend on their order, because
 * createRequest() uses up the next local number.
 */
#include "libs/sip/dialog/dialog.h"
#include "parse_message.h"

#include <QTest>

namespace kivora::sip {
using kivora::sip::testing::parseMessage;

namespace {

// CSeq 2 is the base for the numbers checked below: the first request created in a client dialog
// gets 3. The To has no tag yet; the answer supplies it.
const std::string ourInvite = "INVITE sip:1002@example.com SIP/2.0\r\n"
                              "Via: SIP/2.0/WSS abc.invalid;branch=z9hG4bK1\r\n"
                              "From: \"A\" <sip:1001@example.com>;tag=local1\r\n"
                              "To: <sip:1002@example.com>\r\n"
                              "Call-ID: c1\r\n"
                              "CSeq: 2 INVITE\r\n"
                              "Contact: <sip:1001@abc.invalid;transport=ws>\r\n"
                              "Content-Length: 0\r\n\r\n";

// The argument goes in as the raw header value, so a comma-separated list yields several routes
// from one header. Call-ID, From tag and CSeq repeat those of ourInvite, and the Contact becomes
// the remote target.
SipMessage okWithRoutes(const std::string &recordRoute) {
    return parseMessage("SIP/2.0 200 OK\r\n"
                        "Via: SIP/2.0/WSS abc.invalid;branch=z9hG4bK1\r\n"
                        "Record-Route: " +
                        recordRoute +
                        "\r\n"
                        "From: \"A\" <sip:1001@example.com>;tag=local1\r\n"
                        "To: <sip:1002@example.com>;tag=remote1\r\n"
                        "Call-ID: c1\r\n"
                        "CSeq: 2 INVITE\r\n"
                        "Contact: <sip:1002@def.invalid;alias=10.0.0.1~5060~5;transport=ws>\r\n"
                        "Content-Length: 0\r\n\r\n");
}

// Returns the bare URIs in message order, without angle brackets but with parameters, so a lost
// "lr" would also fail a comparison.
std::vector<std::string> routeUris(const SipMessage &message) {
    std::vector<std::string> uris;
    for (const auto &route : message.routes())
        uris.push_back(route.uri.toString());
    return uris;
}

} // namespace

class DialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callerDialogRoutesRequestsThroughTheRecordRoute() {
        auto dialog =
            Dialog::asClient(parseMessage(ourInvite), okWithRoutes("<sip:p1.example.com;lr>, <sip:p2.example.com;lr>"));
        QVERIFY(dialog);
        QCOMPARE(dialog->callId(), std::string("c1"));
        QCOMPARE(dialog->localTag(), std::string("local1"));
        QCOMPARE(dialog->remoteTag(), std::string("remote1"));
        // From and To follow the direction of the first INVITE, not local and remote: for the
        // caller From is the local side, while in the callee test below it is the remote one.
        QCOMPARE(dialog->fromTag(), std::string("local1"));
        QCOMPARE(dialog->toTag(), std::string("remote1"));

        const SipMessage bye = dialog->createRequest("BYE");
        QCOMPARE(bye.requestUri().host, std::string("def.invalid"));
        // The parameters of the peer's Contact have to survive into the request URI, not just its
        // host.
        QVERIFY(bye.requestUri().params.has("alias"));
        // The caller uses the Record-Route in reverse.
        QCOMPARE(routeUris(bye), (std::vector<std::string>{"sip:p2.example.com;lr", "sip:p1.example.com;lr"}));
        // The INVITE used 2, so the BYE takes 3 and the INFO below takes 4.
        QCOMPARE(bye.cseq()->number, 3u);
        QCOMPARE(std::string(*bye.from()->tag()), std::string("local1"));
        QCOMPARE(std::string(*bye.to()->tag()), std::string("remote1"));
        QCOMPARE(bye.from()->displayName, std::string("A"));
        QCOMPARE(dialog->createRequest("INFO").cseq()->number, 4u);

        // An ACK carries the number of the INVITE it acknowledges, so 2 is passed in although the
        // local counter already stands at 4. It still follows the full route set.
        const SipMessage ack = dialog->createAck(2);
        QCOMPARE(ack.cseq()->number, 2u);
        QCOMPARE(ack.cseq()->method, std::string("ACK"));
        QCOMPARE(routeUris(ack).size(), 2u);
        QCOMPARE(dialog->localCseq(), 4u); // the ACK takes no number of its own
    }

    void strictRouterBecomesTheRequestUri() {
        // Without "lr" the first hop is a strict router: it goes into the request URI, and the
        // remote target moves to the end of the Route list.
        auto dialog = Dialog::asClient(parseMessage(ourInvite), okWithRoutes("<sip:strict.example.com>"));
        QVERIFY(dialog);
        const SipMessage bye = dialog->createRequest("BYE");
        QCOMPARE(bye.requestUri().host, std::string("strict.example.com"));
        const auto routes = bye.routes();
        // The strict router is moved rather than copied, so the single route left is the peer's
        // Contact, def.invalid.
        QCOMPARE(routes.size(), 1u);
        QCOMPARE(routes.back().uri.host, std::string("def.invalid"));
    }

    void calleeDialogKeepsRouteOrderAndChecksCseq() {
        const SipMessage invite = parseMessage("INVITE sip:1002@def.invalid;transport=ws SIP/2.0\r\n"
                                               "Via: SIP/2.0/WSS p1.example.com;branch=z9hG4bK9\r\n"
                                               "Record-Route: <sip:p1.example.com;lr>\r\n"
                                               "Record-Route: <sip:p2.example.com;lr>\r\n"
                                               "From: <sip:1001@example.com>;tag=caller\r\n"
                                               "To: <sip:1002@example.com>\r\n"
                                               "Call-ID: c2\r\n"
                                               "CSeq: 10 INVITE\r\n"
                                               "Contact: <sip:1001@abc.invalid;transport=ws>\r\n"
                                               "Content-Length: 0\r\n\r\n");
        // The INVITE's To has no tag, so the callee's own tag is given here and becomes the local
        // one.
        auto dialog = Dialog::asServer(invite, "callee");
        QVERIFY(dialog);
        QCOMPARE(dialog->fromTag(), std::string("caller"));
        QCOMPARE(dialog->toTag(), std::string("callee"));
        // The order is Call-ID, local tag, remote tag. For the callee the local tag is the To tag,
        // so the swapped pair must not match.
        QVERIFY(dialog->matches("c2", "callee", "caller"));
        QVERIFY(!dialog->matches("c2", "caller", "callee"));

        const SipMessage bye = dialog->createRequest("BYE");
        // The callee uses the Record-Route top down, the opposite of the caller: p1 stays ahead of
        // p2, here read from two separate headers.
        QCOMPARE(routeUris(bye), (std::vector<std::string>{"sip:p1.example.com;lr", "sip:p2.example.com;lr"}));
        QCOMPARE(bye.requestUri().host, std::string("abc.invalid"));
        // In the callee's own requests the sides swap: its tag moves from To to From.
        QCOMPARE(std::string(*bye.from()->tag()), std::string("callee"));
        QCOMPARE(std::string(*bye.to()->tag()), std::string("caller"));
        // Each side counts for itself, so the first request here is 1 whatever number the caller's
        // INVITE had.
        QCOMPARE(bye.cseq()->number, 1u);

        // The remote counter starts at the INVITE's 10 and only a higher number is accepted. 11
        // passes once and raises the mark, so a second 11 and then 5 are refused.
        QVERIFY(!dialog->acceptRemoteCseq(10)); // the INVITE's own number
        QVERIFY(dialog->acceptRemoteCseq(11));
        QVERIFY(!dialog->acceptRemoteCseq(11));
        QVERIFY(!dialog->acceptRemoteCseq(5));
    }

    void targetRefreshAndCseqAfterChallenge() {
        auto dialog = Dialog::asClient(parseMessage(ourInvite), okWithRoutes("<sip:p1.example.com;lr>"));
        QVERIFY(dialog);
        // A later INVITE from the peer, so its tags are the other way round from ourInvite. Its
        // Contact replaces def.invalid as the target of the requests that follow.
        dialog->refreshRemoteTarget(parseMessage("INVITE sip:1001@abc.invalid SIP/2.0\r\n"
                                                 "Via: SIP/2.0/WSS p1.example.com;branch=z9hG4bK3\r\n"
                                                 "From: <sip:1002@example.com>;tag=remote1\r\n"
                                                 "To: <sip:1001@example.com>;tag=local1\r\n"
                                                 "Call-ID: c1\r\n"
                                                 "CSeq: 1 INVITE\r\n"
                                                 "Contact: <sip:1002@moved.invalid;transport=ws>\r\n"
                                                 "Content-Length: 0\r\n\r\n"));
        QCOMPARE(dialog->createRequest("INFO").requestUri().host, std::string("moved.invalid"));
        // Moves the local counter forward past numbers the dialog did not hand out itself. The
        // INFO above took 3; after noting 9 the next one takes 10.
        dialog->noteLocalCseq(9);
        QCOMPARE(dialog->createRequest("INFO").cseq()->number, 10u);
    }

    void incompleteMessagesMakeNoDialog() {
        // No to-tag in the answer, or no Contact: nothing to route to.
        const std::string noTag =
            "SIP/2.0 200 OK\r\nVia: SIP/2.0/WSS abc.invalid;branch=z9hG4bK1\r\n"
            "From: <sip:1001@example.com>;tag=local1\r\nTo: <sip:1002@example.com>\r\n"
            "Call-ID: c1\r\nCSeq: 2 INVITE\r\nContact: <sip:1002@def.invalid>\r\nContent-Length: 0\r\n\r\n";
        // The Contact is present here, so the missing To tag alone must be enough to refuse the
        // dialog.
        QVERIFY(!Dialog::asClient(parseMessage(ourInvite), parseMessage(noTag)));
        const std::string noContact = "SIP/2.0 200 OK\r\nVia: SIP/2.0/WSS abc.invalid;branch=z9hG4bK1\r\n"
                                      "From: <sip:1001@example.com>;tag=local1\r\nTo: <sip:1002@example.com>;tag=r\r\n"
                                      "Call-ID: c1\r\nCSeq: 2 INVITE\r\nContent-Length: 0\r\n\r\n";
        // The reverse case: the To tag is there and only the Contact is missing.
        QVERIFY(!Dialog::asClient(parseMessage(ourInvite), parseMessage(noContact)));
    }
};

} // namespace kivora::sip

// Runs on a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(kivora::sip::DialogTest)
#include "tst_dialog.moc"

/*
 * Checks the small self-contained pieces of the SIP library: the reconnect back-off with its
 * jitter, the DTMF relay and sipfrag bodies, hold detection in SDP, and the escaping of URI header
 * values. The body checks are table-driven: a slot whose name ends in _data fills rows, and Qt
 * Test runs the slot of the same name once per row. Where a parser may find nothing, the test maps
 * that result to an empty string or 0, so that a row can state it as plain data. Every test builds
 * its own objects, so their order does not matter.
 */
#include "libs/sip/transport/reconnect_backoff.h"
#include "libs/sip/ua/sip_bodies.h"

#include <QTest>

namespace kivora::sip {
using namespace std::chrono_literals;

class SipHelpersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backoffDoublesUpToTheMaximum() {
        ReconnectBackoff backoff(2s, 30s);
        // The source yields a number from 0 up to 1, and its middle value leaves the delay
        // unchanged, which makes the doubling exact.
        backoff.setJitterSource([] { return 0.5; }); // no spread
        std::vector<long> delays;
        // Four steps double freely; the fifth would be 32 s and is cut to the 30 s maximum, and
        // the sixth shows that it stays there.
        for (int i = 0; i < 6; ++i)
            delays.push_back(static_cast<long>(backoff.next().count()));
        QCOMPARE(delays, (std::vector<long>{2000, 4000, 8000, 16000, 30000, 30000}));
        backoff.reset();
        QCOMPARE(backoff.next(), ReconnectBackoff::Duration(2000));
    }

    void backoffJitterStaysWithinBounds() {
        ReconnectBackoff low(2s, 30s), high(2s, 30s);
        low.setJitterSource([] { return 0.0; });
        high.setJitterSource([] { return 0.999; });
        // The first delay is skipped because it cannot go below the initial one; the downward
        // spread only shows from the second, nominally 4 s.
        low.next();
        high.next();
        QCOMPARE(low.next(), ReconnectBackoff::Duration(3600)); // 4 s less a tenth
        // Almost a tenth is added here: 4000 ms times about 1.0998 is roughly 4399 ms.
        QVERIFY(high.next() > ReconnectBackoff::Duration(4390));
        // The maximum has to hold after the jitter as well: 30 s plus a tenth would otherwise
        // reach 33 s.
        for (int i = 0; i < 10; ++i)
            QVERIFY(high.next() <= 30s);
        ReconnectBackoff first(2s, 30s);
        first.setJitterSource([] { return 0.0; });
        QCOMPARE(first.next(), ReconnectBackoff::Duration(2000)); // never below the initial delay
    }

    void dtmfRelayRoundTrip_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("digit");
        // The body comes from the library's own writer, so this row ties writer and parser
        // together.
        QTest::newRow("ours") << QString::fromStdString(bodies::dtmfRelay(QLatin1Char('5'), 100))
                              << QStringLiteral("5");
        QTest::newRow("hash, lower-case key, LF only")
            << QStringLiteral("signal= #\nDuration=160\n") << QStringLiteral("#");
        // A lower-case letter is accepted but reported in upper case.
        QTest::newRow("letter") << QStringLiteral("Signal=d\r\n") << QStringLiteral("D");
        QTest::newRow("no signal") << QStringLiteral("Duration=100\r\n") << QString();
        QTest::newRow("two characters") << QStringLiteral("Signal=12\r\n") << QString();
        QTest::newRow("not a digit") << QStringLiteral("Signal=x\r\n") << QString();
    }

    void dtmfRelayRoundTrip() {
        QFETCH(QString, body);
        QFETCH(QString, digit);
        const auto parsed = bodies::parseDtmfRelay(body.toStdString());
        // A rejected body gives an empty result, which must not be dereferenced; it becomes a null
        // string, as in the rows that expect no digit.
        QCOMPARE(parsed ? QString(*parsed) : QString(), digit);
    }

    void sipfragStatus_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("trying") << QStringLiteral("SIP/2.0 100 Trying\r\n") << 100;
        QTest::newRow("ok with headers") << QStringLiteral("SIP/2.0 200 OK\r\nContact: <sip:x@y>\r\n") << 200;
        QTest::newRow("busy") << QStringLiteral("SIP/2.0 486 Busy Here") << 486;
        QTest::newRow("request line") << QStringLiteral("INVITE sip:x@y SIP/2.0\r\n") << 0;
        // Three digits alone are not enough: 999 lies beyond the SIP status classes, which end at
        // 6xx.
        QTest::newRow("out of range") << QStringLiteral("SIP/2.0 999 Nope\r\n") << 0;
        QTest::newRow("empty") << QString() << 0;
    }

    void sipfragStatus() {
        QFETCH(QString, body);
        QFETCH(int, status);
        QCOMPARE(bodies::parseSipfragStatus(body.toStdString()).value_or(0), status);
    }

    void sdpHold_data() {
        QTest::addColumn<QString>("sdp");
        QTest::addColumn<bool>("hold");
        // Ends before any m= line, so an attribute appended directly applies to the session, and
        // one appended after an m= line applies to that stream.
        const QString head = QStringLiteral("v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\ns=-\r\nc=IN IP4 1.2.3.4\r\nt=0 0\r\n");
        QTest::newRow("sendrecv") << head + QStringLiteral("m=audio 4000 RTP/AVP 0\r\na=sendrecv\r\n") << false;
        QTest::newRow("unstated") << head + QStringLiteral("m=audio 4000 RTP/AVP 0\r\n") << false;
        QTest::newRow("sendonly") << head + QStringLiteral("m=audio 4000 RTP/AVP 0\r\na=sendonly\r\n") << true;
        QTest::newRow("inactive at session level")
            << head + QStringLiteral("a=inactive\r\nm=audio 4000 RTP/AVP 0\r\n") << true;
        QTest::newRow("stream overrides session")
            << head + QStringLiteral("a=sendonly\r\nm=audio 4000 RTP/AVP 0\r\na=sendrecv\r\n") << false;
        // One stream that still flows is enough for the call not to count as held.
        QTest::newRow("video held, audio not")
            << head + QStringLiteral("m=audio 4000 RTP/AVP 0\r\nm=video 4002 RTP/AVP 96\r\na=inactive\r\n") << false;
        QTest::newRow("old zero address")
            << QStringLiteral("v=0\r\nc=IN IP4 0.0.0.0\r\nm=audio 4000 RTP/AVP 0\r\n") << true;
        // With ICE the candidates carry the usable addresses, so a zero c= line is a placeholder
        // and not a sign of hold.
        QTest::newRow("zero address with ICE")
            << QStringLiteral("v=0\r\nc=IN IP4 0.0.0.0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=candidate:1 1 UDP 1 "
                              "1.2.3.4 5 typ host\r\n")
            << false;
    }

    void sdpHold() {
        QFETCH(QString, sdp);
        QFETCH(bool, hold);
        QCOMPARE(bodies::sdpIsHold(sdp.toStdString()), hold);
    }

    void replacesIsEscapedForRefer() {
        // Unescaped, the semicolons and equals signs would be read as parameters of the
        // surrounding URI.
        QCOMPARE(bodies::escapeUriHeaderValue("abc@host;to-tag=x1;from-tag=y_2"),
                 std::string("abc%40host%3Bto-tag%3Dx1%3Bfrom-tag%3Dy_2"));
        // The unreserved marks pass through unchanged, while the space and each byte of the
        // two-byte UTF-8 letter are escaped separately.
        QCOMPARE(bodies::escapeUriHeaderValue("A-z0._!~*'() \xC3\xA4"), std::string("A-z0._!~*'()%20%C3%A4"));
    }
};

} // namespace kivora::sip

QTEST_GUILESS_MAIN(kivora::sip::SipHelpersTest)
#include "tst_helpers.moc"

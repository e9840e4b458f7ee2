/*
 * Checks the text handling that surrounds a WebRTC audio call: finishing a local description with
 * its ICE candidates, trimming and recasting the far end's descriptions, reading and writing
 * directions, finding codecs and turning ICE server entries into URIs. The tests start from one
 * constant offer, copy it and alter single lines by string replacement, so no test depends on what
 * another left behind. Where a test has a table, the slot ending in _data fills the rows and the
 * slot of the same name then runs once per row, fetching its columns by name. No pipeline is built
 * here; the helpers are called directly and their returned text or value is compared.
 */
#include "libs/media/audio_codec.h"
#include "libs/media/ice_server.h"
#include "libs/media/sdp_text.h"

#include <gst/gst.h>

#include <QtTest>

namespace kivora::media {

namespace {

// What webrtcbin writes before any candidate is known, with Opus on a dynamic payload number.
const QString kOffer = QStringLiteral("v=0\r\n"
                                      "o=- 1 0 IN IP4 0.0.0.0\r\n"
                                      "s=-\r\n"
                                      "t=0 0\r\n"
                                      "a=group:BUNDLE audio0\r\n"
                                      "m=audio 9 UDP/TLS/RTP/SAVPF 107 0\r\n"
                                      "c=IN IP4 0.0.0.0\r\n"
                                      "a=sendrecv\r\n"
                                      "a=mid:audio0\r\n"
                                      "a=rtcp-mux\r\n"
                                      "a=rtpmap:107 OPUS/48000/2\r\n"
                                      "a=rtpmap:0 PCMU/8000\r\n");

} // namespace

// Qt Test finds the tests as private slots, so a method moved out of that section silently stops
// running. The moc step has to see this class because of Q_OBJECT.
class MediaSdpTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot once, before the first test. GStreamer must be initialised before
    // its other functions are used, and the two nulls mean that no command line options are handed
    // to it.
    void initTestCase() { gst_init(nullptr, nullptr); }

    void completeSdpCarriesCandidatesAndDefaultAddress() {
        // The leading number is the index of the media section a candidate belongs to. The offer
        // has a single section, index 0, so the entry with 3 has nowhere to go. The relayed entry
        // has a lower priority (1015021823) than the host entry (2015363327), so the default
        // address expected below cannot come from priority alone.
        const QList<LocalCandidate> candidates{
            {0, "candidate:1 1 UDP 2015363327 192.168.1.20 40000 typ host"},
            {0, "candidate:2 1 UDP 1015021823 203.0.113.7 3478 typ relay raddr 0.0.0.0 rport 0"},
            {0, "candidate:3 1 TCP 1010827775 192.168.1.20 9 typ host tcptype active"},
            {3, "candidate:4 1 UDP 2015363327 10.0.0.1 40002 typ host"}, // no such section
        };
        const QString sdp = completeLocalSdp(kOffer, candidates);
        QVERIFY(sdp.contains("a=candidate:1 1 UDP 2015363327 192.168.1.20 40000 typ host\r\n"));
        QVERIFY(sdp.contains("a=candidate:2 1 UDP"));
        // This address occurs only in the candidate for section 3, so its absence shows that the
        // candidate was dropped and not moved to the audio section.
        QVERIFY(!sdp.contains("10.0.0.1"));
        QVERIFY(sdp.contains("a=end-of-candidates\r\n"));
        // The relayed candidate is the one most likely to work for a peer without ICE.
        QVERIFY2(sdp.contains("m=audio 3478 UDP/TLS/RTP/SAVPF 107 0\r\n"), qPrintable(sdp));
        QVERIFY(sdp.contains("c=IN IP4 203.0.113.7\r\n"));
        // Candidates webrtcbin already wrote are not repeated.
        QCOMPARE(completeLocalSdp(sdp, candidates).count("a=candidate:1 "), 1);
    }

    // With no candidates the port stays at the placeholder 9. The end marker must be missing too,
    // because it would tell the peer that gathering is over when nothing has been gathered yet.
    void completeSdpWithoutCandidatesKeepsPlaceholders() {
        const QString sdp = completeLocalSdp(kOffer, {});
        QVERIFY(sdp.contains("m=audio 9 "));
        QVERIFY(!sdp.contains("end-of-candidates"));
    }

    // The default address (c= and the m= port) a peer without ICE sends to, from the candidates
    // each machine has; "" keeps webrtcbin's placeholder.
    void defaultAddressIsRoutable_data() {
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<int>("port");
        // The priorities are chosen to mislead: this link-local address has 2015363327, above the
        // global IPv6 address (2015363326) and the IPv4 host (2015363135). Picking the highest
        // priority would give an address that is valid only on the local link.
        const QString v6LinkLocal = "candidate:1 1 UDP 2015363327 fe80::1c2d:3eff:fe4f:5a6b 40001 typ host";
        const QString v6Global = "candidate:2 1 UDP 2015363326 2001:db8::20 40002 typ host";
        const QString v4Host = "candidate:3 1 UDP 2015363135 192.168.1.20 40003 typ host";
        const QString v4LinkLocal = "candidate:4 1 UDP 2015363327 169.254.10.20 40004 typ host";
        const QString v4Relay = "candidate:5 1 UDP 1015021823 203.0.113.7 3478 typ relay raddr 0.0.0.0 rport 0";
        const QString v6Relay = "candidate:6 1 UDP 1015021824 2001:db8::7 3479 typ relay raddr :: rport 0";
        QTest::newRow("dual stack: IPv4 over the higher IPv6 link-local")
            << QStringList{v6LinkLocal, v6Global, v4Host} << "c=IN IP4 192.168.1.20" << 40003;
        QTest::newRow("IPv4 link-local never") << QStringList{v4LinkLocal, v4Host} << "c=IN IP4 192.168.1.20" << 40003;
        QTest::newRow("IPv6 only: the global address")
            << QStringList{v6LinkLocal, v6Global} << "c=IN IP6 2001:db8::20" << 40002;
        // Relay wins although it stands in the middle of the list and has the lowest priority of
        // the three, so neither position nor priority decides.
        QTest::newRow("relay over host") << QStringList{v4Host, v4Relay, v6LinkLocal} << "c=IN IP4 203.0.113.7" << 3478;
        // The IPv6 relay comes first and its priority is higher by one (1015021824 against
        // 1015021823), yet the IPv4 relay is expected: the address family decides between two
        // relays.
        QTest::newRow("IPv4 relay over IPv6 relay") << QStringList{v6Relay, v4Relay} << "c=IN IP4 203.0.113.7" << 3478;
        QTest::newRow("only link-local: no default")
            << QStringList{v6LinkLocal, v4LinkLocal} << "c=IN IP4 0.0.0.0" << 9;
    }

    void defaultAddressIsRoutable() {
        QFETCH(QStringList, candidates);
        QFETCH(QString, connection);
        QFETCH(int, port);
        QList<LocalCandidate> local;
        for (const QString &candidate : std::as_const(candidates))
            local << LocalCandidate{0, candidate};
        const QString sdp = completeLocalSdp(kOffer, local);
        QVERIFY2(sdp.contains(connection + "\r\n"), qPrintable(sdp));
        QVERIFY2(sdp.contains(QStringLiteral("m=audio %1 ").arg(port)), qPrintable(sdp));
        // No candidate in the table uses port 9, so an expected port of 9 can only mean that the
        // placeholder stayed. That lets one column also say whether hasUsableCandidate should
        // agree with the address choice: 40003 expects true, 9 expects false.
        QCOMPARE(hasUsableCandidate(local), port != 9);
    }

    void opusSenderParametersOfTheFarEndGo_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected"); // "" when no a=fmtp line remains
        // Parameters starting with sprop- describe what the far end sends and are removed;
        // stereo=1 states what it wants to receive and has to stay.
        QTest::newRow("stereo") << "a=fmtp:107 sprop-stereo=1;stereo=1"
                                << "a=fmtp:107 stereo=1";
        // Nothing is left once both parameters go, so the whole line must vanish and not remain as
        // an empty a=fmtp:107. The blank after the semicolon checks that separators with a space
        // are split properly.
        QTest::newRow("only sender parameters") << "a=fmtp:107 sprop-stereo=1; sprop-maxcapturerate=16000"
                                                << "";
        QTest::newRow("wishes stay") << "a=fmtp:107 maxaveragebitrate=20000;useinbandfec=1;minptime=10"
                                     << "a=fmtp:107 maxaveragebitrate=20000;useinbandfec=1;minptime=10";
        // Payload 0 is PCMU in this offer, so its line stays as it is even though the parameter
        // has the sprop- prefix.
        QTest::newRow("other codecs untouched") << "a=fmtp:0 sprop-x=1"
                                                << "a=fmtp:0 sprop-x=1";
    }

    void opusSenderParametersOfTheFarEndGo() {
        QFETCH(QString, format);
        QFETCH(QString, expected);
        // replace() edits in place, hence the copy of the constant. The altered offer also
        // announces one Opus channel, and the a=ptime line after the format shows that removing a
        // line does not take its neighbour along.
        const QString offer = QString(kOffer).replace("a=rtpmap:107 OPUS/48000/2\r\n",
                                                      "a=rtpmap:107 OPUS/48000/1\r\n" + format + "\r\na=ptime:40\r\n");
        const QString accepted = withoutOpusSenderParameters(offer);
        // The channel count is put back from 1 to 2, the form in which Opus is written in an
        // rtpmap whether or not the audio is stereo.
        QVERIFY2(accepted.contains("a=rtpmap:107 OPUS/48000/2\r\n"), qPrintable(accepted));
        QVERIFY(accepted.contains("a=ptime:40\r\n"));
        // An empty expectation needs its own check: searching for an empty text plus a line end
        // would succeed in any description.
        if (expected.isEmpty())
            QVERIFY2(!accepted.contains("a=fmtp:"), qPrintable(accepted));
        else
            QVERIFY2(accepted.contains(expected + "\r\n"), qPrintable(accepted));
        // The clean-up may change parameters but not the mapping from codec to payload number,
        // which later codec selection relies on.
        QCOMPARE(payloadTypesOffered(accepted), payloadTypesOffered(offer));
    }

    void answerThatDropsOfferedMediaIsSeen() {
        QVERIFY(!answerRejectsOfferedMedia(kOffer, kOffer));
        // In SDP a media section is refused by answering with port 0, so 9 in the offer against 0
        // in the answer counts as a rejection.
        QVERIFY(answerRejectsOfferedMedia(kOffer, QString(kOffer).replace("m=audio 9 ", "m=audio 0 ")));
        // Port 0 on both sides is no rejection, since the offer had already switched that section
        // off.
        QVERIFY(!answerRejectsOfferedMedia(QString(kOffer).replace("m=audio 9 ", "m=audio 0 "),
                                           QString(kOffer).replace("m=audio 9 ", "m=audio 0 ")));
        const QString withVideo = kOffer + "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=rtpmap:96 VP8/90000\r\n";
        // Refusing video does not count while the audio is accepted, whether the video section
        // comes back with port 0 or, as in the next check, is left out.
        QVERIFY(!answerRejectsOfferedMedia(withVideo, QString(withVideo).replace("m=video 9 ", "m=video 0 ")));
        QVERIFY(!answerRejectsOfferedMedia(withVideo, kOffer));
    }

    void earlierDescriptionAnswersWithASettledRole() {
        const QString theirs = QString(kOffer).replace("a=mid:audio0\r\n", "a=mid:audio0\r\na=setup:actpass\r\n");
        const QString oursActive = QString(kOffer).replace("a=mid:audio0\r\n", "a=mid:audio0\r\na=setup:active\r\n");
        // The first argument is the description to recast and the second is the one it has to
        // answer. An offer may say actpass, but an answer must name one DTLS role, so it becomes
        // the opposite of the other side's active.
        QVERIFY(asAnswerTo(theirs, oursActive).contains("a=setup:passive\r\n"));
        QVERIFY(!asAnswerTo(theirs, oursActive).contains("actpass"));
        const QString theirsActive = oursActive;
        // A role that is already settled is kept, and the description comes back unchanged even
        // though the other side says actpass.
        QCOMPARE(asAnswerTo(theirsActive, theirs), theirsActive);
    }

    void directionIsReadAndRewritten_data() {
        QTest::addColumn<MediaDirection>("direction");
        QTest::addColumn<QString>("attribute");
        QTest::newRow("sendrecv") << MediaDirection::SendRecv << "a=sendrecv";
        QTest::newRow("sendonly") << MediaDirection::SendOnly << "a=sendonly";
        QTest::newRow("recvonly") << MediaDirection::RecvOnly << "a=recvonly";
        QTest::newRow("inactive") << MediaDirection::Inactive << "a=inactive";
    }

    void directionIsReadAndRewritten() {
        QFETCH(MediaDirection, direction);
        QFETCH(QString, attribute);
        const QString sdp = withAudioDirection(kOffer, direction);
        // Counting all four spellings proves that the old attribute is replaced. If the new one
        // were merely added, the offer's a=sendrecv would make the count 2.
        QCOMPARE(sdp.count(QRegularExpression("a=(sendrecv|sendonly|recvonly|inactive)")), 1);
        QVERIFY(sdp.contains(attribute + "\r\n"));
        QCOMPARE(audioDirection(sdp), direction);
    }

    void directionFallsBackToSessionLevelThenSendRecv() {
        QString sessionLevel = kOffer;
        // Text placed after the t= line stands before the first m= line, which makes the attribute
        // session-level: it applies to media sections that state no direction themselves.
        sessionLevel.remove("a=sendrecv\r\n").replace("t=0 0\r\n", "t=0 0\r\na=sendonly\r\n");
        QCOMPARE(audioDirection(sessionLevel), MediaDirection::SendOnly);
        QCOMPARE(audioDirection(QString(kOffer).remove("a=sendrecv\r\n")), MediaDirection::SendRecv);
        // Writing a direction must also clear the session-level one; otherwise the text would hold
        // two statements that disagree.
        QVERIFY(!withAudioDirection(sessionLevel, MediaDirection::Inactive).contains("a=sendonly"));
    }

    void directionAlgebra() {
        QCOMPARE(reversed(MediaDirection::SendOnly), MediaDirection::RecvOnly);
        QCOMPARE(reversed(MediaDirection::Inactive), MediaDirection::Inactive);
        // Reversing RecvOnly gives SendOnly, and what SendOnly has in common with that is
        // SendOnly. The far end's direction has to be reversed like this before it can be combined
        // with the local one.
        QCOMPARE(common(MediaDirection::SendOnly, reversed(MediaDirection::RecvOnly)), MediaDirection::SendOnly);
        QCOMPARE(common(MediaDirection::SendRecv, MediaDirection::Inactive), MediaDirection::Inactive);
    }

    void codecsAreFoundInOffersAndAnswers() {
        const auto offered = payloadTypesOffered(kOffer);
        QCOMPARE(offered.value(AudioCodec::Opus), 107);
        QCOMPARE(offered.value(AudioCodec::Pcmu), 0);
        // The caps must carry the number from the offer, because 107 is a dynamic payload type
        // whose meaning exists only within this negotiation.
        QVERIFY(codecPreferenceCaps({AudioCodec::Opus}, offered).contains("payload=107"));

        // Only the order on the m= line is swapped; the rtpmap lines keep theirs. PCMU is then
        // expected, so the first payload number on the m= line decides the codec.
        const auto chosen = codecFromAnswer(QString(kOffer).replace("SAVPF 107 0", "SAVPF 0 107"));
        QVERIFY(chosen);
        QCOMPARE(chosen->codec, AudioCodec::Pcmu);
        QCOMPARE(chosen->payloadType, 0);
        // A refused section yields no codec even though its payload list is still readable.
        QVERIFY(!codecFromAnswer(QString(kOffer).replace("m=audio 9", "m=audio 0")));
        QVERIFY(!codecFromAnswer("garbage"));
    }

    void iceServersBecomeWebRtcBinAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("credential");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stun") << "stun:stun.example.org:3478"
                              << ""
                              << ""
                              << "stun://stun.example.org:3478";
        QTest::newRow("stun ignores credentials") << "stun:stun.example.org"
                                                  << "u"
                                                  << "p"
                                                  << "stun://stun.example.org";
        // User name and password are percent-encoded before they go in front of the host: the
        // blank becomes %20, @ becomes %40 and / becomes %2F. A raw @ would end the credentials
        // too early. The transport query is carried over.
        QTest::newRow("turn with credentials") << "turn:turn.example.org:3478?transport=udp"
                                               << "agent 7"
                                               << "p@ss:w/rd"
                                               << "turn://agent%207:p%40ss:w%2Frd@turn.example.org:3478?transport=udp";
        QTest::newRow("turns") << "turns:turn.example.org:5349"
                               << "a"
                               << "b"
                               << "turns://a:b@turn.example.org:5349";
        QTest::newRow("web address") << "https://evil.example.org"
                                     << ""
                                     << ""
                                     << "";
        QTest::newRow("no host") << "turn:"
                                 << ""
                                 << ""
                                 << "";
    }

    void iceServersBecomeWebRtcBinAddresses() {
        QFETCH(QString, url);
        QFETCH(QString, username);
        QFETCH(QString, credential);
        QFETCH(QString, expected);
        // A missing result is turned into an empty string, so the rows that must be refused can be
        // written as "" in the table.
        QCOMPARE(toWebRtcBinUri({url, username, credential}).value_or(QString()), expected);
    }
};

} // namespace kivora::media

// The generated main creates no GUI application, so the tests run without a display. The moc
// include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(kivora::media::MediaSdpTest)
#include "test_media_sdp.moc"

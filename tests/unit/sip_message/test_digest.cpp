// Digest responses against the worked examples of RFC 2617 §3.5 and RFC 7616 §3.9.1, the
// legacy and -sess forms against independently computed values, and the challenge/answer
// flow with nonce counting.

#include "libs/sip/message/digest_auth.h"
#include "unit/sip_message/sip_test_text.h"

#include <QtTest>

namespace kivora::sip {

// Table-driven slots check the hash and the challenge reader in isolation; the last two slots
// drive DigestAuthenticator, which keeps a challenge and a nonce count between calls.
class DigestTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row holds one full set of digest inputs and the expected hex response. The algorithm
    // travels as an int and is cast back to the enum in responses().
    void responses_data() {
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("realm");
        QTest::addColumn<QString>("nonce");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("qop");
        QTest::addColumn<QString>("cnonce");
        QTest::addColumn<uint>("nc");
        QTest::addColumn<QString>("expected");
        // The password has a capital "Of" here, while the RFC 7616 rows use "of". Inputs are
        // hashed byte for byte, so making the rows uniform would break the expected values.
        QTest::newRow("RFC 2617 3.5") << int(DigestAlgorithm::Md5) << "Mufasa"
                                      << "Circle Of Life"
                                      << "testrealm@host.com"
                                      << "dcd98b7102dd2f0e8b11d0f600bfb0c093"
                                      << "GET"
                                      << "/dir/index.html"
                                      << "auth"
                                      << "0a4f113b" << 1u << "6629fae49393a05397450978507c4ef1";
        QTest::newRow("RFC 7616 MD5") << int(DigestAlgorithm::Md5) << "Mufasa"
                                      << "Circle of Life"
                                      << "http-auth@example.org"
                                      << "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v"
                                      << "GET"
                                      << "/dir/index.html"
                                      << "auth"
                                      << "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ" << 1u
                                      << "8ca523f5e9506fed4657c9700eebdbec";
        // Same inputs as the MD5 row above, so only the hash function can explain the different
        // result: 64 hex digits instead of 32.
        QTest::newRow("RFC 7616 SHA-256") << int(DigestAlgorithm::Sha256) << "Mufasa"
                                          << "Circle of Life"
                                          << "http-auth@example.org"
                                          << "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v"
                                          << "GET"
                                          << "/dir/index.html"
                                          << "auth"
                                          << "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ" << 1u
                                          << "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1";
        // Repeats the first row with an empty qop, which selects the older formula: the nonce is
        // hashed with just the two inner digests. The count of 1 and the cnonce play no part in
        // it, hence a different response from the same credentials.
        QTest::newRow("legacy, no qop") << int(DigestAlgorithm::Md5) << "Mufasa"
                                        << "Circle Of Life"
                                        << "testrealm@host.com"
                                        << "dcd98b7102dd2f0e8b11d0f600bfb0c093"
                                        << "GET"
                                        << "/dir/index.html"
                                        << ""
                                        << "" << 1u << "670fd8c2df070c60b045671b8b24ff02";
        // The -sess forms hash the credentials digest again together with nonce and cnonce, so the
        // cnonce enters the result twice. A count of 2 also shows that the caller's nc reaches the
        // hash, where it is written as 00000002.
        QTest::newRow("MD5-sess") << int(DigestAlgorithm::Md5Sess) << "bob"
                                  << "zanzibar"
                                  << "example.com"
                                  << "n0nce"
                                  << "REGISTER"
                                  << "sip:example.com"
                                  << "auth"
                                  << "c0ffee" << 2u << "a5ba5fd531d5d1302edcd54dfef61095";
        QTest::newRow("SHA-256-sess") << int(DigestAlgorithm::Sha256Sess) << "bob"
                                      << "zanzibar"
                                      << "example.com"
                                      << "n0nce"
                                      << "REGISTER"
                                      << "sip:example.com"
                                      << "auth"
                                      << "c0ffee" << 2u
                                      << "fa374ba8c81336846aceef5ab82bbacdc751f926c9b9949cee1213c96705ae48";
    }

    // Runs once for each row of responses_data(). computeDigestResponse() gets everything it needs
    // from the input struct, nonce count and cnonce included, which is what makes fixed expected
    // values possible.
    void responses() {
        QFETCH(int, algorithm);
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, realm);
        QFETCH(QString, nonce);
        QFETCH(QString, method);
        QFETCH(QString, uri);
        QFETCH(QString, qop);
        QFETCH(QString, cnonce);
        QFETCH(uint, nc);
        QFETCH(QString, expected);
        DigestInput in;
        in.algorithm = DigestAlgorithm(algorithm);
        in.username = username.toStdString();
        in.password = password.toStdString();
        in.realm = realm.toStdString();
        in.nonce = nonce.toStdString();
        in.method = method.toStdString();
        in.digestUri = uri.toStdString();
        in.qop = qop.toStdString();
        in.cnonce = cnonce.toStdString();
        in.nonceCount = nc;
        QCOMPARE(computeDigestResponse(in), expected.toStdString());
    }

    // Rows with usable false carry 0 and false only to fill the remaining columns;
    // challengesAreRead() doesn't look at them.
    void challengesAreRead_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<bool>("qopAuth");
        // Without an algorithm parameter the challenge means MD5, and without qop there is no
        // "auth" on offer, so the answer has to take the legacy form.
        QTest::newRow("md5 default") << "Digest realm=\"example.com\", nonce=\"abc\"" << true
                                     << int(DigestAlgorithm::Md5) << false;
        // "auth" stands second, after "auth-int", so the list must be split and trimmed; comparing
        // the whole value or its first entry would miss it. The lower-case sha-256 checks that
        // algorithm names are matched without regard to case.
        QTest::newRow("sha-256 with qop list")
            << "Digest realm=\"example.com\", nonce=\"abc\", qop=\"auth-int, auth\", algorithm=sha-256" << true
            << int(DigestAlgorithm::Sha256) << true;
        QTest::newRow("unknown algorithm")
            << "Digest realm=\"r\", nonce=\"n\", algorithm=SHA-512-256" << false << 0 << false;
        QTest::newRow("no nonce") << "Digest realm=\"r\"" << false << 0 << false;
        // Has both realm and nonce, so the scheme name is the one thing that can rule it out.
        QTest::newRow("other scheme") << "Basic realm=\"r\", nonce=\"n\"" << false << 0 << false;
    }

    void challengesAreRead() {
        QFETCH(QString, header);
        QFETCH(bool, usable);
        QFETCH(int, algorithm);
        QFETCH(bool, qopAuth);
        const auto parsed = AuthHeader::parse(header.toStdString());
        // Parsing must succeed even for the unusable rows: AuthHeader accepts any of these schemes
        // and algorithms, and the refusal is left to DigestChallenge::fromHeader().
        QVERIFY(parsed);
        const auto challenge = DigestChallenge::fromHeader(*parsed);
        QCOMPARE(challenge.has_value(), usable);
        // An unusable row leaves the optional empty, so its fields may be read only inside this
        // branch.
        if (usable) {
            QCOMPARE(int(challenge->algorithm), algorithm);
            QCOMPARE(challenge->offersQopAuth(), qopAuth);
        }
    }

    // Follows one authenticator through two requests on the same nonce and a third on a new one.
    // The order matters, because each authorize() call advances the count that the next check
    // expects.
    void answersChallengesAndCountsNonces() {
        const auto header = AuthHeader::parse(
            "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\","
            " opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");
        DigestAuthenticator auth("Mufasa", "Circle Of Life");
        QVERIFY(auth.setChallenge(*DigestChallenge::fromHeader(*header)));

        // Passing a fixed cnonce makes the answer reproducible. With count 1 the inputs equal the
        // "RFC 2617 3.5" row, so the same response, 6629fae4..., must come out.
        const AuthHeader first = auth.authorize("GET", "/dir/index.html", "0a4f113b");
        // The whole text is compared, so parameter order and quoting count too: qop and nc are
        // unquoted and opaque comes back unchanged. The challenge named no algorithm, and the
        // answer names none either.
        QCOMPARE(
            first.toString(),
            "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
            "uri=\"/dir/index.html\", response=\"6629fae49393a05397450978507c4ef1\", cnonce=\"0a4f113b\", "
            "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\", qop=auth, nc=00000001");

        // Without a cnonce argument the authenticator makes up its own, 16 characters long. The
        // count has moved on to 2, so the response differs although method and URI are the same.
        const AuthHeader second = auth.authorize("GET", "/dir/index.html");
        QCOMPARE(second.params.value("nc").value(), "00000002");
        QCOMPARE(second.params.value("cnonce")->size(), std::size_t(16));
        QVERIFY(second.params.value("response") != first.params.value("response"));

        // A new nonce starts counting again.
        DigestChallenge fresh = *auth.challenge();
        // Only the nonce changes; realm, qop and opaque stay as they were. The next answer must
        // therefore say 00000001, where a count that ran on would give 00000003.
        fresh.nonce = "other";
        auth.setChallenge(fresh);
        QCOMPARE(auth.authorize("GET", "/").params.value("nc").value(), "00000001");
    }

    // The challenge is filled in by hand and its qop is left unset. Count and cnonce have a
    // meaning only together with qop, so all three must be absent from the answer.
    void legacyAnswerHasNoQopFields() {
        DigestAuthenticator auth("bob", "zanzibar");
        DigestChallenge c;
        c.realm = "biloxi.example.com";
        c.nonce = "n";
        c.algorithm = DigestAlgorithm::Sha256;
        // Marks the algorithm as named by the server, and the answer then repeats it as SHA-256.
        // In the test above the server named none and the parameter stayed out.
        c.algorithmGiven = true;
        QVERIFY(auth.setChallenge(c));
        const AuthHeader h = auth.authorize("REGISTER", "sip:biloxi.example.com");
        QVERIFY(!h.params.has("qop"));
        QVERIFY(!h.params.has("nc"));
        QVERIFY(!h.params.has("cnonce"));
        QCOMPARE(h.params.value("algorithm").value(), "SHA-256");
        // A SHA-256 digest is 32 bytes, written as 64 hex digits.
        QCOMPARE(h.params.value("response")->size(), std::size_t(64));
    }
};

} // namespace kivora::sip

// The guiless main creates no GUI application, so these tests run without a display.
QTEST_GUILESS_MAIN(kivora::sip::DigestTest)
#include "test_digest.moc"

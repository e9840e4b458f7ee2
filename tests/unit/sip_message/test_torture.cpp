// The RFC 4475 torture messages, read as bytes: each must be accepted or refused as
// cases.csv says, and every accepted one must survive a write/parse/write round trip.

#include "libs/sip/message/sip_message.h"
#include "unit/sip_message/sip_test_text.h"

#include <QtTest>

namespace kivora::sip {
using kivora::Result;

namespace {

// Feeds stored fixture files, as raw bytes, to SipMessage::parse and checks what comes back. One
// data-driven test takes file names and verdicts from cases.csv. The other tests pin exact field
// values of chosen fixtures, where a parser could split, decode or frame wrongly. The tests share
// no parsed state, so they can run alone or in any order, but all need KIVORA_SOURCE_DIR to point
// at the source tree.
QString tortureDir() {
    return qEnvironmentVariable("KIVORA_SOURCE_DIR") + QStringLiteral("/tests/data/sip/sip-torture/");
}

QByteArray readFixture(const QString &name) {
    QFile f(tortureDir() + name);
    // Opened without QIODevice::Text, so line endings reach the parser untouched. QVERIFY can't be
    // used here because it returns without a value, hence qFatal, which ends the whole run.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(f.fileName()));
    return f.readAll();
}

// The explicit size keeps NUL bytes inside the view. The view owns nothing and is valid only while
// the array lives unchanged.
std::string_view bytes(const QByteArray &a) { return {a.constData(), std::size_t(a.size())}; }

// The message keeps its own copy of the bytes, so the buffer may go right after.
Result<SipMessage> parseFixture(const QString &name) { return SipMessage::parse(bytes(readFixture(name))); }

} // namespace

// The class is declared in a .cpp file, so the .moc include at the end must stay. Qt Test runs a
// slot ending in _data first to supply rows to the slot of the same name.
class TortureTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void behavesAsListed_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("mustParse");
        QFile csv(tortureDir() + QStringLiteral("cases.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly | QIODevice::Text));
        csv.readLine(); // header
        int rows = 0;
        while (!csv.atEnd()) {
            const QString line = QString::fromUtf8(csv.readLine()).trimmed();
            if (line.isEmpty())
                continue;
            const QString file = line.section(',', 0, 0);
            // Section -1 is the last field, so columns in between are ignored. A line with no
            // comma yields the whole line for both fields and fails the check below.
            const QString expected = line.section(',', -1);
            QVERIFY2(expected == "parse" || expected == "reject", qPrintable(line));
            QTest::newRow(qPrintable(file)) << file << (expected == "parse");
            ++rows;
        }
        // Catches a truncated list; adding or removing a case means changing this number too.
        QCOMPARE(rows, 50);
    }

    void behavesAsListed() {
        QFETCH(QString, file);
        QFETCH(bool, mustParse);
        const Result<SipMessage> result = parseFixture(file);
        if (!mustParse) {
            QVERIFY2(!result, "accepted a message that must be refused");
            QVERIFY(!result.error().isEmpty());
            return;
        }
        QVERIFY2(result, qPrintable(result.error()));
        const std::string written = result->toString();
        const Result<SipMessage> again = SipMessage::parse(written);
        QVERIFY2(again, qPrintable(again.error()));
        // The second writing is compared with the first, not with the fixture, so the writer may
        // normalise the original layout.
        QCOMPARE(QByteArray::fromStdString(again->toString()), QByteArray::fromStdString(written));
        // Equal text alone doesn't show that both parses put the body's start and end in the same
        // place.
        QCOMPARE(QByteArray::fromStdString(std::string(again->body())),
                 QByteArray::fromStdString(std::string(result->body())));
    }

    void tortuousInviteReadsRight() {
        const Result<SipMessage> r = parseFixture("TC_WSINV.dat");
        QVERIFY(r);
        const SipMessage &m = *r;
        QCOMPARE(m.method(), "INVITE");
        QVERIFY(m.requestUri().params.has("unknownparam"));
        QCOMPARE(m.to()->tag().value(), "1918181833n");
        // The expected name ends in one backslash and one quote, with the quoted-string escapes
        // already undone.
        QCOMPARE(m.from()->displayName, "J Rosenberg \\\"");
        QCOMPARE(m.from()->tag().value(), "98asjd8");
        QCOMPARE(m.maxForwards().value(), 68u);
        QCOMPARE(m.cseq()->number, 9u);
        QCOMPARE(m.cseq()->method, "INVITE");
        const auto vias = m.vias();
        QCOMPARE(vias.size(), std::size_t(3));
        QCOMPARE(vias[0].transport, "UDP");
        QCOMPARE(vias[1].transport, "TCP");
        QCOMPARE(vias[1].host, "spindle.example.com");
        QCOMPARE(vias[2].branch().value(), "z9hG4bK30239");
        QCOMPARE(m.headerValue("NewFangledHeader").value(), "newfangled value continued newfangled value");
        QCOMPARE(m.headerValue(HeaderId::Subject).value(), "");
        const auto contacts = m.contacts();
        QCOMPARE(contacts.size(), std::size_t(1));
        QCOMPARE(contacts[0].displayName, "Quoted string \"\"");
        QCOMPARE(contacts[0].params.value("newparam").value(), "newvalue");
        QVERIFY(contacts[0].params.has("secondparam"));
        QCOMPARE(contacts[0].params.value("q").value(), "0.33");
        QCOMPARE(m.routes().at(0).uri.params.size(), std::size_t(3));
        QCOMPARE(m.body().size(), std::size_t(150));
    }

    void escapesAreDecoded() {
        const Result<SipMessage> r = parseFixture("TC_ESC01_V.dat");
        QVERIFY(r);
        // The user part itself holds a colon and an at sign, so the URI must be split before its
        // escapes are decoded.
        QCOMPARE(r->requestUri().user, "sips:user@example.com");
        QCOMPARE(r->to()->uri.user, "user");
        QCOMPARE(r->from()->uri.user, "I have spaces");
        const auto contact = r->contacts().at(0);
        QCOMPARE(contact.uri.user, "caller");
        QVERIFY(contact.uri.params.has("lr"));
        // Decoding must happen only once: a second pass would turn %41 into A.
        QCOMPARE(contact.uri.params.value("name").value(), "value%41");

        const Result<SipMessage> nulls = parseFixture("TC_ESCNULL_V.dat");
        QVERIFY(nulls);
        // The length is needed because a plain literal would stop at the NUL: 5 + 1 + 5 = 11
        // bytes.
        QCOMPARE(nulls->to()->uri.user, std::string("null-\0-null", 11));
        QCOMPARE(nulls->contacts().at(1).uri.user, std::string("\0\0", 2));
    }

    void unusualCharactersSurvive() {
        const Result<SipMessage> r = parseFixture("TC_INTMETH.dat");
        QVERIFY(r);
        const SipMessage &m = *r;
        QCOMPARE(m.method(), "!interesting-Method0123456789_*+`.%indeed'~");
        // Semicolons and a question mark belong to the user part here, so they can't be taken as
        // the start of parameters or headers.
        QCOMPARE(m.requestUri().user, "1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*");
        QCOMPARE(m.requestUri().password.value(), "&it+has=1,weird!*pas$wo~d_too.(doesn't-it)");
        // The 17 bytes count the embedded NUL and both control characters.
        QCOMPARE(m.to()->displayName, std::string("BEL:\x07 NUL:\0 DEL:\x7f", 17));
        QCOMPARE(m.from()->displayName, "token1~` token2'+_ token3*%!.-");
        QCOMPARE(m.from()->tag().value(), "_token~1'+`*%!-.");
        QCOMPARE(m.callId(), "intmeth.word%ZK-!.*_+'@word`~)(><:\\/\"][?}{");
    }

    void framingEdgeCases() {
        const Result<SipMessage> twice = parseFixture("TC_DBLREQ.dat");
        QVERIFY(twice);
        QCOMPARE(twice->method(), "REGISTER");
        // Whatever follows the first request in the buffer must not be taken as its body.
        QVERIFY(twice->body().empty());

        const Result<SipMessage> noLength = parseFixture("TC_INV2543_I.dat");
        QVERIFY(noLength);
        // Without a Content-Length, the bytes after the headers must still be kept as the body.
        QVERIFY(noLength->body().starts_with("v=0"));

        const Result<SipMessage> noReason = parseFixture("TC_NOREASON_V.dat");
        QVERIFY(noReason);
        QCOMPARE(noReason->statusCode(), 100);
        QCOMPARE(noReason->reasonPhrase(), "");

        const Result<SipMessage> multipart = parseFixture("TC_MPART01.dat");
        QVERIFY(multipart);
        // Multipart content is counted whole, as one undivided body.
        QCOMPARE(multipart->body().size(), std::size_t(553));
    }
};

} // namespace kivora::sip

QTEST_GUILESS_MAIN(kivora::sip::TortureTest)
#include "test_torture.moc"

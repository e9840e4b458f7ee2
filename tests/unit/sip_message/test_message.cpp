// Whole messages: reading every part, building and writing, editing, the size caps, and
// deriving responses.

#include "libs/sip/message/message_factory.h"
#include "libs/sip/message/sip_ids.h"
#include "libs/sip/message/sip_message.h"
#include "unit/sip_message/sip_test_text.h"

#include <QtTest>

#include <set>

namespace kivora::sip {
using kivora::Result;

namespace {

// Lets the messages below be written with plain \n. Every \n gains a \r, so the input must not
// contain \r\n already: that would become \r\r\n. "v=0\n" is four characters and comes out as five
// bytes, the length buildsARequest() expects.
std::string crlf(std::string_view lines) {
    std::string out;
    for (char c : lines) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

// Mixes the forms a parser has to cope with: compact names (v, t, f, i, m, l) beside full ones, a
// Supported field folded over two lines, and a quoted parameter that contains angle brackets.
// Several tests share it, and their expected values are tied to this text.
const std::string registerRequest = crlf("REGISTER sip:registrar.example.com SIP/2.0\n"
                                         "v: SIP/2.0/WSS df7jal23ls0d.invalid;branch=z9hG4bKnashds7\n"
                                         "Max-Forwards: 70\n"
                                         "t: Bob <sip:bob@example.com>\n"
                                         "f: Bob <sip:bob@example.com>;tag=456248\n"
                                         "i: 843817637684230@998sdasdh09\n"
                                         "CSeq: 1826 REGISTER\n"
                                         "m: "
                                         "<sip:bob@df7jal23ls0d.invalid;transport=ws>;expires=7200;reg-id=1;+sip."
                                         "instance=\"<urn:uuid:00000000-0000-1000-8000-AABBCCDDEEFF>\"\n"
                                         "Supported: path, outbound,\n"
                                         " gruu\n"
                                         "Authorization: Digest username=\"bob\", realm=\"example.com\", nonce=\"n1\", "
                                         "uri=\"sip:example.com\", response=\"00\"\n"
                                         "l: 0\n"
                                         "\n");

// Shortens the calls below. Without a second argument the default ParseLimits apply, the same ones
// enforcesSizeCaps_data() measures its inputs by.
Result<SipMessage> parse(std::string_view text, const ParseLimits &limits = {}) {
    return SipMessage::parse(text, limits);
}

} // namespace

// Slots named with _data feed the slot of the same name; the others build or parse their own
// messages and share nothing but the constant request above.
class MessageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsEveryPart() {
        const Result<SipMessage> r = parse(registerRequest);
        // Prints the parser's reason on failure; going on to dereference a failed result would be
        // invalid.
        QVERIFY2(r, qPrintable(r.error()));
        const SipMessage &m = *r;
        QVERIFY(m.isRequest());
        QCOMPARE(m.method(), "REGISTER");
        QCOMPARE(m.requestUri().host, "registrar.example.com");
        QCOMPARE(m.topVia()->transport, "WSS");
        // The accessors are asked for Via, To, From and the rest by their meaning, although the
        // request spells them v, t and f, so compact names must map to the same headers.
        QCOMPARE(m.topVia()->branch().value(), "z9hG4bKnashds7");
        QCOMPARE(m.maxForwards().value(), 70u);
        QCOMPARE(m.to()->displayName, "Bob");
        QCOMPARE(m.from()->tag().value(), "456248");
        QCOMPARE(m.callId(), "843817637684230@998sdasdh09");
        QCOMPARE(m.cseq()->number, 1826u);
        const auto contacts = m.contacts();
        // The +sip.instance value has its own <...> inside quotes, which must neither end the
        // address nor start a second contact.
        QCOMPARE(contacts.size(), std::size_t(1));
        QCOMPARE(contacts[0].params.value("reg-id").value(), "1");
        // The third entry stands on the folded line. The fold has to be joined before the list is
        // split, and the blanks around each entry dropped.
        QCOMPARE(m.supported(), (std::vector<std::string>{"path", "outbound", "gruu"}));
        QCOMPARE(m.authHeaders(HeaderId::Authorization).at(0).params.value("username").value(), "bob");
        // The lookup by name ignores case and also finds the header under its compact form, since
        // the request only says "l: 0".
        QCOMPARE(m.headerValue("CONTENT-LENGTH").value(), "0");
        QVERIFY(m.body().empty());
    }

    // Writing replaces the compact names with full ones and puts a folded field on one line.
    // Parsing that output and writing it again must give identical text, so a message passed on
    // repeatedly doesn't drift.
    void writesCanonicallyAndStably() {
        const Result<SipMessage> r = parse(registerRequest);
        QVERIFY(r);
        const std::string written = r->toString();
        QVERIFY(written.starts_with("REGISTER sip:registrar.example.com SIP/2.0\r\nVia: SIP/2.0/WSS"));
        QVERIFY(written.find("\r\nCall-ID: 843817637684230@998sdasdh09\r\n") != std::string::npos);
        QVERIFY(written.find("\r\nSupported: path, outbound, gruu\r\n") != std::string::npos);
        // Content-Length is the final header, directly before the empty line.
        QVERIFY(written.ends_with("\r\nContent-Length: 0\r\n\r\n"));
        const Result<SipMessage> again = parse(written);
        QVERIFY(again);
        QCOMPARE(again->toString(), written);
    }

    // Builds a message from typed parts and compares the exact bytes, then parses them back.
    // Headers come out in the order they were added, so reordering the calls changes the expected
    // text.
    void buildsARequest() {
        SipMessage invite = SipMessage::makeRequest("INVITE", Uri::sip("bob", "biloxi.example.com"));
        Via via;
        via.transport = "WSS";
        via.host = "df7jal23ls0d.invalid";
        via.params.set("branch", "z9hG4bK776asdhds");
        // A parameter set without a value is written as a bare name: ";rport", with no equals
        // sign.
        via.params.set("rport");
        invite.addHeader(HeaderId::Via, via.toString());
        invite.addHeader(HeaderId::MaxForwards, "70");
        NameAddress from{"Kivora", Uri::sip("1001", "pbx.example.com"), {}};
        from.params.set("tag", "1928301774");
        invite.addHeader(HeaderId::From, from.toString());
        invite.addHeader(HeaderId::To, "<sip:bob@biloxi.example.com>");
        invite.addHeader(HeaderId::CallId, "a84b4c76e66710");
        invite.addHeader(HeaderId::CSeq, CSeq{1, "INVITE"}.toString());
        invite.addHeader("X-Custom", "yes");
        // Sets the body and its Content-Type together. No Content-Length is added by hand; the
        // writer derives 5 from the bytes of "v=0\r\n".
        invite.setBody("v=0\r\n", "application/sdp");

        QCOMPARE(invite.toString(), crlf("INVITE sip:bob@biloxi.example.com SIP/2.0\n"
                                         "Via: SIP/2.0/WSS df7jal23ls0d.invalid;branch=z9hG4bK776asdhds;rport\n"
                                         "Max-Forwards: 70\n"
                                         "From: \"Kivora\" <sip:1001@pbx.example.com>;tag=1928301774\n"
                                         "To: <sip:bob@biloxi.example.com>\n"
                                         "Call-ID: a84b4c76e66710\n"
                                         "CSeq: 1 INVITE\n"
                                         "X-Custom: yes\n"
                                         "Content-Type: application/sdp\n"
                                         "Content-Length: 5\n"
                                         "\n"
                                         "v=0\n"));
        const Result<SipMessage> back = parse(invite.toString());
        QVERIFY2(back, qPrintable(back.error()));
        // Compares the complete address, so display name, URI and tag must all survive quoting and
        // parsing.
        QCOMPARE(back->from(), std::optional<NameAddress>(from));
        QCOMPARE(back->body(), "v=0\r\n");
    }

    // Applies a chain of edits to one message. Later checks rely on earlier steps: the Via
    // prepended first is counted again near the end, after the message has been written and
    // parsed.
    void editsHeaders() {
        SipMessage m = parse(registerRequest).value();
        // Prepending puts the new Via above the existing one, so topVia() must now return the
        // proxy's.
        m.prependHeader(HeaderId::Via, "SIP/2.0/WSS proxy.example.com;branch=z9hG4bKtop");
        QCOMPARE(m.vias().size(), std::size_t(2));
        QCOMPARE(m.topVia()->host, "proxy.example.com");

        // Typed values follow edits.
        QCOMPARE(m.from()->tag().value(), "456248");
        // From was read just before this edit on purpose: a parsed value kept from that reading
        // would still give 456248 instead of 99.
        m.setHeader(HeaderId::From, "<sip:carol@example.com>;tag=99");
        QCOMPARE(m.from()->tag().value(), "99");
        m.removeHeader(HeaderId::Contact);
        QVERIFY(m.contacts().empty());
        m.addHeader(HeaderId::Contact, "<sip:carol@c.invalid;transport=ws>");
        QCOMPARE(m.contacts().at(0).uri.host, "c.invalid");

        m.addHeader(HeaderId::Route, "<sip:p1.example.com;lr>");
        m.addHeader(HeaderId::Route, "<sip:p2.example.com;lr>");
        // Setting replaces every field of that name, so the two Route entries added above shrink
        // to this one.
        m.setHeader(HeaderId::Route, "<sip:only.example.com;lr>");
        QCOMPARE(m.headerValues(HeaderId::Route), (std::vector<std::string_view>{"<sip:only.example.com;lr>"}));
        m.removeHeader(HeaderId::Route);
        QVERIFY(!m.hasHeader(HeaderId::Route));

        m.setHeader("X-Trace", "one");
        // Names without a HeaderId of their own are matched by text, ignoring case. The second
        // call therefore overwrites X-Trace instead of adding a field, and HeaderId::Other still
        // finds one.
        m.setHeader("x-trace", "two");
        QCOMPARE(m.headerValues(HeaderId::Other).size(), std::size_t(1));
        QCOMPARE(m.headerValue("X-TRACE").value(), "two");

        // A value can never smuggle in a header of its own.
        m.setHeader(HeaderId::Subject, "hi\r\nVia: SIP/2.0/UDP evil");
        // The \r and the \n each turn into a space, hence the two spaces after "hi". The text that
        // looks like a Via stays part of the Subject.
        QCOMPARE(m.headerValue(HeaderId::Subject).value(), "hi  Via: SIP/2.0/UDP evil");
        // Line breaks and blanks at either end are dropped, not kept as spaces.
        m.setHeader(HeaderId::Organization, "\r\n  Example Inc\n");
        QCOMPARE(m.headerValue(HeaderId::Organization).value(), "Example Inc");
        const Result<SipMessage> written = parse(m.toString());
        QVERIFY(written);
        // Two is the original Via plus the prepended one; had the Subject text become a header,
        // there would be three.
        QCOMPARE(written->vias().size(), std::size_t(2));

        // Content-Length follows the body, whatever is asked.
        m.addHeader(HeaderId::ContentLength, "99");
        // The body "hello" has five bytes, so the message must say 5 despite the 99 added just
        // before.
        m.setBody("hello", "text/plain");
        QVERIFY(m.toString().ends_with("Content-Length: 5\r\n\r\nhello"));
        QCOMPARE(m.headerValue(HeaderId::ContentType).value(), "text/plain");
    }

    // Each row names the exact reason the parser must give. The reasons are part of the check, so
    // rewording an error message in the parser means changing it here as well.
    void refusesMalformedInput_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        // A valid start to which rows add one bad line. It has no closing empty line, so each row
        // supplies its own; used alone it is the "no header end" case.
        const std::string head = "OPTIONS sip:a@h SIP/2.0\r\nCSeq: 1 OPTIONS\r\n";
        QTest::newRow("empty") << QByteArray() << "no empty line after the header section";
        QTest::newRow("no header end") << QByteArray::fromStdString(head) << "no empty line after the header section";
        QTest::newRow("bad version") << QByteArray("OPTIONS sip:a@h SIP/3.0\r\n\r\n") << "unsupported SIP version";
        // Together with the next row this covers both sides of the rule that a status code has
        // exactly three digits.
        QTest::newRow("bad status code") << QByteArray("SIP/2.0 99 Low\r\n\r\n") << "malformed status code";
        QTest::newRow("four digit status") << QByteArray("SIP/2.0 2000 OK\r\n\r\n") << "malformed status code";
        QTest::newRow("no colon") << QByteArray::fromStdString(head + "Foobar roobar\r\n\r\n")
                                  << "malformed header line";
        // A line starting with whitespace continues the header before it, but here it follows the
        // start line and there is nothing to continue.
        QTest::newRow("leading whitespace line")
            << QByteArray("OPTIONS sip:a@h SIP/2.0\r\n folded\r\n\r\n") << "header line starts with whitespace";
        QTest::newRow("negative length") << QByteArray::fromStdString(head + "Content-Length: -1\r\n\r\n")
                                         << "malformed Content-Length";
        // Announces 10 bytes while only the 3 of "abc" follow, so the message is refused instead
        // of being given a short body.
        QTest::newRow("length beyond body") << QByteArray::fromStdString(head + "Content-Length: 10\r\n\r\nabc")
                                            << "Content-Length larger than the received body";
        QTest::newRow("cseq method mismatch") << QByteArray("INVITE sip:a@h SIP/2.0\r\nCSeq: 1 BYE\r\n\r\n")
                                              << "CSeq method does not match the request method";
        // 256 is the first value above the permitted range, which ends at 255.
        QTest::newRow("max-forwards over 255")
            << QByteArray::fromStdString(head + "Max-Forwards: 256\r\n\r\n") << "malformed Max-Forwards header";
        QTest::newRow("bad via") << QByteArray::fromStdString(head + "Via: SIP/2.0/UDP\r\n\r\n")
                                 << "malformed Via header";
        QTest::newRow("bad call-id") << QByteArray::fromStdString(head + "Call-ID: a b\r\n\r\n")
                                     << "malformed Call-ID header";
        QTest::newRow("uri headers in request line")
            << QByteArray("OPTIONS sip:a@h?Route=x SIP/2.0\r\n\r\n") << "Request-URI carries headers";
        QTest::newRow("bare LF inside a field")
            << QByteArray::fromStdString(head + "Subject: a\nb\r\n\r\n") << "stray line break in Subject";
        // Only the \r\n followed by a space is a fold. The extra \r before it is left over inside
        // the value and must be refused, not joined away with the fold.
        QTest::newRow("bare CR inside a folded field")
            << QByteArray::fromStdString(head + "Subject: a\r\r\n b\r\n\r\n") << "stray line break in Subject";
    }

    void refusesMalformedInput() {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        // Passes the length explicitly, so the view covers the row's bytes exactly, and the empty
        // row becomes a view of length 0.
        const Result<SipMessage> r = parse(std::string_view(text.constData(), std::size_t(text.size())));
        QVERIFY(!r);
        // Comparing the reason keeps a row from passing because the parser tripped over something
        // else.
        QCOMPARE(r.error(), reason);
    }

    // Inputs are sized from ParseLimits, but the expected reasons spell the numbers out, so a
    // changed default limit needs its text changed here too.
    void enforcesSizeCaps_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        const ParseLimits limits;
        const std::string head = "OPTIONS sip:a@h SIP/2.0\r\n";
        std::string many = head;
        // The <= makes one field more than allowed: 129 for a limit of 128.
        for (std::size_t i = 0; i <= limits.maxHeaderCount; ++i)
            many += "X-H: 1\r\n";
        QTest::newRow("too many headers") << QByteArray::fromStdString(many + "\r\n") << "more than 128 header fields";
        // The value alone is exactly 8192 characters; the nine of "Subject: " bring the field to
        // 8201, so the name has to count towards the limit.
        QTest::newRow("header too long")
            << QByteArray::fromStdString(head + "Subject: " + std::string(limits.maxHeaderBytes, 'a') + "\r\n\r\n")
            << "header field longer than 8192 bytes";
        // Neither line is too long by itself, at 4106 and 4097 characters. Only together do they
        // pass 8192, so the limit must hold for the joined field and folding can't be used to get
        // round it.
        QTest::newRow("folded header too long")
            << QByteArray::fromStdString(head + "Subject: a" + std::string(limits.maxHeaderBytes / 2, 'a') + "\r\n " +
                                         std::string(limits.maxHeaderBytes / 2, 'a') + "\r\n\r\n")
            << "header field longer than 8192 bytes";
        // One byte over the body limit. With the 27 bytes before it the message is 49180 bytes,
        // below the 65536 for a whole message, so only the body limit can apply.
        QTest::newRow("body too big") << QByteArray::fromStdString(head + "\r\n" +
                                                                   std::string(limits.maxBodyBytes + 1, 'b'))
                                      << "body larger than 49152 bytes";
        // This body exceeds its own limit as well, yet the reason must be the message size: that
        // check comes first.
        QTest::newRow("message too big") << QByteArray::fromStdString(head + "\r\n" +
                                                                      std::string(limits.maxMessageBytes, 'b'))
                                         << "message larger than 65536 bytes";
    }

    void enforcesSizeCaps() {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        const Result<SipMessage> r = parse(std::string_view(text.constData(), std::size_t(text.size())));
        QVERIFY(!r);
        QCOMPARE(r.error(), reason);
    }

    void acceptsWhatPeersSend() {
        // Keep-alive CRLFs before the start line, compact names, and a body framed by the frame.
        const Result<SipMessage> r = parse("\r\n\r\nSIP/2.0 180 Ringing\r\nv: SIP/2.0/WSS h;branch=z9hG4bK1\r\n"
                                           "Contact: *\r\nc: application/sdp\r\n\r\nv=0\r\n");
        QVERIFY2(r, qPrintable(r.error()));
        QCOMPARE(r->statusCode(), 180);
        QCOMPARE(r->reasonPhrase(), "Ringing");
        // "Contact: *" is a marker, not an address: it is reported by its own query and the
        // contact list stays empty.
        QVERIFY(r->isContactWildcard());
        QVERIFY(r->contacts().empty());
        QCOMPARE(r->contentType()->value, "application/sdp");
        QCOMPARE(r->body(), "v=0\r\n");
    }

    // A copy must not point into the parsed text or into the message it was copied from. The inner
    // block destroys both before the copy is read.
    void copiesOutliveTheOriginal() {
        std::optional<SipMessage> copy;
        {
            std::string bytes = registerRequest;
            const SipMessage original = parse(bytes).value();
            copy = original;
            // Same length, so the string overwrites its storage in place. Anything still looking
            // at those bytes would now see x's.
            bytes.assign(bytes.size(), 'x');
        }
        QCOMPARE(copy->callId(), "843817637684230@998sdasdh09");
        QCOMPARE(copy->toString(), parse(registerRequest)->toString());
    }

    void makesResponses() {
        // Two Vias and a Record-Route are there to show which headers a response copies and
        // whether their order is kept. To has no tag, so a tag in a response can only come from
        // makeResponse().
        const std::string invite = crlf("INVITE sip:bob@biloxi.example.com SIP/2.0\n"
                                        "Via: SIP/2.0/WSS a.invalid;branch=z9hG4bK1\n"
                                        "Via: SIP/2.0/WSS proxy.example.com;branch=z9hG4bK0\n"
                                        "Record-Route: <sip:proxy.example.com;lr>\n"
                                        "From: <sip:alice@example.com>;tag=a1\n"
                                        "To: <sip:bob@example.com>\n"
                                        "Call-ID: c1\n"
                                        "CSeq: 7 INVITE\n"
                                        "Content-Length: 0\n\n");
        const SipMessage request = parse(invite).value();

        // Called without a tag or a reason: To stays untagged, the phrase is filled in from the
        // code, and Record-Route is left out of a 100.
        const SipMessage trying = makeResponse(request, 100);
        QCOMPARE(trying.reasonPhrase(), "Trying");
        QVERIFY(!trying.to()->tag());
        QVERIFY(!trying.hasHeader(HeaderId::RecordRoute));

        // A 180 can set up a dialog, so it carries the given To tag and the Record-Route. Both
        // Vias are copied in order, which is the path the response travels back.
        const SipMessage ringing = makeResponse(request, 180, "b2");
        QCOMPARE(ringing.statusCode(), 180);
        QCOMPARE(ringing.reasonPhrase(), "Ringing");
        QCOMPARE(ringing.to()->tag().value(), "b2");
        QCOMPARE(ringing.vias().size(), std::size_t(2));
        QCOMPARE(ringing.vias()[1].host, "proxy.example.com");
        QCOMPARE(ringing.from()->tag().value(), "a1");
        QCOMPARE(ringing.callId(), "c1");
        QCOMPARE(ringing.cseq(), (std::optional<CSeq>(CSeq{7, "INVITE"})));
        QCOMPARE(ringing.recordRoutes().size(), std::size_t(1));

        // A given reason replaces the default phrase. The 486 is a final refusal, so unlike the
        // 180 it doesn't copy Record-Route.
        const SipMessage busy = makeResponse(request, 486, "b2", "Busy Here Now");
        QCOMPARE(busy.reasonPhrase(), "Busy Here Now");
        QVERIFY(!busy.hasHeader(HeaderId::RecordRoute));
        QVERIFY(parse(busy.toString()));
        QCOMPARE(defaultReasonPhrase(603), "Decline");
    }

    // Draws 200 rounds of three ids into a single set, so all 600 must differ, even between a
    // branch, a tag and a Call-ID.
    void idsAreRandomAndTokenSafe() {
        std::set<std::string> seen;
        for (int i = 0; i < 200; ++i) {
            const std::string branch = ids::newBranch();
            QVERIFY(branch.starts_with("z9hG4bK"));
            // The 7 characters of the z9hG4bK prefix plus 16 random ones make 23.
            QCOMPARE(branch.size(), std::size_t(23));
            for (const std::string &id : {branch, ids::newTag(), ids::newCallId()}) {
                // Letters and digits need no quoting or escaping in any header. The cast matters
                // because isalnum() is undefined for negative char values.
                QVERIFY(std::all_of(id.begin(), id.end(),
                                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));
                // insert() reports false in second when the id is already in the set.
                QVERIFY2(seen.insert(id).second, "repeated id");
            }
        }
        QCOMPARE(ids::newCallId().size(), std::size_t(24));
    }
};

} // namespace kivora::sip

QTEST_GUILESS_MAIN(kivora::sip::MessageTest)
#include "test_message.moc"

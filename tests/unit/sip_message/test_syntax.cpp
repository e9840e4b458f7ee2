// URIs and typed header values: what each part reads as, what is refused, and that writing
// gives one canonical form that reads back the same.

#include "libs/sip/message/header_names.h"
#include "libs/sip/message/header_values.h"
#include "libs/sip/message/sip_uri.h"
#include "unit/sip_message/sip_test_text.h"

#include <QtTest>

namespace kivora::sip {

namespace {
// Table columns hold QString while the SIP library works with standard strings, so both inputs and
// expected values pass through here as UTF-8. QCOMPARE then sees matching types on its two sides.
std::string str(const QString &s) { return s.toStdString(); }
} // namespace

// Qt Test calls a slot ending in _data first, then runs the slot of the same name once for each
// row it added. Most parsing tests here follow one pattern: parse, check that there is a result,
// compare the parts, write the value out, then parse that text again and compare it with the first
// result. A failed QVERIFY or QCOMPARE leaves the slot at once, so a result checked first is not
// dereferenced when empty.
class SyntaxTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row must stream its values in the order and with the types of the columns declared
    // here, since QFETCH looks columns up by name and type.
    void uriParts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port"); // -1: none
        QTest::addColumn<QString>("canonical");
        QTest::newRow("plain") << "sip:alice@atlanta.example.com"
                               << "sip"
                               << "alice"
                               << "atlanta.example.com" << -1 << "sip:alice@atlanta.example.com";
        // The scheme is matched without regard to case and written in lower case, so SIP: comes
        // back as sip:. The lr parameter has no value and is written back without an equals sign.
        QTest::newRow("port and params") << "SIP:alice@192.0.2.101:5060;transport=udp;lr"
                                         << "sip"
                                         << "alice"
                                         << "192.0.2.101" << 5060 << "sip:alice@192.0.2.101:5060;transport=udp;lr";
        QTest::newRow("sips, no user") << "sips:proxy.example.com"
                                       << "sips"
                                       << ""
                                       << "proxy.example.com" << -1 << "sips:proxy.example.com";
        // The host is kept without its brackets and gets them back on writing, otherwise its
        // colons would run into the port. The maddr parameter is ordinary text and keeps its own
        // brackets.
        QTest::newRow("ipv6 reference") << "sip:bob@[2001:db8::10]:5070;maddr=[2001:db8::1]"
                                        << "sip"
                                        << "bob"
                                        << "2001:db8::10" << 5070 << "sip:bob@[2001:db8::10]:5070;maddr=[2001:db8::1]";
        // Reading decodes every escape, and writing escapes just what needs it: %61 becomes a
        // plain a for good, while the space decoded from %20 is written as %20 again.
        QTest::newRow("escaped user") << "sip:%61lice%20b@h"
                                      << "sip"
                                      << "alice b"
                                      << "h" << -1 << "sip:alice%20b@h";
        // A semicolon before the @ belongs to the user and starts no URI parameter. The decoded
        // user holds an @ of its own, which must be written as %40 again or it would look like the
        // end of the user part.
        QTest::newRow("user with semicolon") << "sip:user;par=u%40example.net@example.com"
                                             << "sip"
                                             << "user;par=u@example.net"
                                             << "example.com" << -1 << "sip:user;par=u%40example.net@example.com";
        QTest::newRow("ws transport, invalid host")
            << "sip:k7d2@df7jal23ls0d.invalid;transport=ws"
            << "sip"
            << "k7d2"
            << "df7jal23ls0d.invalid" << -1 << "sip:k7d2@df7jal23ls0d.invalid;transport=ws";
        // The number goes into the user field with its plus sign and hyphens untouched, and what
        // follows the semicolon is a parameter.
        QTest::newRow("tel") << "tel:+1-201-555-0123;phone-context=example.com"
                             << "tel"
                             << "+1-201-555-0123"
                             << "" << -1 << "tel:+1-201-555-0123;phone-context=example.com";
        // For a scheme other than sip, sips and tel the rest is not taken apart: the port reads as
        // none although the text ends in :3002, and the text is written back unchanged.
        QTest::newRow("other scheme kept opaque") << "soap.beep://192.0.2.103:3002"
                                                  << "soap.beep"
                                                  << ""
                                                  << "" << -1 << "soap.beep://192.0.2.103:3002";
    }

    void uriParts() {
        QFETCH(QString, text);
        QFETCH(QString, scheme);
        QFETCH(QString, user);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, canonical);
        const auto uri = Uri::parse(str(text));
        QVERIFY(uri);
        QCOMPARE(uri->schemeName(), str(scheme));
        QCOMPARE(uri->user, str(user));
        QCOMPARE(uri->host, str(host));
        // An absent port is turned into -1 so that one int column can express both cases; no real
        // port has that value.
        QCOMPARE(uri->port ? int(*uri->port) : -1, port);
        QCOMPARE(uri->toString(), str(canonical));
        // Both sides are whole parse results, so this also fails when the canonical text cannot be
        // parsed at all.
        QCOMPARE(Uri::parse(uri->toString()), uri);
    }

    void uriPasswordAndHeaders() {
        const auto uri = Uri::parse("sip:bob:se%63ret@biloxi.example.com?Subject=hi%20there&Priority=urgent");
        QVERIFY(uri);
        // %63 is the letter c, so the password is decoded like the user and later written without
        // the escape.
        QCOMPARE(uri->password.value(), "secret");
        // Header lookup ignores case: the URI says Subject and the test asks for subject. The
        // value comes back decoded, with a space for %20.
        QCOMPARE(uri->header("subject").value(), "hi there");
        QCOMPARE(uri->header("Priority").value(), "urgent");
        QCOMPARE(uri->toString(), "sip:bob:secret@biloxi.example.com?Subject=hi%20there&Priority=urgent");
    }

    void replacesTravelsEscapedInReferTo() {
        Uri target = Uri::sip("carol", "example.com");
        // The members are the call id, the to tag, the from tag and the early-only flag, in that
        // order. Swapping the two tags would still compile, as both are strings.
        const Replaces replaces{"a84b4c76e66710@pc33.example.com", "to-7", "from-9", false};
        // The value is stored unescaped; escaping is left to the URI's toString. Escaping it here
        // as well would turn each percent sign into an escape of its own.
        target.headers.push_back({"Replaces", replaces.toString()});
        const std::string text = target.toString();
        // Inside the URI the value's own separators are escaped: @ becomes %40, the semicolon %3B
        // and the equals sign %3D, so the whole Replaces value stays a single URI header. The
        // early-only flag is false and leaves nothing in the text.
        QCOMPARE(
            text,
            "sip:carol@example.com?Replaces=a84b4c76e66710%40pc33.example.com%3Bto-tag%3Dto-7%3Bfrom-tag%3Dfrom-9");
        const auto back = Uri::parse(text);
        QVERIFY(back);
        QCOMPARE(Replaces::parse(back->header("Replaces").value()), replaces);
        QVERIFY(!Replaces::parse("callid;to-tag=1")); // both tags are required
        // A bare early-only parameter, with no value, is enough to set the flag.
        QVERIFY(Replaces::parse("cid;to-tag=1;from-tag=2;early-only")->earlyOnly);
    }

    void outsideTextCannotLeaveTheUri() {
        // Dialled numbers and hosts from settings are written escaped, never raw.
        Uri uri = Uri::sip("100\r\nVia: x", "pbx.example.com\r\nX y");
        const std::string text = uri.toString();
        // CR and LF become %0D%0A, the colon %3A and the space %20. The host goes through escaping
        // just as the user does.
        QCOMPARE(text, "sip:100%0D%0AVia%3A%20x@pbx.example.com%0D%0AX%20y");
        // A raw line break here would end the header line the URI is written into, and what
        // follows would read as a header of its own.
        QVERIFY(text.find_first_of("\r\n ") == std::string::npos);

        Uri tel;
        tel.scheme = Uri::Scheme::Tel;
        tel.user = "*21#\r\n";
        // The star may stand as it is in a tel URI, but # is written as %23 because a raw one
        // would start a fragment.
        QCOMPARE(tel.toString(), "tel:*21%23%0D%0A");
        QCOMPARE(Uri::parse(tel.toString())->user, "*21#\r\n");

        // With the scheme set to Other, the name is taken from otherScheme and everything after
        // the colon from opaque, which is escaped for spaces and line breaks too.
        Uri other;
        other.scheme = Uri::Scheme::Other;
        other.otherScheme = "urn";
        other.opaque = "a b\r\n";
        QCOMPARE(other.toString(), "urn:a%20b%0D%0A");
    }

    void badUrisAreRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("no scheme") << "alice@example.com";
        QTest::newRow("space") << "sip:alice@exa mple.com";
        // Angle brackets belong to the name-address form around a URI, so the URI parser itself
        // does not accept them.
        QTest::newRow("angle brackets") << "<sip:alice@example.com>";
        // An escape needs two hex digits, and here the @ follows after one.
        QTest::newRow("bad escape") << "sip:al%4@example.com";
        // One above 65535, the largest port.
        QTest::newRow("port too big") << "sip:alice@example.com:65536";
        QTest::newRow("port not numeric") << "sip:alice@example.com:50x";
        // Once there is an @, both sides of it must hold something. A URI with no user at all
        // leaves out the @ too, as in sips:proxy.example.com.
        QTest::newRow("empty host") << "sip:alice@";
        QTest::newRow("empty user") << "sip:@example.com";
        QTest::newRow("empty param") << "sip:example.com;;lr";
        QTest::newRow("unclosed ipv6") << "sip:[2001:db8::1";
        QTest::newRow("header without value") << "sip:example.com?Subject";
        QTest::newRow("tel without number") << "tel:;x=1";
    }

    void badUrisAreRefused() {
        QFETCH(QString, text);
        QVERIFY(!Uri::parse(str(text)));
    }

    void nameAddresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("quoted display") << "\"Alice Liddell\" <sip:alice@atlanta.example.com>;tag=1928301774"
                                        << "Alice Liddell"
                                        << "sip:alice@atlanta.example.com"
                                        << "1928301774"
                                        << "\"Alice Liddell\" <sip:alice@atlanta.example.com>;tag=1928301774";
        // An unquoted display name is accepted right up against the bracket, but the canonical
        // form puts it in quotes and adds a space.
        QTest::newRow("token display, no space") << "caller<sip:caller@example.com>;tag=323"
                                                 << "caller"
                                                 << "sip:caller@example.com"
                                                 << "323"
                                                 << "\"caller\" <sip:caller@example.com>;tag=323";
        // Without angle brackets, a parameter after the address is the header's and not the URI's,
        // so the tag is found on the name address. Writing adds the brackets, which makes that
        // division explicit.
        QTest::newRow("addr-spec, params belong to header") << "sip:bob@biloxi.example.com;tag=a6c85cf"
                                                            << ""
                                                            << "sip:bob@biloxi.example.com"
                                                            << "a6c85cf"
                                                            << "<sip:bob@biloxi.example.com>;tag=a6c85cf";
        // Backslash escapes are removed on reading and put back on writing, so displayName holds
        // the plain text J "R".
        QTest::newRow("escaped quote") << "\"J \\\"R\\\"\" <sip:j@h>"
                                       << "J \"R\""
                                       << "sip:j@h"
                                       << ""
                                       << "\"J \\\"R\\\"\" <sip:j@h>";
        // White space around semicolons and equals signs is dropped, while the parameters keep
        // their order.
        QTest::newRow("spaces around params") << "<sip:a@h> ; tag = x1 ; q=0.5"
                                              << ""
                                              << "sip:a@h"
                                              << "x1"
                                              << "<sip:a@h>;tag=x1;q=0.5";
    }

    void nameAddresses() {
        QFETCH(QString, text);
        QFETCH(QString, display);
        QFETCH(QString, uri);
        QFETCH(QString, tag);
        QFETCH(QString, canonical);
        const auto a = NameAddress::parse(str(text));
        QVERIFY(a);
        QCOMPARE(a->displayName, str(display));
        QCOMPARE(a->uri.toString(), str(uri));
        // An absent tag is compared as an empty string, so this check does not tell a missing tag
        // from an empty one.
        QCOMPARE(std::string(a->tag().value_or("")), str(tag));
        QCOMPARE(a->toString(), str(canonical));
        QCOMPARE(NameAddress::parse(a->toString()), a);
    }

    // Brackets decide who owns a parameter: transport, inside them, belongs to the URI, while
    // expires, reg-id and +sip.instance, after them, belong to the header.
    void contactParameters() {
        const auto c = NameAddress::parse("<sip:k7d2@df7jal23ls0d.invalid;transport=ws>;expires=600;reg-id=1;+sip."
                                          "instance=\"<urn:uuid:0c5d6e1e-4b2a-4f0e-9d8e-1a2b3c4d5e6f>\"");
        QVERIFY(c);
        QCOMPARE(c->params.value("expires").value(), "600");
        QCOMPARE(c->params.value("reg-id").value(), "1");
        QCOMPARE(c->params.value("+sip.instance").value(), "<urn:uuid:0c5d6e1e-4b2a-4f0e-9d8e-1a2b3c4d5e6f>");
        // The value is returned without its quotes, so the parameter has to remember that it had
        // them. The value's own angle brackets and colons could not stand in an unquoted token.
        QVERIFY(c->params.find("+sip.instance")->quoted);
        QCOMPARE(c->uri.params.value("transport").value(), "ws");
    }

    void badNameAddressesAreRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("unterminated quote") << "\"Mr. J. User <sip:j.user@example.com>";
        // An unquoted display name may hold only token characters and spaces, and a comma is
        // neither. In headers that take lists it separates entries.
        QTest::newRow("comma in token display") << "Bell, Alexander <sip:a.g.bell@example.com>";
        QTest::newRow("space inside brackets") << "< sip:t.watson@example.org >";
        // The same URI would be fine inside angle brackets. Without them a question mark is
        // refused, because it would be unclear where the address ends.
        QTest::newRow("unbracketed uri with headers") << "sip:user@example.com?Route=%3Csip:sip.example.com%3E";
        QTest::newRow("empty params") << "\"Joe\" <sip:joe@example.org>;;;;";
        QTest::newRow("missing closing bracket") << "<sip:a@h";
        QTest::newRow("junk after address") << "<sip:a@h> junk";
    }

    void badNameAddressesAreRefused() {
        QFETCH(QString, text);
        QVERIFY(!NameAddress::parse(str(text)));
    }

    void vias_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<bool>("cookie");
        QTest::addColumn<QString>("canonical");
        // A bare rport is a request for the port to be filled in, so it must survive as a flag
        // with no equals sign.
        QTest::newRow("udp with rport flag") << "SIP/2.0/UDP 192.0.2.101:5060;branch=z9hG4bK776asdhds;rport"
                                             << "UDP"
                                             << "192.0.2.101" << 5060 << "z9hG4bK776asdhds" << true
                                             << "SIP/2.0/UDP 192.0.2.101:5060;branch=z9hG4bK776asdhds;rport";
        // The received and rport values stay parameters and do not replace the host or port: port
        // is still none here, although rport says 48732.
        QTest::newRow("ws with received")
            << "SIP/2.0/WSS df7jal23ls0d.invalid;branch=z9hG4bKnashds7;received=203.0.113.5;rport=48732"
            << "WSS"
            << "df7jal23ls0d.invalid" << -1 << "z9hG4bKnashds7" << true
            << "SIP/2.0/WSS df7jal23ls0d.invalid;branch=z9hG4bKnashds7;received=203.0.113.5;rport=48732";
        // White space is allowed around the slashes, the semicolon and the equals sign, and none
        // of it reaches the canonical form except the one space before the host.
        QTest::newRow("lws everywhere") << "SIP  / 2.0  / TCP     spindle.example.com   ;  branch  =   z9hG4bK9ikj8"
                                        << "TCP"
                                        << "spindle.example.com" << -1 << "z9hG4bK9ikj8" << true
                                        << "SIP/2.0/TCP spindle.example.com;branch=z9hG4bK9ikj8";
        // The branch is kept as it is, but without the z9hG4bK prefix it does not count as
        // carrying the magic cookie.
        QTest::newRow("rfc 2543 branch") << "SIP/2.0/UDP [2001:db8::9]:5060;branch=390skdjuw"
                                         << "UDP"
                                         << "2001:db8::9" << 5060 << "390skdjuw" << false
                                         << "SIP/2.0/UDP [2001:db8::9]:5060;branch=390skdjuw";
        // The prefix alone is not enough: a branch of just those seven characters has nothing
        // after it to identify a transaction, so hasMagicCookie is false.
        QTest::newRow("bare cookie is no id")
            << "SIP/2.0/UDP 192.0.2.1;branch=z9hG4bK"
            << "UDP"
            << "192.0.2.1" << -1 << "z9hG4bK" << false << "SIP/2.0/UDP 192.0.2.1;branch=z9hG4bK";
    }

    void vias() {
        QFETCH(QString, text);
        QFETCH(QString, transport);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, branch);
        QFETCH(bool, cookie);
        QFETCH(QString, canonical);
        const auto via = Via::parse(str(text));
        QVERIFY(via);
        QCOMPARE(via->transport, str(transport));
        QCOMPARE(via->host, str(host));
        QCOMPARE(via->port ? int(*via->port) : -1, port);
        QCOMPARE(std::string(via->branch().value()), str(branch));
        QCOMPARE(via->hasMagicCookie(), cookie);
        QCOMPARE(via->toString(), str(canonical));
        QCOMPARE(Via::parse(via->toString()), via);
    }

    // The rport parameter has three states: absent, present without a value, and present with a
    // port. hasRport tells the first from the other two, and rport gives a value just in the last.
    void viaRport() {
        QVERIFY(Via::parse("SIP/2.0/WS h;rport")->hasRport());
        QVERIFY(!Via::parse("SIP/2.0/WS h;rport")->rport());
        QCOMPARE(Via::parse("SIP/2.0/WS h;rport=5061")->rport().value(), 5061);
        QVERIFY(!Via::parse("SIP/2.0/WS h")->hasRport());
        QVERIFY(!Via::parse("SIP/2.0/UDP 192.0.2.15;;"));
        // The transport is missing here, and in the next check the host; neither can be left out.
        QVERIFY(!Via::parse("SIP/2.0 192.0.2.15"));
        QVERIFY(!Via::parse("SIP/2.0/UDP"));
    }

    void cseq_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // The column is a uint, so the rows need the u suffix: Qt Test checks the type of each
        // streamed value against its column.
        QTest::addColumn<uint>("number");
        QTest::addColumn<QString>("method");
        QTest::newRow("plain") << "314159 INVITE" << true << 314159u << "INVITE";
        QTest::newRow("leading zeros, wide gap") << "0009   INVITE" << true << 9u << "INVITE";
        // The top of the unsigned 32-bit range, 2^32 - 1, must still be accepted.
        QTest::newRow("largest") << "4294967295 BYE" << true << 4294967295u << "BYE";
        // This is 2^65, which would wrap to 0 in 32-bit or 64-bit arithmetic, so the parser must
        // notice the overflow and not just look at the result.
        QTest::newRow("overflow") << "36893488147419103232 REGISTER" << false << 0u << "";
        QTest::newRow("no method") << "1" << false << 0u << "";
        QTest::newRow("negative") << "-1 INVITE" << false << 0u << "";
        QTest::newRow("no space") << "1INVITE" << false << 0u << "";
    }

    void cseq() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(uint, number);
        QFETCH(QString, method);
        const auto c = CSeq::parse(str(text));
        QCOMPARE(c.has_value(), valid);
        // In the refused rows the number and method are fillers that are not compared, and the
        // empty result must not be dereferenced.
        if (valid) {
            QCOMPARE(c->number, number);
            QCOMPARE(c->method, str(method));
        }
    }

    void authHeaders() {
        const auto h = AuthHeader::parse(
            "Digest realm=\"atlanta.example.com\", nonce=\"ea9c8e88df84f1cec4341ae6cbe5a359\",qop=\"auth,auth-int\" ,"
            " algorithm=SHA-256, stale=FALSE, opaque=\"\"");
        QVERIFY(h);
        QCOMPARE(h->scheme, "Digest");
        QCOMPARE(h->params.value("realm").value(), "atlanta.example.com");
        // The comma inside the quotes is part of the value. A parser that split at commas before
        // looking at quotes would cut auth-int off as a parameter of its own.
        QCOMPARE(h->params.value("qop").value(), "auth,auth-int");
        QCOMPARE(h->params.value("algorithm").value(), "SHA-256");
        QCOMPARE(h->params.value("opaque").value(), "");
        QCOMPARE(AuthHeader::parse(h->toString()), h);
        // An unknown scheme is still parsed and its name kept as written; deciding whether it can
        // be used is left to the caller.
        QCOMPARE(AuthHeader::parse("NoOneKnowsThisScheme opaque-data=here")->scheme, "NoOneKnowsThisScheme");
        QVERIFY(!AuthHeader::parse("Digest realm=\"open"));
        QVERIFY(!AuthHeader::parse("Digest realm"));
        // Parameters must be separated by commas, so a second one after a mere space is refused.
        QVERIFY(!AuthHeader::parse("Digest realm=a b=c"));
    }

    void valuesWithParams() {
        const auto type = ValueWithParams::parse("application / sdp ; charset=utf-8");
        QVERIFY(type);
        // White space around the slash is dropped, so the value can be compared directly with
        // application/sdp. Two words with no slash between them are refused further down.
        QCOMPARE(type->value, "application/sdp");
        QCOMPARE(type->toString(), "application/sdp;charset=utf-8");
        const auto state = ValueWithParams::parse("terminated;reason=noresource");
        QCOMPARE(state->value, "terminated");
        QCOMPARE(state->params.value("reason").value(), "noresource");
        QCOMPARE(ValueWithParams::parse("refer;id=93809824")->params.value("id").value(), "93809824");
        QVERIFY(!ValueWithParams::parse("two words"));
        QVERIFY(!ValueWithParams::parse(";x=1"));
    }

    void retryAfter() {
        // Parentheses nest in the comment, so the one after very must not end it. The outer pair
        // is dropped, the inner pair stays in the text, and parameters are still read after it.
        const auto r = RetryAfter::parse("18000 (in a (very) long meeting) ;duration=3600");
        QVERIFY(r);
        QCOMPARE(r->seconds, 18000u);
        QCOMPARE(r->comment, "in a (very) long meeting");
        QCOMPARE(r->params.value("duration").value(), "3600");
        // A number too large for the seconds is refused, not cut down to the largest value.
        QVERIFY(!RetryAfter::parse("949302838503028349304023988"));
        QVERIFY(!RetryAfter::parse("5 (unclosed"));
    }

    void scalars() {
        // Surrounding white space is ignored, but a number out of range or with a sign gives no
        // value.
        QCOMPARE(parseDeltaSeconds(" 3600 ").value(), 3600u);
        QVERIFY(!parseDeltaSeconds("10000000000000000000"));
        QVERIFY(!parseDeltaSeconds("-1"));
        QVERIFY(isValidSipDate("Sat, 13 Nov 2010 23:29:00 GMT"));
        // The zone must be GMT, so an otherwise well-formed date in EST is refused. The day needs
        // two digits: 01 would do, 1 does not.
        QVERIFY(!isValidSipDate("Fri, 01 Jan 2010 16:00:00 EST"));
        QVERIFY(!isValidSipDate("Fri, 1 Jan 2010 16:00:00 GMT"));
        QVERIFY(isValidCallId("a84b4c76e66710@pc33.atlanta.example.com"));
        QVERIFY(!isValidCallId("two words"));
        // A Call-ID is one word, or two words joined by a single @.
        QVERIFY(!isValidCallId("a@b@c"));
        QVERIFY(!isValidCallId(""));
    }

    void headerNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("compact i") << "i"
                                   << "Call-ID";
        // Compact names ignore case as full names do, so M and m both mean Contact.
        QTest::newRow("compact M") << "M"
                                   << "Contact";
        QTest::newRow("compact f") << "f"
                                   << "From";
        QTest::newRow("compact t") << "t"
                                   << "To";
        QTest::newRow("compact v") << "v"
                                   << "Via";
        QTest::newRow("compact l") << "l"
                                   << "Content-Length";
        QTest::newRow("compact c") << "c"
                                   << "Content-Type";
        QTest::newRow("compact k") << "k"
                                   << "Supported";
        QTest::newRow("compact s") << "s"
                                   << "Subject";
        QTest::newRow("compact e") << "e"
                                   << "Content-Encoding";
        QTest::newRow("compact o") << "o"
                                   << "Event";
        QTest::newRow("compact r") << "r"
                                   << "Refer-To";
        QTest::newRow("compact b") << "b"
                                   << "Referred-By";
        QTest::newRow("compact u") << "u"
                                   << "Allow-Events";
        QTest::newRow("compact x") << "x"
                                   << "Session-Expires";
        QTest::newRow("compact y") << "y"
                                   << "Identity";
        QTest::newRow("odd case") << "MaX-fOrWaRdS"
                                  << "Max-Forwards";
        QTest::newRow("www") << "www-authenticate"
                             << "WWW-Authenticate";
        // %6F is an o in a URI, but header names are not unescaped, so this must not be taken for
        // Contact.
        QTest::newRow("unknown") << "C%6Fntact"
                                 << "";
        QTest::newRow("unknown letter") << "z"
                                        << "";
    }

    void headerNames() {
        QFETCH(QString, name);
        QFETCH(QString, canonical);
        // The name is turned into an id and the id back into a name, so the two lookups are tested
        // as a pair and a failure may lie in either of them.
        QCOMPARE(canonicalHeaderName(headerIdFromName(str(name))), str(canonical));
    }
};

} // namespace kivora::sip

// The class name is qualified because the macro stands outside the namespace. It defines main with
// a QCoreApplication, so no display is needed, and the moc include below supplies the meta-object
// code for a Q_OBJECT class declared in a source file.
QTEST_GUILESS_MAIN(kivora::sip::SyntaxTest)
#include "test_syntax.moc"

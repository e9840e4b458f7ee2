/*
 * Exercises CrmLookupService::searchByPhone and two small helpers, crmIsPhoneDescriptor and
 * crmShouldShowPhones, with the session taken from the shared preferences. init() signs in again
 * and then marks the server's request log; lookupRequests() reads what came after that mark. The
 * table tests change the session, the number or the server's answer, run one lookup, and compare
 * its result as a line of text together with the ordered list of paths requested. Checking the
 * paths separates a lookup that found nobody from one that sent nothing, since both answer "not
 * found".
 */
#include "Features/crm_features/shared/logic/crm_lookup_service.h"
#include "Features/crm_features/shared/logic/crm_phone_visibility.h"
#include "crm_test_server.h"

#include <QtTest>

using server_test::await;

// The CRM phone lookup of the process against the local contact-centre server: what it sends for
// which session and number, leads before contacts, and that every problem answers not found.
class CrmLookupTest : public QObject {
    Q_OBJECT

    CrmTestServer crm_;
    // Running number of the server's requests at the end of init(). It is a count and not a
    // position in the log, because the log keeps just the latest requests.
    quint64 seenBefore_ = 0;

    // The lookup's requests since the test began, without their queries.
    QStringList lookupRequests() const {
        QStringList found;
        for (const auto &request : crm_.server.requestsSince(seenBefore_)) {
            const QString path = request.target.section(QLatin1Char('?'), 0, 0);
            // Exact paths, so that a request below them, such as "/api/leads/all-statuses", would
            // not be taken for a lookup.
            if (path == QLatin1String("/api/leads") || path == QLatin1String("/api/contacts"))
                found << path;
        }
        return found;
    }

    static QString describe(const CrmLookupResult &result) {
        if (!result.found)
            return QStringLiteral("not found");
        // Gives texts such as "lead Layla Lead #501". The number is added just when the result has
        // an id, so an expected "contact Omar Farouk" also states that no id came back.
        return result.type + QLatin1Char(' ') + result.name.value_or(QStringLiteral("<no name>")) +
               (result.id ? QStringLiteral(" #%1").arg(*result.id) : QString());
    }

private Q_SLOTS:
    void initTestCase() { crm_.start(); }

    void init() {
        crm_.signIn();
        // Taken after signIn(), so that its login request does not count as one made by the test.
        seenBefore_ = crm_.mark();
    }

    // Nothing is sent without a token or a company, nor for a number without a digit.
    void sessionAndNumberTable_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("requests");
        // A lead that matches ends the lookup, so contacts are not asked although they are
        // allowed.
        const QStringList leadOnly{"/api/leads"};
        // Any text that is not empty leaves the token from signIn() in place; "keep" itself is not
        // stored.
        QTest::newRow("signed in") << "keep"
                                   << "acme"
                                   << "+971552000000"
                                   << "lead Layla Lead #501" << leadOnly;
        QTest::newRow("no token") << ""
                                  << "acme"
                                  << "+971552000000"
                                  << "not found" << QStringList();
        QTest::newRow("no company") << "keep"
                                    << ""
                                    << "+971552000000"
                                    << "not found" << QStringList();
        // The slash and the question mark cannot be part of a host name, and with such a company
        // the lookup sends no request at all.
        QTest::newRow("company not a host name") << "keep"
                                                 << "evil.example/x?"
                                                 << "+971552000000"
                                                 << "not found" << QStringList();
        // A caller text without any digit gives nothing to search for, so the answer comes without
        // a request, as for the empty number below.
        QTest::newRow("no digit") << "keep"
                                  << "acme"
                                  << "anonymous"
                                  << "not found" << QStringList();
        QTest::newRow("empty number") << "keep"
                                      << "acme"
                                      << ""
                                      << "not found" << QStringList();
    }

    void sessionAndNumberTable() {
        QFETCH(QString, token);
        QFETCH(QString, company);
        QFETCH(QString, number);
        QFETCH(QString, answer);
        QFETCH(QStringList, requests);
        SharedPref &prefs = SharedPref::preferences();
        // The key is removed rather than set to an empty text, which makes it the state of a store
        // with no token.
        if (token.isEmpty())
            await(prefs.removePreference(QStringLiteral("accessToken")));
        if (company.isEmpty())
            await(prefs.removePreference(QStringLiteral("myDomain")));
        else
            await(prefs.setString(QStringLiteral("myDomain"), company));
        // Both kinds are allowed here, so the session and the number alone decide whether anything
        // is sent.
        const CrmLookupResult result = await(CrmLookupService::instance().searchByPhone(number, true, true));
        QCOMPARE(describe(result), answer);
        QCOMPARE(lookupRequests(), requests);
    }

    // Leads first, then contacts, each only when allowed; a failing lead request ends the lookup.
    void lookupOrder_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("contactsAllowed");
        QTest::addColumn<bool>("leadsAllowed");
        QTest::addColumn<int>("leadsStatus"); // 0: as the server answers
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("requests");
        // The lists are compared in order, so this also fixes that leads are asked before
        // contacts.
        const QStringList both{"/api/leads", "/api/contacts"};
        // The number is written with a leading 00 in place of the plus sign and still finds its
        // lead.
        QTest::newRow("lead") << "00971552000001" << true << true << 0 << "lead Omar Lead #502"
                              << QStringList{"/api/leads"};
        // Spaces within the number do not prevent a match either. Both paths appear because the
        // empty lead page lets the lookup go on.
        QTest::newRow("contact after an empty lead page")
            << "+971 50 100 1111" << true << true << 0 << "contact Omar Farouk" << both;
        QTest::newRow("contacts only") << "+971501001111" << true << false << 0 << "contact Omar Farouk"
                                       << QStringList{"/api/contacts"};
        QTest::newRow("leads only, no lead")
            << "+971501001111" << false << true << 0 << "not found" << QStringList{"/api/leads"};
        QTest::newRow("nothing allowed") << "+971501001111" << false << false << 0 << "not found" << QStringList();
        // The row above it named "contacts only" shows that this number has a contact. The failed
        // lead request is still not treated as an empty page, so contacts are not asked and the
        // answer is "not found".
        QTest::newRow("lead request fails")
            << "+971501001111" << true << true << 500 << "not found" << QStringList{"/api/leads"};
        QTest::newRow("nobody has it") << "+15550000000" << true << true << 0 << "not found" << both;
    }

    void lookupOrder() {
        QFETCH(QString, number);
        QFETCH(bool, contactsAllowed);
        QFETCH(bool, leadsAllowed);
        QFETCH(int, leadsStatus);
        QFETCH(QString, answer);
        QFETCH(QStringList, requests);
        // The fault is used up by the lead request that follows; with leadsStatus 0 the server
        // answers from its fixtures.
        if (leadsStatus)
            crm_.fault(QStringLiteral("/api/leads"), leadsStatus, R"({"status":false,"message":"boom"})");
        const CrmLookupResult result =
            await(CrmLookupService::instance().searchByPhone(number, contactsAllowed, leadsAllowed));
        QCOMPARE(describe(result), answer);
        QCOMPARE(lookupRequests(), requests);
    }

    // The tenant is read at each lookup: after signing in to another company the lookup goes there.
    void followsTheCurrentTenant() {
        // Changes just the stored company after init() signed in to "acme", and the service
        // instance stays the same, so a tenant remembered from an earlier lookup would show. The
        // next init() puts "acme" back.
        await(SharedPref::preferences().setString(QStringLiteral("myDomain"), QStringLiteral("globex")));
        await(CrmLookupService::instance().searchByPhone(QStringLiteral("+971552000000"), true, true));
        // Makes sure that the lookup sent something, so that back() below is its request and not
        // the earlier login.
        QVERIFY(crm_.mark() > seenBefore_);
        QCOMPARE(crm_.server.requests().back().tenant, QStringLiteral("globex"));
    }

    void phoneDescriptors_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("phone");
        // A null QString stands for a missing label or type, and the key alone has to decide.
        QTest::newRow("mobile, no label") << "mobile" << QString() << QString() << true;
        // The type decides here, although neither the key nor the label speaks of a phone.
        QTest::newRow("type tel") << "notes"
                                  << "Notes"
                                  << "tel" << true;
        QTest::newRow("street") << "street"
                                << "Street" << QString() << false;
        QTest::newRow("custom _phone") << "assistant_phone"
                                       << "Assistant" << QString() << true;
        // The key says nothing, so the match has to come from a word within the label.
        QTest::newRow("label Mobile No.") << "x1"
                                          << "Mobile No." << QString() << true;
        // Contains the letters "tel" but is no phone: a plain search for the substring would get
        // this row wrong, and the next one too.
        QTest::newRow("hotel") << "hotel" << QString() << QString() << false;
        QTest::newRow("tel2 and telefax") << "tel2"
                                          << "telefax" << QString() << false;
        QTest::newRow("cellphone") << "cellphone" << QString() << QString() << true;
    }

    void phoneDescriptors() {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QFETCH(QString, type);
        QFETCH(bool, phone);
        // Tests isNull() and not isEmpty(), so an empty but present text would be passed on as a
        // text.
        const auto optional = [](const QString &text) {
            return text.isNull() ? std::nullopt : std::optional<QString>(text);
        };
        QCOMPARE(crmIsPhoneDescriptor(optional(key), optional(label), optional(type)), phone);
    }

    void phonesHiddenUntilStoredShown() {
        // The store is shared by all tests and init() does not touch this key, so it is removed to
        // see the default, which is hidden.
        await(SharedPref::preferences().removePreference(QStringLiteral("showCid")));
        QVERIFY(!crmShouldShowPhones());
        await(SharedPref::preferences().setBool(QStringLiteral("showCid"), true));
        QVERIFY(crmShouldShowPhones());
    }
};

QTEST_GUILESS_MAIN(CrmLookupTest)
#include "test_crm_lookup.moc"

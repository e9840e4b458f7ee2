/*
 * Runs the contact, lead, call-log and look-up repositories through the production ApiService
 * against the local server, and checks decoded data, recorded requests and printed lines.
 * Operations report failure in two ways: some return an error inside ApiResult, read by
 * describeAnswer(), and others throw, caught by describeThrowing(); outcomeOf() picks the right
 * one for an operation given by name. init() restores the service domain, the session and api_
 * before every row, because tests may point the service at a dead port or revoke the tokens. The
 * server's stored records are not reset, so what one test creates stays for later ones.
 */
#include "Features/crm_features/contacts_features/data/add_contact_repo_imp.h"
#include "Features/crm_features/contacts_features/data/display_contacts_repo_imp.h"
#include "Features/crm_features/shared/data/dial_repo_imp.h"
#include "Features/crm_features/shared/logic/crm_api_access.h"
#include "core/networking/api_service.h"
#include "core/services/session_manager.h"
#include "crm_test_server.h"
#include "support/stdout_capture.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

using server_test::await;

namespace {

template <typename T>
QString describeAnswer(const ApiResult<T> &result) {
    // Without a value the error is dereferenced, so this relies on a result holding one or the
    // other. An error without a message gets a text of its own.
    return result.value() ? QStringLiteral("ok") : result.error()->message.value_or(QStringLiteral("<no message>"));
}

// Runs an operation that reports failure by throwing.
template <typename T>
QString describeThrowing(QCoro::Task<ApiResult<T>> task) {
    // An error that is returned instead of thrown comes out without the "throws: " prefix, so the
    // expected texts also fix in which way an operation fails.
    try {
        return describeAnswer(await(std::move(task)));
    } catch (const std::exception &) {
        return QStringLiteral("throws: ") + crm::errorTextOf(std::current_exception());
    }
}

QStringList names(const QList<Contact> &contacts) {
    QStringList found;
    for (const Contact &contact : contacts)
        found << contact.fullName().value_or(QString());
    return found;
}

// Keeps the keys in the order of the entries, which lets a list comparison notice a look-up that
// was sorted on the way.
QStringList entryKeys(const crm::TextEntries &entries) {
    QStringList keys;
    for (const auto &[key, name] : entries)
        keys << key;
    return keys;
}

} // namespace

// The CRM repositories against the local contact-centre server, over the production ApiService and shared
// client: pages and their query, look-up order, and how every kind of answer maps to an outcome.
class CrmRepositoriesTest : public QObject {
    Q_OBJECT

    CrmTestServer crm_;
    // Opened for one domain and session: a test that changes the service domain has to open it
    // again, and init() replaces it before the next row.
    std::shared_ptr<ApiService> api_;

    // Built at every call on the current api_, so it follows a service that was reopened in the
    // middle of a test.
    DisplayContactsRepoImp contacts() { return DisplayContactsRepoImp(*api_); }

    // Data rows cannot hold a coroutine call, so they name the operation and this runs it. An
    // operation that throws has to go through describeThrowing(), or its exception would leave the
    // test function.
    QString outcomeOf(const QString &operation) {
        if (operation == u"contact statuses")
            return describeAnswer(await(DisplayContactsRepoImp(*api_).getContactStatuses()));
        // The fixtures have no contact 999, so without a fault the server itself answers "Contact
        // not found".
        if (operation == u"delete contact")
            return describeAnswer(await(DisplayContactsRepoImp(*api_).deleteContact(999)));
        if (operation == u"create contact")
            return describeAnswer(await(AddContactRepoImp(*api_).addContactWithData(Json{{"first_name", "Rami"}})));
        // Leaves out the first name that the server requires, which brings its own validation
        // message without any fault.
        if (operation == u"create contact without name")
            return describeAnswer(await(AddContactRepoImp(*api_).addContactWithData(Json{{"last_name", "Nameless"}})));
        if (operation == u"countries")
            return describeAnswer(await(DialRepoImp(*api_).getCountries()));
        if (operation == u"contacts")
            return describeThrowing(DisplayContactsRepoImp(*api_).getContacts({}, 1, std::nullopt));
        if (operation == u"lead statuses")
            return describeThrowing(DialRepoImp(*api_).getLeadStatuses());
        if (operation == u"update lead")
            return describeThrowing(DialRepoImp(*api_).updateLead(501, Json{{"first_name", "Layla"}}));
        if (operation == u"owners")
            return describeAnswer(await(DialRepoImp(*api_).getOwendBy()));
        if (operation == u"call-log fields")
            return describeAnswer(await(DialRepoImp(*api_).getCallLogFields()));
        if (operation == u"stored call log")
            return describeAnswer(await(DialRepoImp(*api_).getCallLog(7001)));
        if (operation == u"add call log")
            return describeAnswer(await(DialRepoImp(*api_).addCallLog(Json{{"phone_number", "+971500000001"}})));
        // No row expects this text, so a misspelt operation fails its comparison instead of
        // passing unnoticed.
        return QStringLiteral("unknown operation");
    }

private Q_SLOTS:
    void initTestCase() { crm_.start(); }

    void init() {
        crm_.server.clearFaults();
        // Undoes the unreachable address that some rows set, and has to come before openCrmApi()
        // for the new service to use it.
        ServerConfig::setServiceDomain(crm_.domain());
        crm_.signIn();
        api_ = openCrmApi();
        QVERIFY(api_);
    }

    void contactsComePageByPage() {
        const ApiResult<ContactsResponse> first = await(contacts().getContacts({}, 1, std::nullopt));
        // A full page of 20, with 3 more on the next, makes 23 fixture contacts. Other tests add
        // contacts to the same server, and this count holds because QtTest runs the slots in the
        // order they are declared.
        QCOMPARE(first.value()->contacts().size(), 20);
        // Paging is worked out from the page that was asked for together with the page information
        // in the answer.
        const CrmPaging firstPaging = crmPaging(1, first.value()->pageInfo());
        QVERIFY(firstPaging.hasMoreData);

        const ApiResult<ContactsResponse> second = await(contacts().getContacts({}, 2, std::nullopt));
        const QList<Contact> rows = second.value()->contacts();
        QCOMPARE(names(rows), (QStringList{"Smith & Sons", "C++ Guild", "Studio #9"}));
        // The server sends these zip codes as numbers: they read as their text.
        QCOMPARE(rows.constFirst().text("zip_code").value_or(QString()), QStringLiteral("10115"));
        QCOMPARE(rows.constFirst().contactStatus()->name().value_or(QString()), QStringLiteral("New"));
        const CrmPaging secondPaging = crmPaging(2, second.value()->pageInfo());
        QCOMPARE(secondPaging.currentPage, 2);
        QVERIFY(!secondPaging.hasMoreData);
        // With no statuses and no search, their keys are missing from the query altogether, while
        // per_page is still sent.
        QCOMPARE(crm_.targets(QStringLiteral("/api/contacts?")).last(),
                 QStringLiteral("/api/contacts?page=2&per_page=20"));
    }

    void theQueryReachesTheServerUnchanged_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<int64_t>>("statusIds");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("rows");
        // The outer blanks are trimmed and the ampersand is sent as %26; left bare, it would end
        // the search value and start another parameter.
        QTest::newRow("ampersand") << QStringLiteral(" Smith & Sons ") << QList<int64_t>{}
                                   << QStringLiteral("/api/contacts?page=1&per_page=20&search=Smith+%26+Sons")
                                   << QStringList{"Smith & Sons"};
        // A bare plus sign would be read as a space in a query, so both are sent as %2B.
        QTest::newRow("plus") << QStringLiteral("C++") << QList<int64_t>{}
                              << QStringLiteral("/api/contacts?page=1&per_page=20&search=C%2B%2B")
                              << QStringList{"C++ Guild"};
        // A bare hash would start the URL's fragment, and the "9" after it would not reach the
        // server.
        QTest::newRow("hash") << QStringLiteral("Studio #9") << QList<int64_t>{}
                              << QStringLiteral("/api/contacts?page=1&per_page=20&search=Studio+%239")
                              << QStringList{"Studio #9"};
        // The ids are joined into one parameter with an encoded comma, and the blank search is
        // left out.
        QTest::newRow("two statuses and blank search")
            << QStringLiteral("   ") << QList<int64_t>{3, 7}
            << QStringLiteral("/api/contacts?page=1&per_page=20&contact_status_id=3%2C7")
            << QStringList{"Sara Nasser", "Yousef Haddad", "Nadia Salem", "Sami Bakr", "Lina Zein", "Ziad Halabi"};
    }
    void theQueryReachesTheServerUnchanged() {
        QFETCH(QString, search);
        QFETCH(QList<int64_t>, statusIds);
        QFETCH(QString, target);
        QFETCH(QStringList, rows);
        const ApiResult<ContactsResponse> page = await(contacts().getContacts(statusIds, 1, search));
        QCOMPARE(crm_.targets(QStringLiteral("/api/contacts?")).last(), target);
        QCOMPARE(names(page.value()->contacts()), rows);
    }

    void aBadRowIsDroppedAndAFractionalPageNumberReads() {
        // The page sits in a list of one, and its rows differ in what is wrong: a numeric phone,
        // an id that is a text, and a status that is not a record. Just the id costs a row its
        // place; the other two rows are kept.
        crm_.fault(QStringLiteral("/api/contacts"), 200,
                   R"({"status":true,"data":[{"current_page":2.0,"last_page":3,"data":[)"
                   R"({"id":1,"full_name":"Kept","phone":971500000001},{"id":"seven","full_name":"Dropped"},)"
                   R"({"id":3,"full_name":"Also kept","contact_status":"not a record"}]}],"message":"plain text"})");
        const ApiResult<ContactsResponse> page = await(contacts().getContacts({}, 2, std::nullopt));
        QCOMPARE(names(page.value()->contacts()), (QStringList{"Kept", "Also kept"}));
        // A phone sent as a JSON number reads as its digits.
        QCOMPARE(page.value()->contacts().constFirst().phone().value_or(QString()), QStringLiteral("971500000001"));
        const CrmPaging paging = crmPaging(2, page.value()->pageInfo());
        QCOMPARE(paging.currentPage, 2);
        // Page 2.0 reads as 2, and with a last page of 3 there is more to load.
        QVERIFY(paging.hasMoreData);
    }

    void lookUpsKeepTheAnswersOrder() {
        const ApiResult<LeadsStatusResponse> statuses = await(contacts().getContactStatuses());
        // An order that sorting by key would change to 2, 5, 7, vip, so a sorted map anywhere on
        // the way would fail here.
        QCOMPARE(entryKeys(*statuses.value()->user()), (QStringList{"7", "2", "5", "vip"}));
        const ApiResult<OwendByResponse> owners = await(DialRepoImp(*api_).getOwendBy());
        // Users and groups come in one answer and are read as two separate lists.
        QCOMPARE(entryKeys(owners.value()->users()), (QStringList{"user_11", "user_12"}));
        QCOMPARE(entryKeys(owners.value()->groups()), QStringList{"group_3"});
        const ApiResult<CountryResponse> countries = await(DialRepoImp(*api_).getCountries());
        QCOMPARE(entryKeys(*countries.value()->user()), (QStringList{"971", "966", "20"}));
        const ApiResult<LeadsStatusResponse> leadStatuses = await(DialRepoImp(*api_).getLeadStatuses());
        QCOMPARE(entryKeys(*leadStatuses.value()->user()), (QStringList{"3", "1", "2"}));
    }

    void answersMapToTheirOutcomes_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status"); // 0: the server's own answer; -1: no server
        QTest::addColumn<QByteArray>("body");
        // True lets the server carry out the request before the fault's answer replaces its own,
        // so a record is stored although the reply is odd.
        QTest::addColumn<bool>("applyFirst");
        QTest::addColumn<QString>("expected");
        const QByteArray html = "<html><body>Server Error</body></html>";
        const QByteArray statuses = R"({"status":true,"data":{"user":{"1":"New"}}})";
        // An empty path goes with status 0 or -1, where no fault is armed.
        QTest::newRow("read 200") << "contact statuses"
                                  << "" << 0 << QByteArray() << false << "ok";
        QTest::newRow("read 201 with its data") << "contact statuses"
                                                << "/api/contacts/all-statuses" << 201 << statuses << false << "ok";
        // A read needs data, so an empty 204 is a failure here, while the same status means
        // success for the delete further down.
        QTest::newRow("read 204") << "contact statuses"
                                  << "/api/contacts/all-statuses" << 204 << QByteArray() << false
                                  << "Invalid response from server";
        // A message in the error body is passed on as it is; the HTML error in the next row has
        // none, and the status number is reported instead.
        QTest::newRow("read 422 with message")
            << "contact statuses"
            << "/api/contacts/all-statuses" << 422 << QByteArray(R"({"message":"Filter not allowed"})") << false
            << "Filter not allowed";
        QTest::newRow("read 500 HTML") << "countries"
                                       << "/api/all-countries" << 500 << html << false
                                       << "Request failed with status: 500";
        // A good status does not help when the body cannot be read: the failure then tells what
        // was wrong with the answer.
        QTest::newRow("read 200 not JSON")
            << "countries"
            << "/api/all-countries" << 200 << html << false << "Unexpected error: the answer is not a JSON object";
        // The error names the key whose shape is wrong, here a list where an object of id and name
        // pairs is needed.
        QTest::newRow("read 200 with statuses a list")
            << "contact statuses"
            << "/api/contacts/all-statuses" << 200 << QByteArray(R"({"status":true,"data":{"user":["New"]}})") << false
            << "Unexpected error: \"user\" is not an object";
        QTest::newRow("read 200 with owners data a list") << "owners"
                                                          << "/api/all-owned-by" << 200 << QByteArray(R"({"data":[]})")
                                                          << false << "Unexpected error: \"data\" is not an object";
        QTest::newRow("read 200 with call-log data a list")
            << "call-log fields"
            << "/api/calllogs/fields" << 200 << QByteArray(R"({"data":[]})") << false
            << "Unexpected error: \"data\" is not an object";
        QTest::newRow("read 200 with call-log fields a text")
            << "call-log fields"
            << "/api/calllogs/fields" << 200 << QByteArray(R"({"data":{"fields":"x"}})") << false
            << "Unexpected error: a list of a call-log field is not a list";
        QTest::newRow("read 200 with a stored call log's data a list")
            << "stored call log"
            << "/api/calllogs/get/7001" << 200 << QByteArray(R"({"status":true,"data":[]})") << false
            << "Unexpected error: \"data\" is not an object";
        QTest::newRow("delete 204 is done") << "delete contact"
                                            << "/api/contacts/delete/999" << 204 << QByteArray() << false << "ok";
        // The status is 200, but the body refuses, and its message becomes the error. A delete
        // therefore has to look at the body and not just at the status.
        QTest::newRow("delete refused in its body")
            << "delete contact"
            << "/api/contacts/delete/999" << 200
            << QByteArray(R"({"status":false,"message":"Contact is linked to a lead"})") << false
            << "Contact is linked to a lead";
        // "success": false refuses just as "status": false does, and without a message the
        // operation's own fallback text is used.
        QTest::newRow("delete refused without message")
            << "delete contact"
            << "/api/contacts/delete/999" << 200 << QByteArray(R"({"success":false})") << false
            << "Failed to delete contact";
        QTest::newRow("delete unknown id") << "delete contact"
                                           << "" << 0 << QByteArray() << false << "Contact not found";
        // The record is stored by then, so a body that cannot be read must not turn the create
        // into a failure; the same goes for the empty 204 below.
        QTest::newRow("create 201 unreadable, stored") << "create contact"
                                                       << "/api/contacts/create" << 201 << html << true << "ok";
        QTest::newRow("create 204, stored") << "create contact"
                                            << "/api/contacts/create" << 204 << QByteArray() << true << "ok";
        // The id and the phone have the wrong types, which a read would reject, yet a create that
        // the server confirmed stays successful.
        QTest::newRow("create answer with odd types")
            << "create contact"
            << "/api/contacts/create" << 200
            << QByteArray(R"({"status":true,"data":{"id":"x","phone":5},"message":"Created"})") << true << "ok";
        QTest::newRow("create 422 from the server")
            << "create contact without name"
            << "" << 0 << QByteArray() << false << "The first name field is required.";
        // An operation that returns its errors passes on the connection's own text; the lead
        // statuses below throw the fixed error for the same problem.
        QTest::newRow("create unreachable") << "create contact"
                                            << "" << -1 << QByteArray() << false << "Connection refused";
        QTest::newRow("call log 201") << "add call log"
                                      << "/api/calllogs/create" << 201 << QByteArray("{}") << true << "ok";
        // From here on the operations throw, and the cause is not visible in the text: a 500, an
        // unreadable body, a 204 and a dead port end alike.
        QTest::newRow("list 500 throws") << "contacts"
                                         << "/api/contacts" << 500 << html << false
                                         << "throws: Exception: Unexpected error occurred";
        QTest::newRow("unreadable list throws") << "contacts"
                                                << "/api/contacts" << 200 << QByteArray(R"({"data":{"rows":[]}})")
                                                << false << "throws: Exception: Unexpected error occurred";
        QTest::newRow("statuses 204 throws") << "lead statuses"
                                             << "/api/leads/all-statuses" << 204 << QByteArray() << false
                                             << "throws: Exception: Unexpected error occurred";
        QTest::newRow("statuses unreachable throws")
            << "lead statuses"
            << "" << -1 << QByteArray() << false << "throws: Exception: Unexpected error occurred";
        // An update is done with any body, even an empty one, as long as the status says so.
        QTest::newRow("lead update 201 is done") << "update lead"
                                                 << "/api/leads/update/501" << 201 << QByteArray() << true << "ok";
    }
    void answersMapToTheirOutcomes() {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, applyFirst);
        QFETCH(QString, expected);
        if (status > 0)
            crm_.fault(path, status, body, body.startsWith('<'), 0, applyFirst);
        // Nothing is expected to listen on port 1, so the connection is refused. The service is
        // opened again because the current api_ belongs to the working address.
        if (status < 0) {
            ServerConfig::setServiceDomain(QStringLiteral("localhost:1"));
            api_ = openCrmApi();
        }
        QCOMPARE(outcomeOf(operation), expected);
    }

    void aStoredCreateIsFoundAfterAnUnreadableAnswer() {
        // The last argument makes the server store the contact first and then send the unreadable
        // page in place of its answer.
        crm_.fault(QStringLiteral("/api/contacts/create"), 201, "<html>ok</html>", true, 0, true);
        const ApiResult<AddContactResponse> created =
            await(AddContactRepoImp(*api_).addContactWithData(Json{{"first_name", "Unique"}, {"last_name", "Once"}}));
        QVERIFY(created.value());
        const ApiResult<ContactsResponse> found = await(contacts().getContacts({}, 1, QStringLiteral("Unique Once")));
        // Exactly one row shows that the contact was stored and that the unreadable answer did not
        // lead to a second create.
        QCOMPARE(names(found.value()->contacts()), QStringList{"Unique Once"});
    }

    void aFourOhOneStartsOneForcedSignOut() {
        // The spy has to exist before the requests go out, or it could miss the signal.
        QSignalSpy finished(&SessionManager::instance(), &SessionManager::forcedLogoutFinished);
        // The stored token stays in the preferences but is refused from now on, so two requests of
        // the same session each meet a 401.
        crm_.server.revokeTokens(QStringLiteral("acme"));
        QCoro::Task<ApiResult<LeadsStatusResponse>> first = contacts().getContactStatuses();
        QCoro::Task<ApiResult<CountryResponse>> second = DialRepoImp(*api_).getCountries();
        QCOMPARE(describeAnswer(await(std::move(first))), QStringLiteral("Unauthenticated."));
        QCOMPARE(describeAnswer(await(std::move(second))), QStringLiteral("Unauthenticated."));
        QTRY_COMPARE(finished.size(), 1);
        // QTRY_COMPARE returns as soon as the count is 1, so this wait gives a second sign-out
        // time to show itself before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
        // The forced sign-out removes the stored token; the next init() signs in and stores a new
        // one.
        QVERIFY(!SharedPref::preferences().getString(QStringLiteral("accessToken")));
    }

    void neitherRequestBodiesNorPhoneNumbersReachTheLog() {
        StdoutCapture capture;
        // Puts the number into the query, so this covers the logging of request addresses as well
        // as of bodies.
        await(contacts().getContacts({}, 1, QStringLiteral("+971501001111")));
        await(contacts().getContacts({}, 1, std::nullopt));
        await(AddContactRepoImp(*api_).addContactWithData(
            Json{{"first_name", "Private"}, {"mobile", "+971509990001"}, {"notes", "secret note"}}));
        // Here the number comes back in the server's own error text, which is one more way for it
        // to reach the log.
        crm_.fault(QStringLiteral("/api/contacts/create"), 422,
                   R"({"message":"Taken","errors":{"phone":["+971509990002 is taken"]}})");
        await(AddContactRepoImp(*api_).addContactWithData(Json{{"first_name", "Again"}, {"phone", "+971509990002"}}));
        const QString log = capture.finish();
        // Shows that the create was logged at all: the checks that follow look for missing text
        // and would also pass on an empty log.
        QVERIFY(log.contains(QStringLiteral("Request data: <values withheld; keys: first_name, mobile, notes>")));
        QVERIFY(!log.contains(QStringLiteral("Body: {\"first_name\"")));
        // The first text catches numbers written with their plus sign. The others have none, so
        // they also match where the sign was encoded as %2B in an address.
        for (const char *hidden : {"+97150", "971501001111", "971509990001", "971509990002"})
            QVERIFY2(!log.contains(QString::fromLatin1(hidden)), hidden);
    }

    void aThrowingOperationPrintsOnlyFailedRequestsAndUnreadableAnswers_data() {
        QTest::addColumn<int>("status"); // -1: no server
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("printed");
        // The request succeeded and there is nothing to misread, so the operation throws without
        // printing a line.
        QTest::newRow("204 without data") << 204 << QByteArray() << false;
        QTest::newRow("500") << 500 << QByteArray("<html>down</html>") << true;
        QTest::newRow("unreadable 200") << 200 << QByteArray(R"({"data":{"rows":[]}})") << true;
        QTest::newRow("unreachable") << -1 << QByteArray() << true;
    }
    void aThrowingOperationPrintsOnlyFailedRequestsAndUnreadableAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, printed);
        if (status > 0)
            crm_.fault(QStringLiteral("/api/contacts"), status, body, body.startsWith('<'));
        if (status < 0) {
            ServerConfig::setServiceDomain(QStringLiteral("localhost:1"));
            api_ = openCrmApi();
        }
        // Begins after the fault or the dead address is in place, so the captured text covers just
        // the one operation.
        StdoutCapture capture;
        // The same text for every row: the difference between the causes shows just in the printed
        // line.
        QCOMPARE(describeThrowing(contacts().getContacts({}, 1, std::nullopt)),
                 QStringLiteral("throws: Exception: Unexpected error occurred"));
        const QString log = capture.finish();
        // Compared with a flag, so an unexpected line fails the test as much as a missing one.
        QCOMPARE(log.contains(QStringLiteral("[CRM] getContacts failed: ")), printed);
    }

    void sharedOperationsRoundTrip() {
        DialRepoImp dial(*api_);
        // The blank search is dropped from the query, as the recorded target below shows.
        const ApiResult<LeadsResponse> leads = await(dial.getLeads(1, QStringLiteral("  "), {}));
        QCOMPARE(leads.value()->leads().size(), 5);
        QCOMPARE(crm_.targets(QStringLiteral("/api/leads?")).last(), QStringLiteral("/api/leads?page=1&per_page=20"));

        const ApiResult<AddLeadResponse> added = await(dial.addLead(Json{{"first_name", "Noor"}, {"phone", ""}}));
        QVERIFY(added.value());
        // The new id is taken from the server's answer, because the steps below update, find and
        // delete this very lead.
        const int64_t id = added.value()->toJson()["data"]["id"].get<int64_t>();
        // Blank and null values are left out of the body: of the three keys given, just
        // lead_company is sent.
        QVERIFY(await(dial.updateLead(id, Json{{"lead_company", "Dune Trading"}, {"fax", "  "}, {"website", nullptr}}))
                    .value());
        // Reads the latest recorded request, so it has to stay directly after the update; another
        // request in between would be compared instead.
        QCOMPARE(QByteArray(crm_.server.requests().back().body), QByteArray(R"({"lead_company":"Dune Trading"})"));
        const ApiResult<LeadsResponse> afterUpdate = await(dial.getLeads(1, std::nullopt, {}));
        const QList<Lead> rows = afterUpdate.value()->leads();
        // Looks the lead up by id, so the test does not depend on where the server lists a new
        // one.
        const auto updated = std::find_if(rows.begin(), rows.end(), [id](const Lead &row) { return row.id() == id; });
        QVERIFY(updated != rows.end());
        QCOMPARE(updated->text("lead_company").value_or(QString()), QStringLiteral("Dune Trading"));
        // The first name was not part of the update and has to survive it.
        QCOMPARE(updated->text("first_name").value_or(QString()), QStringLiteral("Noor"));
        QCOMPARE(describeAnswer(await(dial.deleteLead(id))), QStringLiteral("ok"));
        // The second delete shows that the first one really removed the lead on the server.
        QCOMPARE(describeAnswer(await(dial.deleteLead(id))), QStringLiteral("Lead not found"));

        const ApiResult<CallLogsFieldsResponse> fields = await(dial.getCallLogFields());
        QCOMPARE(fields.value()->fields().size(), 3);
        // Positions count here: the second field's second option has to be "outbound", and its id
        // is a text rather than a number.
        QCOMPARE(fields.value()->fields().at(1).options().at(1).idText(), QStringLiteral("outbound"));
        QCOMPARE(fields.value()->fieldMap().size(), 1);

        // The same rule as for the lead update: blank notes and a null direction are not sent,
        // which leaves the phone number alone in the body.
        const ApiResult<AddCallLogResponse> log =
            await(dial.addCallLog(Json{{"phone_number", "+971500000002"}, {"notes", "  "}, {"direction", nullptr}}));
        QVERIFY(log.value());
        QCOMPARE(QByteArray(crm_.server.requests().back().body), QByteArray(R"({"phone_number":"+971500000002"})"));
        const int64_t logId = log.value()->toJson()["data"]["id"].get<int64_t>();
        // The notes were left out when the call log was created, so reading "Called back" further
        // down can come just from this edit.
        QVERIFY(await(dial.editCallLog(Json{{"notes", "Called back"}}, logId)).value());
        const ApiResult<GetCallLogResponse> stored = await(dial.getCallLog(logId));
        QCOMPARE(stored.value()->callLog()->value("notes", ""), std::string("Called back"));
        // A stored call log comes with the field definitions beside it, as many as
        // getCallLogFields() returned above.
        QCOMPARE(stored.value()->fields().size(), 3);
        QCOMPARE(await(dial.getLanguages()).value()->user()->size(), size_t(2));
    }
};

// Runs the tests with a QCoreApplication, whose event loop the awaits, the signal spy and qWait()
// depend on.
QTEST_GUILESS_MAIN(CrmRepositoriesTest)
#include "test_crm_repositories.moc"

/*
 * Runs the tickets repositories, cubits and form helpers against a local HTTP server and checks
 * both directions of the traffic. Answers come from the server's own data or from a canned fault
 * set on one path; the test then looks at the parsed result, the cubit's state or the request the
 * server recorded. The server lives for the whole suite, while faults, sign-in and the API client
 * are renewed before each test. Cubit loads run asynchronously, so tests either await a call or
 * poll until the state has settled.
 */
#include "Features/crm_features/shared/logic/crm_api_access.h"
#include "Features/crm_features/tickets_features/data/ticket_repos.h"
#include "Features/crm_features/tickets_features/logic/add_ticket_cubit.h"
#include "Features/crm_features/tickets_features/logic/display_ticket_cubit.h"
#include "Features/crm_features/tickets_features/logic/ticket_display.h"
#include "Features/crm_features/tickets_features/logic/ticket_form.h"
#include "core/networking/api_service.h"
#include "integration/crm_data/crm_test_server.h"
#include "support/fake_clock.h"

#include <QtTest>

using server_test::await;

namespace {

// Flattens a list read into one string, so a data table can compare rows and failures in the same
// column. Each ticket becomes id:priority:status, with -1 or "-" for an absent value: id 5,
// priority 2 and no status give "rows 5:2:-". An empty list leaves "rows " with its trailing
// space.
QString describeTickets(QCoro::Task<ApiResult<TicketsResponse>> task) {
    try {
        const ApiResult<TicketsResponse> result = await(std::move(task));
        QStringList ids;
        for (const Ticket &ticket : result.value()->tickets())
            ids << QString::number(ticket.id().value_or(-1)) + QLatin1Char(':') +
                       QString::number(ticket.priorityId().value_or(-1)) + QLatin1Char(':') +
                       ticket.statusName().value_or(QStringLiteral("-"));
        return QStringLiteral("rows ") + ids.join(QLatin1Char(','));
    } catch (const std::exception &) {
        return QStringLiteral("throws: ") + crm::errorTextOf(std::current_exception());
    }
}

// Returns the keys in the order the object iterates them, which lets callers check the order of
// fields as well as their presence.
QStringList ticketKeysOf(const Json &object) {
    QStringList keys;
    for (const auto &[key, value] : object.items())
        keys << QString::fromStdString(key);
    return keys;
}

// The response is required too, because the flags alone are also down when nothing has been loaded
// yet. After a first load this can hold before the next request goes out, so listSequences pairs
// it with a request count.
bool listSettled(const DisplayTicketState &state) {
    return !state.isLoading && !state.isLoadingMore && !state.isLoadingStatuses && state.response.has_value();
}

// Looks at loading flags only, so it also holds before any load has begun. Start the loads first,
// and check separately for the data the test needs.
bool formSettled(const AddTicketState &state) {
    return !state.isLoadingTicketFields && !state.isLoadingStatuses && !state.isLoadingIndustries &&
           !state.isLoadingSource && !state.isLoadingLanguages && !state.isLoadingOwners;
}

// The number 7 belongs to both a user and a group, while 12 belongs to one user. The owner tests
// rely on that overlap to tell an ambiguous number from a unique one.
const QByteArray ownersBody =
    R"({"status":true,"data":{"user":{"Users":{"user-12":"Omar Nasser","user-7":"Amira Haddad"},
    "Groups":{"group-7":"Sales","group-3":"Support"}}},"message":"ok","errors":[]})";

} // namespace

// The tickets data and state holders against the local contact-centre server: strict readers, the list
// holder's sequences, the board's columns, the body writer, owner resolution, due dates and write outcomes.
class TicketsDataTest : public QObject {
    Q_OBJECT

    CrmTestServer crm_;
    // Reopened by init() for each test. The repositories built in the tests take it by reference,
    // whereas the cubits are constructed without it.
    std::shared_ptr<ApiService> api_;

    // The question mark in the target keeps other ticket calls, such as "/api/tickets/create", out
    // of the count.
    int listRequests() const { return int(crm_.targets(QStringLiteral("/api/tickets?")).size()); }
    // Needs at least one earlier list request, since last() must not be called on an empty list.
    QString lastListRequest() const { return crm_.targets(QStringLiteral("/api/tickets?")).last(); }
    // Searches from the newest request back, so it returns the body of the latest call to that
    // target. With no match it returns a null Json, which then fails the caller's comparison.
    Json lastBody(const QString &prefix) const {
        for (auto it = crm_.server.requests().crbegin(); it != crm_.server.requests().crend(); ++it)
            if (it->target.startsWith(prefix))
                return Json::parse(it->body.toStdString());
        return Json();
    }
    // Call this before the cubit loads its owners. The canned answer is removed by init() ahead of
    // the next test.
    void ownersAre(const QByteArray &body) {
        DevFault fault;
        fault.tenant = QStringLiteral("acme");
        fault.path = QStringLiteral("/api/all-owned-by");
        fault.status = 200;
        fault.body = body;
        fault.count = -1;
        crm_.server.addFault(fault);
    }

private Q_SLOTS:
    void initTestCase() { crm_.start(); }

    // Qt Test runs this before each test function and each data row, so a fault set by one row
    // cannot reach the next. Faults are cleared first so that signing in does not meet a leftover
    // one. If the check here fails, the test itself is not run.
    void init() {
        crm_.server.clearFaults();
        crm_.signIn();
        api_ = openCrmApi();
        QVERIFY(api_);
    }

    // The expected text is what describeTickets() returns. The rows separate what the reader
    // tolerates (missing data, unknown keys, fractional numbers) from what makes the whole answer
    // fail.
    void readers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QString unexpected = QStringLiteral("throws: Exception: Unexpected error occurred");
        QTest::newRow("empty data") << 200 << QByteArray(R"({"status":true,"data":[]})") << "rows ";
        QTest::newRow("no data") << 200 << QByteArray(R"({"status":true})") << "rows ";
        // A fractional id is cut, not rounded: 5.9 reads as 5. The unknown key "extra" is ignored.
        QTest::newRow("float priority, unknown key, no status")
            << 200 << QByteArray(R"({"data":[{"data":[{"id":5.9,"ticket_priority_id":2.0,"extra":1}]}]})")
            << "rows 5:2:-";
        QTest::newRow("nested status") << 200 << QByteArray(R"({"data":[{"data":[{"id":1,"ticket_status":{"id":3,
            "name":"Awaiting customer"}}]}]})")
                                       << "rows 1:-1:Awaiting customer";
        // A number sent as text is refused in a ticket row, unlike in the metadata options, where
        // metadataOptionsWin expects the id "2" to be accepted.
        QTest::newRow("text id") << 200 << QByteArray(R"({"data":[{"data":[{"id":"7"}]}]})") << unexpected;
        // One bad row fails the whole page; the valid ticket before it is not returned on its own.
        QTest::newRow("row not an object") << 200 << QByteArray(R"({"data":[{"data":[{"id":1},"x"]}]})") << unexpected;
        QTest::newRow("number as flag") << 200 << QByteArray(R"({"status":1,"data":[]})") << unexpected;
        QTest::newRow("status as text") << 200 << QByteArray(R"({"data":[{"data":[{"id":1,"ticket_status":"Open"}]}]})")
                                        << unexpected;
        // Any 2xx that carries the list reads, as every list of the workspace does.
        QTest::newRow("201 with the list") << 201 << QByteArray(R"({"status":true,"data":[]})") << "rows ";
        // A list read needs a body, so 204 is an error here, while creating and deleting accept
        // it.
        QTest::newRow("204") << 204 << QByteArray() << unexpected;
        // The server's own message "boom" is not passed on for a failed read; the general text is
        // shown instead.
        QTest::newRow("500") << 500 << QByteArray(R"({"message":"boom"})") << unexpected;
    }
    void readers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        crm_.fault(QStringLiteral("/api/tickets"), status, body);
        QCOMPARE(describeTickets(DisplayTicketsRepoImp(*api_).getTickets(1, std::nullopt, std::nullopt)), expected);
    }

    // The search text is trimmed before it is sent, and one made of spaces drops the parameter
    // altogether rather than sending it empty.
    void listQueryTrimsAndFilters() {
        await(DisplayTicketsRepoImp(*api_).getTickets(2, QStringLiteral("  printer  "), QStringLiteral("1")));
        QCOMPARE(lastListRequest(),
                 QStringLiteral("/api/tickets?page=2&per_page=20&search=printer&ticket_status_id=1"));
        await(DisplayTicketsRepoImp(*api_).getTickets(1, QStringLiteral("   "), std::nullopt));
        QCOMPARE(lastListRequest(), QStringLiteral("/api/tickets?page=1&per_page=20"));
    }

    // The keys are served as 3, 1, 2 on purpose: a container that sorts its keys would give 1, 2,
    // 3 and fail.
    void statusMapsKeepServerOrder() {
        crm_.fault(QStringLiteral("/api/tickets/all-statuses"), 200,
                   R"({"status":true,"data":{"user":{"3":"C","1":"A","2":"B"}}})");
        const ApiResult<TicketLookupAnswer> answer = await(AddTicketRepoImp(*api_).getTicketStatus());
        QStringList keys;
        const crm::TextEntries entries = answer.value()->user().value();
        for (const auto &[key, name] : entries)
            keys << key + QLatin1Char('=') + name;
        QCOMPARE(keys, (QStringList{"3=C", "1=A", "2=B"}));

        // A name that is not text fails the whole map instead of being skipped.
        crm_.fault(QStringLiteral("/api/tickets/all-statuses"), 200, R"({"data":{"user":{"1":5}}})");
        QVERIFY_THROWS_EXCEPTION(crm::UnexpectedError, await(AddTicketRepoImp(*api_).getTicketStatus()));
    }

    // The list holder: chips by id ascending, page 1 after them, one request for a burst of typing, chips by
    // id whatever the name's case, a page-1 reload for the selected chip, deletion.
    void listSequences() {
        // Declared before the cubit, so it also outlives it. The search delay below is moved by
        // hand through this clock.
        FakeClock clock;
        // Earlier tests send list requests as well, so the counts below are relative to this one.
        const int before = listRequests();
        // Nothing is called to start loading: constructing the cubit is enough to fetch the
        // statuses and the first page.
        DisplayTicketCubit cubit;
        QTRY_VERIFY(listSettled(cubit.state()));
        QCOMPARE(listRequests(), before + 1);
        QCOMPARE(cubit.state().statuses.constFirst().id, 1);
        QCOMPARE(cubit.state().statuses.constLast().name, QStringLiteral("Escalated"));
        QCOMPARE(cubit.state().filteredRows.size(), 20);
        QVERIFY(cubit.state().hasMoreData);

        // Each new text restarts an 800 ms wait. "re" comes 500 ms after "r", and 799 ms later,
        // 1299 ms after the first key, nothing has been sent. "refund" restarts the wait again,
        // and only its full 800 ms produce a request; repeating the same text adds none.
        cubit.searchTickets(QStringLiteral("r"));
        clock.advance(std::chrono::milliseconds(500));
        cubit.searchTickets(QStringLiteral("re"));
        clock.advance(std::chrono::milliseconds(799));
        QCOMPARE(listRequests(), before + 1);
        cubit.searchTickets(QStringLiteral("refund"));
        cubit.searchTickets(QStringLiteral("refund"));
        clock.advance(std::chrono::milliseconds(800));
        QTRY_VERIFY(listSettled(cubit.state()) && listRequests() == before + 2);
        QCOMPARE(lastListRequest(), QStringLiteral("/api/tickets?page=1&per_page=20&search=refund"));
        QCOMPARE(cubit.state().filteredRows.size(), 1);
        // Resetting reloads without the clock being advanced, so it does not go through the typing
        // delay.
        cubit.resetSearch();
        QTRY_VERIFY(listSettled(cubit.state()) && listRequests() == before + 3);

        // The name is matched after trimming and without regard to case, then sent as its id, 3.
        cubit.filterByStatus(QStringLiteral("  awaiting CUSTOMER "));
        QTRY_VERIFY(listSettled(cubit.state()) && listRequests() == before + 4);
        QCOMPARE(lastListRequest(), QStringLiteral("/api/tickets?page=1&per_page=20&ticket_status_id=3"));
        // Choosing the selected status again reloads the page and keeps the selection; it does not
        // toggle it off.
        cubit.filterByStatus(QStringLiteral("Awaiting customer"));
        QTRY_VERIFY(listSettled(cubit.state()) && listRequests() == before + 5);
        QCOMPARE(cubit.state().selectedStatusIds, QList<int64_t>{3});
        // These two calls together add one request: an unknown name is ignored, while a text that
        // is a number is taken as an id.
        cubit.filterByStatus(QStringLiteral("no such status"));
        cubit.filterByStatus(QStringLiteral("9"));
        QTRY_VERIFY(listSettled(cubit.state()) && listRequests() == before + 6);
        QCOMPARE(cubit.state().selectedStatusIds, QList<int64_t>{9});
        cubit.filterByStatus(QStringLiteral(" ALL "));
        QTRY_VERIFY(listSettled(cubit.state()) && listRequests() == before + 7);
        QVERIFY(cubit.state().selectedStatusIds.isEmpty());
        cubit.clearStatusFilters(); // nothing to clear: no request
        // One second is longer than the 800 ms search delay, so a request that was merely
        // postponed would show up in the count.
        clock.advance(std::chrono::seconds(1));
        QCOMPARE(listRequests(), before + 7);

        // The second page adds 5 rows to the first 20, and the list then reports that there is
        // nothing more to load.
        await(cubit.loadMoreTickets());
        QCOMPARE(cubit.state().filteredRows.size(), 25);
        QVERIFY(!cubit.state().hasMoreData);

        const int64_t gone = cubit.state().filteredRows.constLast().id().value();
        await(cubit.deleteTicket(gone));
        QVERIFY(cubit.state().deleteSuccess);
        QCOMPARE(cubit.state().filteredRows.size(), 24);

        // An HTTP 200 whose body says status false is a failed deletion. It must also take back
        // the success flag left by the deletion above.
        crm_.fault(QStringLiteral("/api/tickets/delete/101"), 200, R"({"status":false,"message":"Ticket is locked"})");
        await(cubit.deleteTicket(101));
        QVERIFY(!cubit.state().deleteSuccess);
        QCOMPARE(cubit.state().errorMessage, QStringLiteral("Ticket is locked"));
    }

    // Column and tone are separate decisions and need not agree: "Customer Reply" waits for a
    // response yet is neutral, and "Unresolved" is open yet green.
    void kanbanColumns_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("tone");
        using C = ticket_display::KanbanColumn;
        using T = ticket_display::Tone;
        // The row's name doubles as the status text under test. The enums travel as int, which the
        // columns are declared to hold.
        auto row = [](const char *name, C column, T tone) {
            QTest::newRow(name) << QString::fromUtf8(name) << int(column) << int(tone);
        };
        row("Waiting for customer reply", C::waitingForResponse, T::orange);
        row("Pending", C::waitingForResponse, T::orange);
        row("Customer Reply", C::waitingForResponse, T::neutral);
        row("Awaiting_Response", C::waitingForResponse, T::orange);
        row("Resolved", C::closed, T::green);
        row("Canceled", C::closed, T::green);
        row("Cancelled", C::closed, T::green);
        row("Completed", C::closed, T::green);
        // Guards against a plain search for "resolved", which would put this status in the closed
        // column.
        row("Unresolved", C::open, T::green);
        row("Cancel requested", C::open, T::green);
        // The text fits both closed and waiting; waiting wins for the column and for the tone.
        row("Closed - awaiting reply", C::waitingForResponse, T::orange);
        row("NA", C::open, T::neutral);
        row("N/A", C::open, T::neutral);
        row("In-Progress", C::open, T::blue);
        row("In_Progress", C::open, T::blue);
        row("New", C::open, T::blue);
        row("Escalated", C::open, T::neutral);
    }
    void kanbanColumns() {
        QFETCH(QString, status);
        QFETCH(int, column);
        QFETCH(int, tone);
        QCOMPARE(int(ticket_display::kanbanColumn(status)), column);
        QCOMPARE(int(ticket_display::statusTone(status)), tone);
    }

    // An absent status, a blank one and an unknown priority each have a fallback, so the display
    // functions never need a special case in the caller.
    void noStatusIsOpenAndNA() {
        QCOMPARE(ticket_display::kanbanColumn(std::nullopt), ticket_display::KanbanColumn::open);
        QCOMPARE(ticket_display::statusText(QStringLiteral("  ")), QStringLiteral("NA"));
        QCOMPARE(ticket_display::priorityLabel(7), QStringLiteral("NA"));
        // The format is day/month/year without leading zeros. The late hour matters: converted to
        // a zone ahead of UTC, this time could fall on 6 March. Text that is not a date comes back
        // unchanged, as the next check shows.
        QCOMPARE(ticket_display::shortDate(QStringLiteral("2024-03-05T23:30:00Z")), QStringLiteral("5/3/2024"));
        QCOMPARE(ticket_display::shortDate(QStringLiteral("yesterday")), QStringLiteral("yesterday"));
    }

    // toJson() writes all fifteen keys in a fixed order, set or not, and compaction then removes
    // the empty ones. A blank name goes, but a priority of 0 stays, because zero is a value and
    // not an absence.
    void bodyKeyOrderAndCompaction() {
        AddTicketRequestBody body;
        body.name = QStringLiteral("   ");
        body.ticketPriorityId = 0;
        QCOMPARE(ticketKeysOf(body.toJson()),
                 (QStringList{"name", "due_date", "owned_by", "description", "resolution", "notes", "contact_id",
                              "account_id", "lead_id", "parent_id", "ticket_owner_id", "ticket_priority_id",
                              "ticket_status_id", "ticket_severity_id", "ticket_category_id"}));
        QCOMPARE(ApiService::_compactPayload(body.toJson()), (Json{{"ticket_priority_id", 0}}));

        AddTicketCubit cubit;
        AddTicketRequestBody sent;
        // The status is set before the name, yet the posted body has the name first: the order
        // comes from the writer, not from the assignments.
        sent.ticketStatusId = 2;
        sent.name = QStringLiteral(" Printer jam ");
        await(cubit.addTicket(sent));
        QVERIFY(cubit.state().addTicketSuccess);
        const Json posted = lastBody(QStringLiteral("/api/tickets/create"));
        QCOMPARE(ticketKeysOf(posted), (QStringList{"name", "ticket_status_id"}));
        // Compaction drops a blank name but does not trim one that has text, so the outer spaces
        // reach the server.
        QCOMPARE(posted["name"], Json(" Printer jam "));
    }

    // A type together with an id decides between user and group. With a bare number the owner is
    // found only if exactly one key ends in it, so 12 gives "user-12" while 7 gives nothing.
    void ownerResolution_data() {
        QTest::addColumn<QByteArray>("ticket");
        QTest::addColumn<QString>("key");
        // The type may be a class path; after JSON unescaping it reads App\Models\User and still
        // counts as a user.
        QTest::newRow("user by type") << QByteArray(R"({"owned_by_type":"App\\Models\\User","owned_by_id":12})")
                                      << "user-12";
        QTest::newRow("group by type") << QByteArray(R"({"owned_by_type":"group","owned_by_id":7,"ticket_owner_id":7})")
                                       << "group-7";
        QTest::newRow("user 7 by type") << QByteArray(R"({"owned_by_type":"user","owned_by_id":7})") << "user-7";
        QTest::newRow("number alone, one match") << QByteArray(R"({"ticket_owner_id":12})") << "user-12";
        QTest::newRow("number alone, two match") << QByteArray(R"({"ticket_owner_id":7})") << "";
        QTest::newRow("unknown owner") << QByteArray(R"({"ticket_owner_id":99})") << "";
    }
    void ownerResolution() {
        QFETCH(QByteArray, ticket);
        QFETCH(QString, key);
        ownersAre(ownersBody);
        AddTicketCubit cubit;
        // The owners must be loaded before a key is resolved, since the ticket's number is matched
        // against that list. No match is turned into an empty string for the comparison.
        await(cubit.fetchLeadOwners());
        const Ticket row = Ticket::fromJson(Json::parse(ticket.toStdString()));
        QCOMPARE(ticket_form::resolveOwnerKey(row, cubit.state().leadOwners).value_or(QString()), key);
    }

    // A picked group owner: the whole key as "owned_by" when the metadata asks for it, its number as
    // "ticket_owner_id" either way; an owner left as it was goes nowhere, and a bare number never as "owned_by".
    void ownerInBodies() {
        ownersAre(ownersBody);
        AddTicketCubit cubit;
        cubit.startFormLoads();
        // The owners are checked as well, because formSettled() alone could hold before the loads
        // have started.
        QTRY_VERIFY(formSettled(cubit.state()) && cubit.state().leadOwners);
        ticket_form::Values values;
        values.name = QStringLiteral("Owner check");
        values.ownerKey = QStringLiteral("group-7");
        const AddTicketRequestBody body = ticket_form::createBody(cubit.state(), values);
        QCOMPARE(body.ownedBy, std::optional<QString>(QStringLiteral("group-7")));
        QCOMPARE(body.ticketOwnerId, std::optional<int64_t>(7));

        // Owner 99 is not in the loaded list. Comparing the form with itself must still yield an
        // empty update, so an owner that cannot be resolved is not overwritten.
        const Ticket ticket = Ticket::fromJson(Json::parse(R"({"id":101,"name":"x","ticket_owner_id":99})"));
        const ticket_form::Values before = ticket_form::valuesOf(ticket);
        QVERIFY(ticket_form::updateOf(cubit.state(), before, before).body == EditTicketRequestBody{});
        ticket_form::Values picked = before;
        // A key without a "user-" or "group-" prefix can only supply the number, so it is sent as
        // the owner id alone.
        picked.ownerKey = QStringLiteral("98");
        const ticket_form::Update update = ticket_form::updateOf(cubit.state(), before, picked);
        QVERIFY(!update.body.ownedBy);
        QCOMPARE(update.body.ticketOwnerId, std::optional<int64_t>(98));
    }

    // A due date the agent left alone is not sent, so the server keeps its time and its zone.
    void untouchedDueDateStays() {
        // In UTC this due date is already 6 March, 04:30. The form must show 5 March, the day as
        // written in the ticket's own zone.
        const Ticket ticket = Ticket::fromJson(
            Json::parse(R"({"id":102,"name":"Refund not received","due_date":"2025-03-05T23:30:00-05:00",
                "description":"Customer reports","resolution":"Refunded"})"));
        const ticket_form::Values values = ticket_form::valuesOf(ticket);
        QCOMPARE(values.dueDate, std::optional<QDate>(QDate(2025, 3, 5)));
        ticket_form::Values emptied = values;
        // Blanking a field that had text counts as clearing it, so its key is reported in
        // clearedKeys.
        emptied.resolution = QStringLiteral("  ");
        AddTicketCubit cubit;
        ticket_form::Update update = ticket_form::updateOf(cubit.state(), values, emptied);
        QCOMPARE(update.clearedKeys, QStringList{"resolution"});
        // The cleared keys are passed beside the body because an empty field in the body would
        // otherwise look the same as an untouched one. The request then carries an explicit null
        // for the resolution and nothing else.
        await(cubit.updateTicket(102, update.body, update.clearedKeys));
        QVERIFY(cubit.state().editTicketSuccess);
        const Json posted = lastBody(QStringLiteral("/api/tickets/update/102"));
        QCOMPARE(QString::fromStdString(posted.dump()), QStringLiteral(R"({"resolution":null})"));
    }

    // An empty error column means the write is expected to succeed.
    void writeOutcomes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("201") << 201 << QByteArray(R"({"status":true})") << "";
        QTest::newRow("204") << 204 << QByteArray() << "";
        // The id given as text does not undo a write the server accepted: the body of a successful
        // answer need not be readable.
        QTest::newRow("200 unreadable") << 200 << QByteArray(R"({"data":{"id":"12"}})") << "";
        QTest::newRow("status false") << 200 << QByteArray(R"({"status":false,"message":"Duplicate ticket"})")
                                      << "Duplicate ticket";
        // Without a message from the server the cubit falls back to its own text, so a failure is
        // never left without an error.
        QTest::newRow("status false, no message") << 200 << QByteArray(R"({"status":false})") << "Failed to add ticket";
        QTest::newRow("422") << 422 << QByteArray(R"({"message":"The name field is required."})")
                             << "The name field is required.";
    }
    void writeOutcomes() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        crm_.fault(QStringLiteral("/api/tickets/create"), status, body, false, 0, true);
        AddTicketCubit cubit;
        AddTicketRequestBody sent;
        sent.name = QStringLiteral("Outcome");
        await(cubit.addTicket(sent));
        QCOMPARE(cubit.state().addTicketError, error);
        QCOMPARE(cubit.state().addTicketSuccess, error.isEmpty());
    }

    // A 204 has no body to parse, yet the result must still hold a value so that the caller sees a
    // success.
    void deleteWith204() {
        crm_.fault(QStringLiteral("/api/tickets/delete/103"), 204, QByteArray(), false, 0, true);
        const ApiResult<crm::Nothing> deleted = await(DisplayTicketsRepoImp(*api_).deleteTicket(103));
        QVERIFY(deleted.value());
    }

    // Metadata options win over the look-up whichever answer comes last.
    void metadataOptionsWin() {
        // The spaces around the key are trimmed before it is matched. Of the four options, ids 1
        // and "2" are kept, while the one without an id and the one with 2.5 are dropped, which
        // leaves two.
        crm_.fault(QStringLiteral("/api/tickets/fields"), 200,
                   R"({"status":true,"data":{"create_update_fields":[{"key":" ticket_priority_id ","label":"P",
                   "options":[{"id":1,"name":"One"},{"id":"2","name":"Two"},{"name":"None"},{"id":2.5,"name":"x"}]}]}})");
        AddTicketCubit cubit;
        await(cubit.fetchTicketFields());
        // The look-up answers after the metadata here and must not replace its options.
        await(cubit.fetchTicketPriority());
        QCOMPARE(cubit.state().ticketPriority.size(), 2);
        QCOMPARE(cubit.state().ticketPriority.constLast().name, QStringLiteral("Two"));
        // This metadata holds no status field, so the six statuses come from the look-up.
        await(cubit.fetchContactStatuses());
        QCOMPARE(cubit.state().leadStatuses.size(), 6);
    }
};

QTEST_MAIN(TicketsDataTest)
#include "test_tickets_data.moc"

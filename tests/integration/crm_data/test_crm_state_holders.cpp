/*
 * Drives DisplayContactsCubit and AddContactCubit through their public calls, then checks the
 * resulting state together with the requests the server recorded. One server is started for the
 * whole run, while faults, sign-in and the fake clock are set up anew before each test. List tests
 * begin with loadedList(), which waits for the first load to settle; form tests create their own
 * cubit and await each fetch. A queued fault replaces the server's answer, so it has to be set
 * before the call meant to receive it. Time for the search delay moves just when a test advances
 * the clock, but answers still arrive through the real event loop.
 */
#include "Features/crm_features/contacts_features/logic/add_contact_cubit.h"
#include "Features/crm_features/contacts_features/logic/display_contacts_cubit.h"
#include "crm_test_server.h"
#include "support/fake_clock.h"

#include <QSignalSpy>
#include <QtTest>

using server_test::await;

namespace {

// A contact without an id shows up as -1 instead of being skipped, so the result has one entry per
// row and positions still match.
QList<int64_t> idsOf(const QList<Contact> &contacts) {
    QList<int64_t> ids;
    for (const Contact &contact : contacts)
        ids << contact.id().value_or(-1);
    return ids;
}

// Same mapping for look-up entries. The form's statuses, sources, languages and countries all go
// through this overload.
QList<int64_t> idsOf(const QList<LeadStatus> &items) {
    QList<int64_t> ids;
    for (const LeadStatus &item : items)
        ids << item.id().value_or(-1);
    return ids;
}

// A field without a key yields an empty string, which makes a comparison with the expected key
// list fail rather than quietly shorten it.
QStringList keysOf(const QList<ContactFieldMeta> &fields) {
    QStringList keys;
    for (const ContactFieldMeta &field : fields)
        keys << field.key.value_or(QString());
    return keys;
}

// The response check matters as much as the flags: a cubit that has not begun loading could have
// every flag down and would pass at once. A failed status look-up still counts as settled.
bool settled(const DisplayContactsState &state) {
    return !state.isLoading && !state.isLoadingMore && !state.isLoadingStatuses && state.response.has_value();
}

} // namespace

// The contacts list and contact form state holders against the local contact-centre server: paging, search
// debounce on the application clock, stale pages, single-select chips, deletion, late answers after close,
// and the form's look-ups, field choice, create and update.
class CrmStateHoldersTest : public QObject {
    Q_OBJECT

    CrmTestServer crm_;
    // Created in init() before a test builds its cubit, and released in cleanup() once the test's
    // own cubits are gone.
    std::unique_ptr<FakeClock> clock_;

    // The question mark leaves out paths such as /api/contacts/create or
    // /api/contacts/all-statuses. Loading the list already sends a request, so tests compare with
    // a count taken earlier, not with a fixed number.
    int contactListRequests() const { return int(crm_.targets(QStringLiteral("/api/contacts?")).size()); }
    // Needs at least one recorded list request, since last() must not be called on an empty list.
    // Tests call it after loadedList().
    QString lastContactListRequest() const { return crm_.targets(QStringLiteral("/api/contacts?")).last(); }

    // The cubit begins loading when constructed, so there is no fetch call here. QTRY_VERIFY
    // contains a bare return on failure, which would not compile in a function returning a
    // pointer; the lambda takes that return. On a timeout the test is marked failed, yet the cubit
    // is still handed back.
    std::unique_ptr<DisplayContactsCubit> loadedList() {
        auto cubit = std::make_unique<DisplayContactsCubit>();
        [&] { QTRY_VERIFY(settled(cubit->state())); }();
        return cubit;
    }

private Q_SLOTS:
    void initTestCase() { crm_.start(); }

    // Runs before each test and each data row. Clearing faults stops an unused one from reaching
    // the next test, and signing in again restores the token that aMissingSessionIsReported
    // removes.
    void init() {
        crm_.server.clearFaults();
        crm_.signIn();
        clock_ = std::make_unique<FakeClock>();
    }

    void cleanup() { clock_.reset(); }

    void listLoadsChipsAndPagesAndAppends() {
        auto cubit = loadedList();
        const DisplayContactsState &state = cubit->state();
        // The chips come as 2, 5, 7 although the same look-up gives the form 7, 2, 5, so the list
        // does not simply keep the order of the answer.
        QCOMPARE(state.statuses, (QList<ContactStatusFilter>{{2, "New"}, {5, "Qualified"}, {7, "Won"}}));
        QCOMPARE(state.allRows.size(), 20);
        QVERIFY(state.hasMoreData);
        await(cubit->loadMoreLeads());
        // Page 2 is appended: 20 rows from the first page plus 3 more make 23, and a short last
        // page ends the paging.
        QCOMPARE(cubit->state().allRows.size(), 23);
        QCOMPARE(cubit->state().filteredRows.size(), 23);
        QCOMPARE(cubit->state().currentPage, 2);
        QVERIFY(!cubit->state().hasMoreData);
        const int before = contactListRequests();
        await(cubit->loadMoreLeads()); // nothing more to load
        QCOMPARE(contactListRequests(), before);
    }

    void twoKeystrokesWithinTheDelaySendOneRequest() {
        auto cubit = loadedList();
        const int before = contactListRequests();
        cubit->searchLeads(QStringLiteral("Sm"));
        // The second text restarts the 800 ms delay. It is typed at 500 ms, so after 799 more the
        // clock stands at 1299: past the first text's deadline of 800, but 1 ms short of the
        // second's at 1300.
        clock_->advance(std::chrono::milliseconds(500));
        cubit->searchLeads(QStringLiteral("Smith"));
        cubit->searchLeads(QStringLiteral("Smith")); // the same text again: nothing
        clock_->advance(std::chrono::milliseconds(799));
        QCOMPARE(contactListRequests(), before);
        // The query is in the state as soon as it is typed; just the request waits for the delay.
        QCOMPARE(cubit->state().searchQuery, QStringLiteral("Smith"));
        clock_->advance(std::chrono::milliseconds(1));
        // The clock fires the timer, but the answer still travels through the event loop, hence
        // the retrying compare.
        QTRY_COMPARE(cubit->state().allRows.size(), 1);
        QCOMPARE(contactListRequests(), before + 1);
        QCOMPARE(lastContactListRequest(), QStringLiteral("/api/contacts?page=1&per_page=20&search=Smith"));

        // No clock advance follows, so a reset reloads without the search delay.
        cubit->resetSearch();
        QTRY_COMPARE(cubit->state().allRows.size(), 20);
        QCOMPARE(lastContactListRequest(), QStringLiteral("/api/contacts?page=1&per_page=20"));
    }

    void aStalePageIsDropped() {
        auto cubit = loadedList();
        // The fault serves a single request, 150 ms late. Its row 999 exists nowhere else, so
        // finding it later would prove that the stale page was applied.
        crm_.fault(QStringLiteral("/api/contacts"), 200,
                   R"({"data":[{"current_page":2,"last_page":2,"data":[{"id":999,"full_name":"Stale"}]}]})", false,
                   150);
        const int before = contactListRequests();
        QCoro::Task<void> pageTwo = cubit->loadMoreLeads();
        // Page 2 has to reach the server before page 1 is asked for, otherwise page 1 could pick
        // up the slow answer meant for page 2.
        QTRY_COMPARE(contactListRequests(), before + 1); // the slow answer is page 2's
        QCoro::Task<void> pageOne = cubit->fetchLeads(1);
        await(std::move(pageOne));
        await(std::move(pageTwo));
        QCOMPARE(cubit->state().allRows.size(), 20);
        QVERIFY(!idsOf(cubit->state().allRows).contains(999));
        // Dropping the page must still lower its loading flag; left up, it would keep settled()
        // false.
        QVERIFY(!cubit->state().isLoadingMore);
        QCOMPARE(cubit->state().currentPage, 1);
    }

    // A failed later page keeps the rows and waits for its Retry: no further load-more asks behind it.
    void aFailedPageKeepsTheRowsAndWaitsForRetry() {
        auto cubit = loadedList();
        crm_.fault(QStringLiteral("/api/contacts"), 500, "<html>down</html>", true);
        await(cubit->loadMoreLeads());
        QCOMPARE(cubit->state().loadMoreError,
                 std::optional<QString>(QStringLiteral("Unexpected error: Exception: Unexpected error occurred")));
        // A later page reports through loadMoreError and leaves errorMessage, which the list's own
        // failures use, empty.
        QVERIFY(cubit->state().errorMessage.isEmpty());
        QCOMPARE(cubit->state().allRows.size(), 20);
        QVERIFY(cubit->state().hasMoreData);
        // There is more data, yet loading is blocked: the pending error alone holds it back until
        // retryLoadMore() clears it.
        QVERIFY(!cubit->canLoadMore());
        await(cubit->retryLoadMore());
        QVERIFY(!cubit->state().loadMoreError);
        QCOMPARE(cubit->state().allRows.size(), 23);
    }

    void statusChipsSelectOneAtATime() {
        auto cubit = loadedList();
        cubit->toggleStatusFilter(5);
        // Waits for the request to arrive, not for its answer, so the next toggle may come while
        // the first filter is still loading.
        QTRY_VERIFY(lastContactListRequest().endsWith(QStringLiteral("contact_status_id=5")));
        cubit->toggleStatusFilter(7);
        // Selecting 7 replaces 5 instead of joining it, so the list holds one id at most here.
        QCOMPARE(cubit->state().selectedStatusIds, QList<int64_t>{7});
        QTRY_VERIFY(lastContactListRequest().endsWith(QStringLiteral("contact_status_id=7")));
        QTRY_VERIFY(settled(cubit->state()));
        // Toggling the selected chip again removes it, and the next request carries no status
        // parameter.
        cubit->toggleStatusFilter(7);
        QVERIFY(cubit->state().selectedStatusIds.isEmpty());
        QTRY_COMPARE(lastContactListRequest(), QStringLiteral("/api/contacts?page=1&per_page=20"));
        QTRY_VERIFY(settled(cubit->state()));
        const int before = contactListRequests();
        cubit->clearStatusFilters(); // nothing selected: nothing sent
        // Gives the event loop time to deliver an unwanted request; comparing the count straight
        // away could miss one.
        QTest::qWait(20);
        QCOMPARE(contactListRequests(), before);
    }

    void deletingRemovesTheRow() {
        auto cubit = loadedList();
        await(cubit->deleteLead(104));
        QVERIFY(cubit->state().deleteSuccess);
        QVERIFY(!idsOf(cubit->state().allRows).contains(104));
        // The row is taken out locally, without a reload: 20 loaded rows become 19.
        QCOMPARE(cubit->state().filteredRows.size(), 19);
        // A reload lowers the success flag and fills page 1 up to 20 again from the rows that
        // remain on the server.
        await(cubit->fetchLeads(1));
        QVERIFY(!cubit->state().deleteSuccess);
        QVERIFY(!idsOf(cubit->state().allRows).contains(104));

        // The server has already forgotten 104, so this delete is refused. The refusal must leave
        // all 20 rows in place.
        await(cubit->deleteLead(104));
        QCOMPARE(cubit->state().errorMessage, QStringLiteral("Contact not found"));
        QVERIFY(!cubit->state().deleteSuccess && !cubit->state().isDeleting);
        QCOMPARE(cubit->state().allRows.size(), 20);
    }

    void answersAfterCloseChangeNothing() {
        auto cubit = loadedList();
        QSignalSpy changes(cubit.get(), &CubitBase::stateChanged);
        // An empty page, 100 ms late: if it were applied after close, the 20 rows would vanish.
        crm_.fault(QStringLiteral("/api/contacts"), 200, R"({"data":[]})", false, 100);
        QCoro::Task<void> reload = cubit->fetchLeads(1);
        QCoro::Task<void> deleting = cubit->deleteLead(101);
        cubit->searchLeads(QStringLiteral("Layla"));
        // Taken after the three calls, because starting them may itself signal changes. Whatever
        // is signalled from close() onwards would raise the count.
        const int beforeClose = int(changes.size());
        cubit->close();
        // Both tasks are run to their end, so the unchanged state below is checked after the
        // answers came in and not before.
        await(std::move(reload));
        await(std::move(deleting));
        const int requests = contactListRequests();
        clock_->advance(std::chrono::seconds(1)); // the search timer would have fired
        QTest::qWait(20);
        QCOMPARE(int(changes.size()), beforeClose);
        QCOMPARE(contactListRequests(), requests);
        QCOMPARE(cubit->state().allRows.size(), 20);
    }

    void aMissingSessionIsReported() {
        auto cubit = loadedList();
        await(SharedPref::preferences().removePreference(QStringLiteral("accessToken")));
        const int before = contactListRequests();
        await(cubit->fetchLeads(1));
        QCOMPARE(cubit->state().errorMessage, QStringLiteral("Authentication error: Missing token or domain"));
        // With no session, paging is switched off too, so scrolling cannot ask for further pages.
        QVERIFY(!cubit->state().hasMoreData);
        // The token is checked before anything is sent, so the request count does not move.
        QCOMPARE(contactListRequests(), before);
        AddContactCubit form;
        await(form.fetchCountries());
        QCOMPARE(form.state().countryError, QStringLiteral("Authentication error: Missing token or domain"));
        QVERIFY(!form.state().isLoadingCountries);
    }

    void theFormLoadsItsFieldsAndLookUps() {
        AddContactCubit form;
        await(form.fetchContactFields());
        const AddContactState &state = form.state();
        // The order is part of the check: the tests reach fields by position, with phone at 2,
        // email at 3 and contact_status_id at 4.
        QCOMPARE(keysOf(state.contactFields),
                 (QStringList{"first_name", "last_name", "phone", "email", "contact_status_id", "country_id", "city"}));
        QVERIFY(state.contactFields.at(0).required && !state.contactFields.at(0).nullable);
        // The email field says it is required, but the answer lists it among the optional ones.
        QVERIFY(!state.contactFields.at(3).required);
        QCOMPARE(state.contactFields.at(4).options.size(), 3);
        QCOMPARE(state.contactRules.size(), 1);
        QCOMPARE(state.contactRules.at(0).conditions.at(0).options.size(), 2);

        await(form.fetchContactStatuses());
        await(form.fetchContactSource());
        await(form.fetchLeadLanguages());
        await(form.fetchCountries());
        await(form.fetchLeadOwners());
        QCOMPARE(idsOf(form.state().leadStatuses), (QList<int64_t>{7, 2, 5})); // the answer's order, "vip" skipped
        QCOMPARE(idsOf(form.state().leadSources), (QList<int64_t>{1, 2}));
        QCOMPARE(idsOf(form.state().leadLanguages), (QList<int64_t>{1, 2}));
        QCOMPARE(idsOf(form.state().leadCountries), (QList<int64_t>{971, 966, 20}));
        // leadOwners stays unset until an answer has been accepted, so it may be dereferenced only
        // after a successful fetch.
        QCOMPARE(form.state().leadOwners->users().front().second, QStringLiteral("Amira Haddad"));
        QVERIFY(form.state().statusError.isEmpty() && !form.state().isLoadingOwners);

        crm_.fault(QStringLiteral("/api/contacts/all-sources"), 500, "<html/>", true);
        await(form.fetchContactSource());
        QCOMPARE(form.state().sourceError, QStringLiteral("Unexpected error: Exception: Unexpected error occurred"));
        QCOMPARE(idsOf(form.state().leadSources), (QList<int64_t>{1, 2})); // an error keeps the earlier list
    }

    void aWronglyTypedLookUpAnswerIsAnError() {
        // Set before loadedList(), because the list asks for its statuses as soon as it is
        // constructed.
        crm_.fault(QStringLiteral("/api/contacts/all-statuses"), 200, R"({"status":true,"data":{"user":"none"}})");
        auto list = loadedList();
        QCOMPARE(list->state().statusError, QStringLiteral("Unexpected error: \"user\" is not an object"));
        QVERIFY(list->state().statuses.isEmpty());

        AddContactCubit form;
        await(form.fetchCountries());
        QCOMPARE(form.state().leadCountries.size(), 3);
        crm_.fault(QStringLiteral("/api/all-countries"), 200, R"({"status":true,"data":[]})");
        await(form.fetchCountries());
        QCOMPARE(form.state().countryError, QStringLiteral("Unexpected error: \"data\" is not an object"));
        QCOMPARE(form.state().leadCountries.size(), 3); // the earlier list stays
        // An empty array under "user" and no status flag gives the general error text, unlike the
        // string values above and below, where the message names the key.
        crm_.fault(QStringLiteral("/api/contacts/all-statuses"), 200, R"({"data":{"user":[]}})");
        await(form.fetchContactStatuses());
        QCOMPARE(form.state().statusError, QStringLiteral("Unexpected error: Exception: Unexpected error occurred"));
        crm_.fault(QStringLiteral("/api/all-owned-by"), 200, R"({"data":{"user":"x"}})");
        await(form.fetchLeadOwners());
        QCOMPARE(form.state().ownerError, QStringLiteral("Unexpected error: \"user\" is not an object"));
        // Owners were never loaded here, so a failure leaves them unset instead of holding an
        // empty list, and the loading flag is lowered all the same.
        QVERIFY(!form.state().leadOwners && !form.state().isLoadingOwners);
    }

    void theContactsOwnFieldsWinInEitherOrder_data() {
        QTest::addColumn<bool>("contactFirst");
        QTest::newRow("contact first") << true;
        QTest::newRow("descriptions first") << false;
    }
    // The field descriptions and the contact arrive separately, and whichever comes second has to
    // be merged with what is already there. Both orders must end with contact 102's own phone
    // number in the phone field.
    void theContactsOwnFieldsWinInEitherOrder() {
        QFETCH(bool, contactFirst);
        AddContactCubit form;
        if (contactFirst) {
            await(form.fetchContact(102));
            await(form.fetchContactFields());
        } else {
            await(form.fetchContactFields());
            await(form.fetchContact(102));
        }
        const ContactFieldMeta &phone = form.state().contactFields.at(2);
        QCOMPARE(phone.key.value_or(QString()), QStringLiteral("phone"));
        QCOMPARE(phone.value.value_or(Json()), Json("+971501001111"));
        QCOMPARE(form.state().contactData->value("first_name", ""), std::string("Omar"));
    }

    void createAndUpdateReportOnce() {
        AddContactCubit form;
        await(form.addContactEmbeddedWithData(Json{{"first_name", "Rana"}, {"phone", "+971509990010"}}));
        QVERIFY(form.state().addContactEmbeddedSuccess && !form.state().isAddingContactEmbedded);

        // Follows a success on the same form, which shows that a refused create lowers the earlier
        // success flag and passes on the server's own message.
        await(form.addContactEmbeddedWithData(Json{{"last_name", "Nameless"}}));
        QVERIFY(!form.state().addContactEmbeddedSuccess);
        QCOMPARE(form.state().addContactEmbeddedError, QStringLiteral("The first name field is required."));

        // A refusal whose JSON body has no message says which status came back.
        crm_.fault(QStringLiteral("/api/contacts/create"), 422, R"({"errors":[]})");
        await(form.addContactEmbeddedWithData(Json{{"first_name", "Quiet"}}));
        QVERIFY(!form.state().addContactEmbeddedSuccess && !form.state().isAddingContactEmbedded);
        QCOMPARE(form.state().addContactEmbeddedError, QStringLiteral("Request failed with status: 422"));

        // One that is no JSON object keeps the client's own message.
        crm_.fault(QStringLiteral("/api/contacts/create"), 502, "<html>bad gateway</html>", true);
        await(form.addContactEmbeddedWithData(Json{{"first_name", "Quiet"}}));
        QCOMPARE(form.state().addContactEmbeddedError, QStringLiteral("Request failed with status: 502"));
    }

    void aClearedFieldIsSentAsNullOnUpdate() {
        AddContactCubit form;
        await(form.fetchContact(103));
        // The phone must be filled at the start, otherwise the null read back at the end would
        // prove nothing.
        QVERIFY(form.state().contactData->value("phone", Json()).is_string());
        // The page hands over only what changed: the emptied phone as null, the new job title.
        await(form.updateContactWithData(103, Json{{"phone", nullptr}, {"job_title", "Head buyer"}}));
        QVERIFY(form.state().updateContactSuccess);
        // Compared as text, so key order counts: Json keeps the order of insertion here, as sorted
        // keys would put job_title before phone.
        QCOMPARE(QByteArray(crm_.server.requests().back().body),
                 QByteArray(R"({"phone":null,"job_title":"Head buyer"})"));

        await(form.fetchContact(103));
        QVERIFY(form.state().contactData->value("phone", Json()).is_null());
        QCOMPARE(form.state().contactData->value("job_title", ""), std::string("Head buyer"));
        // The street was not in the update and is unchanged, so leaving a key out means keep it,
        // while null means clear it.
        QCOMPARE(form.state().contactData->value("street", ""), std::string("Sheikh Zayed Road"));
    }

    // Each row has its own id because the test ends by sending a real update; with a shared id,
    // that request could show up in the next row's check that nothing was sent.
    void anUpdateWaitsForItsContact_data() {
        QTest::addColumn<QString>("loading");
        QTest::addColumn<int>("id");
        QTest::newRow("never loaded") << "none" << 105;
        QTest::newRow("load failed") << "failed" << 106;
        QTest::newRow("another contact loaded") << "other" << 107;
    }
    // An update is accepted only once this form has loaded the very contact it names. A failed
    // load does not count, and neither does having 102 loaded while 107 is updated.
    void anUpdateWaitsForItsContact() {
        QFETCH(QString, loading);
        QFETCH(int, id);
        AddContactCubit form;
        if (loading == u"failed") {
            crm_.fault(QStringLiteral("/api/contacts/get/%1").arg(id), 500, "<html>down</html>", true);
            await(form.fetchContact(id));
            QVERIFY(!form.state().contactError.isEmpty());
        } else if (loading == u"other") {
            await(form.fetchContact(102));
        }
        await(form.updateContactWithData(id, Json{{"phone", nullptr}, {"job_title", "Lead buyer"}}));
        QVERIFY(!form.state().updateContactSuccess && !form.state().isUpdatingContact);
        QCOMPARE(form.state().updateContactError, AddContactCubit::contactNotLoadedText);
        QVERIFY(crm_.targets(QStringLiteral("/api/contacts/update/%1").arg(id)).isEmpty()); // nothing was sent

        // The same update now goes through, so the refusal hung on the missing contact and not on
        // the data, and its error text is cleared.
        await(form.fetchContact(id));
        await(form.updateContactWithData(id, Json{{"phone", nullptr}, {"job_title", "Lead buyer"}}));
        QVERIFY(form.state().updateContactSuccess);
        QVERIFY(form.state().updateContactError.isEmpty());
        QCOMPARE(QByteArray(crm_.server.requests().back().body),
                 QByteArray(R"({"phone":null,"job_title":"Lead buyer"})"));
    }

    void aClosedFormDropsLateAnswers() {
        AddContactCubit form;
        QSignalSpy changes(&form, &CubitBase::stateChanged);
        crm_.fault(QStringLiteral("/api/contacts/get/101"), 200, R"({"status":true,"data":{"contact":{"id":101}}})",
                   false, 100);
        QCoro::Task<void> loading = form.fetchContact(101);
        // The task runs up to its first wait as soon as it is called, so one change is signalled
        // before anything is awaited.
        QCOMPARE(changes.size(), 1);
        form.close();
        await(std::move(loading));
        // Still one change: the late answer holds a valid contact, but after close() it neither
        // signals nor fills contactData.
        QCOMPARE(changes.size(), 1);
        QVERIFY(!form.state().contactData);
    }
};

// Runs without a GUI but with a core application, whose event loop the network answers, QTRY
// checks and awaited tasks need. The moc include below is required because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(CrmStateHoldersTest)
#include "test_crm_state_holders.moc"

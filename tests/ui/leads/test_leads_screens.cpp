/*
 * Drives the leads pages and their state holders against a local test server, and checks both what
 * the widgets show and what the server received. A typical test sets permissions or canned
 * answers, builds one page in a Host or the whole layout in a Workspace, waits for the form and
 * its look-ups, types and clicks, then reads the recorded request. The server, the preferences,
 * the dial pad service and the hand-off notifiers are shared between tests, so init() signs in and
 * resets server faults, rights, number visibility and hand-offs before each one. To tell new
 * requests from old ones, a test takes a mark before an action and counts what came after it.
 */
#include "Features/crm_features/leads_features/logic/display_lead_cubit.h"
#include "Features/crm_features/leads_features/logic/lead_form_cubits.h"
#include "Features/crm_features/leads_features/logic/leads_view_handoffs.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_add_lead_page.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_edit_lead_page.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_leads_view.h"
#include "Features/crm_features/shared/logic/crm_api_access.h"
#include "Features/crm_features/shared/presentation/confirm_delete_dialog.h"
#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_form_inputs.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/record_form_view.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/desktop_layout.h"
#include "Features/layout/presentation/layout_screen.h"
#include "Features/layout/presentation/workspace_sections.h"
#include "core/app/app_environment.h"
#include "core/app/app_mode.h"
#include "core/localization/localizations_scope.h"
#include "core/networking/api_service.h"
#include "core/services/dialpad_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "integration/crm_data/crm_test_server.h"

#include "support/screen_test.h"
#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <QtTest>

using server_test::await;

namespace {

using screen_test::networkWaitMs;

// The permission holder above a page, as the workspace has it.
struct Host {
    // Parent of the permission holder and, once show() has added it, of the page. Both are deleted
    // with the Host when the test returns, so a page must not be used beyond that scope.
    QWidget window;
    BottomNavigationCubit *permissions = nullptr;

    Host() {
        // The hour's interval outlasts a test, and the two hooks are replaced by empty functions,
        // so whatever calls them has no effect here.
        BottomNavigationCubit::Options quiet;
        quiet.interval = std::chrono::hours(1);
        quiet.startSipRegistration = [] {};
        quiet.setAppMode = [](AppMode) {};
        permissions = new BottomNavigationCubit(quiet, &window);
        // The fetch is awaited before any page is built, so a page made after the Host finds the
        // agent's rights answered from its start.
        await(permissions->fetchUserPermissions());
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        window.resize(1280, 860);
    }
    // Hands back the page it was given, or null when the window is not exposed in time. The layout
    // gives the page to the window before that check, so the window owns it in both cases.
    template <typename Page>
    Page *show(Page *page) {
        window.layout()->addWidget(page);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return nullptr;
        return page;
    }
};

// Sets the text and then emits edited itself, so that the form hears of the change as if it had
// been typed. The key must belong to a CrmTextInput; for a missing input or another kind the check
// fails and names the key. The check returns from this helper alone, so the calling test runs on
// after the failure is recorded.
void typeInto(RecordFormView *form, const QString &key, const QString &text) {
    auto *input = qobject_cast<CrmTextInput *>(form->inputFor(key));
    QVERIFY2(input, qPrintable(key));
    input->setText(text);
    Q_EMIT input->edited(text);
}

// The number the add page's "phone" and "mobile" show; both alike, or a text that says they differ.
QString leadsPhoneShown(WindowsAddLeadPage *page) {
    // A form not yet built, or a field without a text box, reads as "<no phone>" or "<no mobile>".
    // A comparison with a number then fails with a readable text instead of reaching through a
    // null pointer.
    const auto shown = [page](const char *key) {
        auto *input =
            page->formView() ? qobject_cast<CrmTextInput *>(page->formView()->inputFor(QLatin1String(key))) : nullptr;
        return input ? input->text() : QStringLiteral("<no %1>").arg(QLatin1String(key));
    };
    const QString phone = shown("phone");
    const QString mobile = shown("mobile");
    // With phone "1" and mobile "2" the result is "1 / 2", which equals no number a test hands
    // over; with both "1" it is plain "1".
    return phone == mobile ? phone : phone + QStringLiteral(" / ") + mobile;
}

// Walks the requests from the newest back, so an earlier one to the same path does not get in the
// way. The path is compared as a prefix: "/api/leads/update/50" would also find a request for 501,
// so pass the full id. Without a match the result is a null Json, which differs from an empty
// object sent as a body.
Json lastBody(const CrmTestServer &crm, const QString &path) {
    for (auto it = crm.server.requests().rbegin(); it != crm.server.requests().rend(); ++it)
        if (it->target.startsWith(path))
            return Json::parse(it->body.toStdString());
    return Json();
}

} // namespace

// Leads against the local server: the records and state holders, the add and edit pages, the section and
// the phone panel's hand-off in the running workspace.
class LeadsScreensTest : public QObject {
    Q_OBJECT

    CrmTestServer crm_;

    // Replaces the agent's permission list on the server. Call it before a Host or Workspace is
    // built, as a Host fetches the list in its constructor.
    void grant(const QStringList &names) {
        DevJson list = DevJson::array();
        for (const QString &name : names)
            list.push_back(name.toStdString());
        crm_.server.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), list);
    }
    // Waits until the preference is stored, so a page built by the next statement reads the new
    // value.
    void showNumbers(bool show) { await(SharedPref::preferences().setBool(QStringLiteral("showCid"), show)); }
    // Gives an edit test a record of its own, added through the API client instead of a page. The
    // id from the server's answer is what the test then uses for the page, the canned answer and
    // the update path.
    int64_t createLead(const Json &body) {
        const std::shared_ptr<ApiService> api = openCrmApi();
        const HttpResponse created = await(api->addLead(body));
        return created.json()["data"]["id"].get<int64_t>();
    }

private Q_SLOTS:
    // Runs once, ahead of the first init(), which needs the started server in order to sign in.
    void initTestCase() {
        crm_.start();
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
    }

    // Runs before every test and every data row. The hand-offs live in a singleton, so a number or
    // lead left behind by one row would otherwise be taken up by the leads section of the next
    // workspace.
    void init() {
        crm_.signIn();
        crm_.server.clearFaults();
        // This is the full set of rights the tests start from. A test about missing rights calls
        // grant() again with a shorter list, which replaces this one, before it builds its
        // workspace.
        grant({"phone", "crm", "leads.browse", "leads.create", "leads.update", "leads.destroy", "contacts.browse"});
        showNumbers(true);
        LeadsViewHandoffs &handoffs = LeadsViewHandoffs::instance();
        handoffs.pendingPrefillPhone.setValue(std::nullopt);
        handoffs.pendingEditLead.setValue(std::nullopt);
        handoffs.leadCreatedForPhone.setValue(std::nullopt);
    }

    void statusChipsSortedById() {
        DisplayLeadCubit cubit;
        // Both conditions are needed: a state that is not loading but has no rows yet must not
        // pass as a finished load.
        QTRY_VERIFY_WITH_TIMEOUT(!cubit.state().isLoading && !cubit.state().allRows.isEmpty(), networkWaitMs);
        QList<CrmStatusFilter> expected{{1, "New"}, {2, "Qualified"}, {3, "Contacted"}};
        QCOMPARE(cubit.state().statuses, expected);
        // The first page waited for the statuses.
        const QStringList asked = crm_.targets(QStringLiteral("/api/leads"));
        // QStringList::indexOf() wants the expression to match a whole entry, hence the trailing
        // ".*". The escaped question mark restricts the second search to list requests and leaves
        // out paths such as "/api/leads/create". A missing entry gives -1: without a status
        // request the first comparison fails, and without a page request the second does, since 0
        // < -1 is false.
        const qsizetype statuses = asked.indexOf(QRegularExpression(QStringLiteral("/api/leads/all-statuses.*")));
        const qsizetype page = asked.indexOf(QRegularExpression(QStringLiteral("/api/leads\\?.*")));
        QVERIFY2(statuses >= 0 && statuses < page, qPrintable(asked.join(QLatin1Char(' '))));
    }

    void listSequences_data() {
        // Each toggle is paired with the text its request must carry. The empty text stands for a
        // request without lead_status_id: toggling 1 a second time takes the filter off, and
        // toggling 2 then sets a new one.
        QTest::addColumn<QList<int>>("toggles");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("select, deselect, other")
            << QList<int>{1, 1, 2} << QStringList{"lead_status_id=1", "", "lead_status_id=2"};
    }
    void listSequences() {
        QFETCH(QList<int>, toggles);
        QFETCH(QStringList, filters);
        DisplayLeadCubit cubit;
        QTRY_VERIFY_WITH_TIMEOUT(!cubit.state().allRows.isEmpty() && !cubit.state().isLoading, networkWaitMs);
        for (qsizetype i = 0; i < toggles.size(); ++i) {
            // The mark is moved forward for each toggle, so the count covers the request of this
            // toggle and not those of the ones before it.
            const quint64 before = crm_.mark();
            cubit.toggleStatusFilter(toggles.at(i));
            QTRY_VERIFY_WITH_TIMEOUT(crm_.loadsSince(before, QStringLiteral("/api/leads")) == 1, networkWaitMs);
            const QString sent = crm_.targetsSince(before, QStringLiteral("/api/leads")).constLast();
            QVERIFY2(filters.at(i).isEmpty() ? !sent.contains(QStringLiteral("lead_status_id"))
                                             : sent.contains(filters.at(i)),
                     qPrintable(sent));
            // The load has to finish before the next toggle, or two loads would overlap and the
            // state read later could belong to either.
            QTRY_VERIFY_WITH_TIMEOUT(!cubit.state().isLoading, networkWaitMs);
        }
        // Typing quickly sends one search, with the last text.
        const quint64 before = crm_.mark();
        // Both calls are made without returning to the event loop, so the second text replaces the
        // first before a search can go out.
        cubit.searchLeads(QStringLiteral("Om"));
        cubit.searchLeads(QStringLiteral("Omar"));
        // The wait is for more than zero requests and the exact number is compared afterwards, so
        // a surplus search shows up as a wrong count and not as a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(crm_.loadsSince(before, QStringLiteral("/api/leads")) > 0, networkWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!cubit.state().isLoading, networkWaitMs);
        const QStringList searches = crm_.targetsSince(before, QStringLiteral("/api/leads"));
        QCOMPARE(searches.size(), 1);
        QVERIFY(searches.constFirst().contains(QStringLiteral("search=Omar")));
        QVERIFY(searches.constFirst().contains(QStringLiteral("lead_status_id=2"))); // the filter still applies
        QCOMPARE(cubit.state().allRows.size(), 1);
        QCOMPARE(cubit.state().allRows.constFirst().id(), std::optional<int64_t>(502));
    }

    void leadFieldRecords() {
        AddLeadCubit cubit;
        QTRY_VERIFY_WITH_TIMEOUT(!cubit.state().isLoading, networkWaitMs);
        // The fields are fetched explicitly and awaited, so the error text and the list read below
        // belong to this finished fetch.
        await(cubit.fetchLeadFields());
        QVERIFY(cubit.state().leadFieldsError.isEmpty());
        const auto source =
            std::find_if(cubit.state().leadFields.begin(), cubit.state().leadFields.end(),
                         [](const LeadFieldMeta &f) { return f.key == QStringLiteral("lead_source_id"); });
        QVERIFY(source != cubit.state().leadFields.end());
        // One plain option, then a group whose blank key is skipped and whose null name stays absent.
        QCOMPARE(source->options.size(), 3);
        // The plain option keeps its numeric id 1, while options from a group get the text ids
        // "10" and "11", because they come from the keys of a JSON object and such keys are
        // strings.
        QCOMPARE(source->options.at(0).id, Json(1));
        QVERIFY(!source->options.at(0).group);
        QCOMPARE(source->options.at(1).id, Json("10"));
        QCOMPARE(source->options.at(1).name, std::optional<QString>(QStringLiteral("Ads")));
        QCOMPARE(source->options.at(1).group, std::optional<QString>(QStringLiteral("g1")));
        QCOMPARE(source->options.at(2).id, Json("11"));
        QVERIFY(!source->options.at(2).name);
        QCOMPARE(source->options.at(2).group, std::optional<QString>(QStringLiteral("g1")));
    }

    // The rows mark the border between tolerated and rejected shapes. A status written as the text
    // "true" and a data value that is a list are both accepted; a field_map that is a list makes
    // the whole answer unreadable.
    void leadAnswerLenient_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("readable");
        QTest::newRow("status as text") << QByteArray(
                                               R"({"status":"true","data":{"lead":{"id":5},"fields":[{"key":"a"}]}})")
                                        << true;
        QTest::newRow("data not an object")
            << QByteArray(R"({"status":true,"data":[1],"message":{"message":"x"}})") << true;
        QTest::newRow("field_map a list")
            << QByteArray(R"({"status":true,"data":{"fields":[],"field_map":[]}})") << false;
    }
    void leadAnswerLenient() {
        QFETCH(QByteArray, body);
        QFETCH(bool, readable);
        // The canned body replaces the server's answer for lead 501. Readable here means that the
        // fetch left no leadError, whatever the lead itself then contains.
        crm_.fault(QStringLiteral("/api/leads/get/501"), 200, body);
        UpdateLeadCubit cubit;
        await(cubit.fetchLead(501));
        QCOMPARE(cubit.state().leadError.isEmpty(), readable);
    }

    void addLeadCompletesNameAndPutsRowFirst() {
        Host host;
        QPointer<WindowsAddLeadPage> page = host.show(new WindowsAddLeadPage({}, {}));
        QVERIFY(page);
        // Three things must be ready: the form has to exist, the lead list must have loaded
        // because its size is compared later, and the look-ups must be done because the owner
        // select takes its entries from them.
        QTRY_VERIFY_WITH_TIMEOUT(page->formView() && !page->cubit()->state().isLoading &&
                                     page->cubit()->state().lookups.loadingLookups == 0,
                                 networkWaitMs);
        // The trailing space is part of the case: the full name expected below is "Sara Ali" with
        // a single space, so the parts must be trimmed before they are joined.
        typeInto(page->formView(), QStringLiteral("first_name"), QStringLiteral("Sara "));
        typeInto(page->formView(), QStringLiteral("last_name"), QStringLiteral("Ali"));
        // The owner list comes from the owners look-up; its headings cannot be chosen.
        auto *owner = qobject_cast<CrmSelectInput *>(page->formView()->inputFor(QStringLiteral("owned_by")));
        QVERIFY(owner);
        QCOMPARE(owner->itemTexts(),
                 (QStringList{QStringLiteral("\u2500\u2500 Users \u2500\u2500"), "Amira Haddad", "Omar Nasser",
                              QStringLiteral("\u2500\u2500 Groups \u2500\u2500"), "Sales"}));
        QVERIFY(owner->pick(QStringLiteral("Omar Nasser")));
        // Taken before the save, so the growth by one row can be measured without knowing how many
        // leads the server holds at this point.
        const int before = int(page->cubit()->state().allLeads.size());
        click(page->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(page->cubit()->state().addLeadSuccess, networkWaitMs);
        const Json sent = lastBody(crm_, QStringLiteral("/api/leads/create"));
        QCOMPARE(sent.value("full_name", ""), std::string("Sara Ali"));
        // The owner is picked by name but travels as a key: "Omar Nasser" goes out as "user_12".
        QCOMPARE(sent.value("owned_by", ""), std::string("user_12"));
        const QList<Lead> rows = page->cubit()->state().allLeads;
        QCOMPARE(rows.size(), before + 1);
        QCOMPARE(rows.constFirst().fullName(), std::optional<QString>(QStringLiteral("Sara Ali")));
        // The new row must carry an id above 505. A row without an id counts as 0 and fails.
        QVERIFY(rows.constFirst().id().value_or(0) > 505);
    }

    // The sent column holds JSON source text: 12 is a number, 12.5 in quotes is a string, and an
    // empty column means that no create request may leave the page.
    void numberRules_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("whole") << "12"
                               << "" << QByteArray("12");
        QTest::newRow("decimal as text") << "12.5"
                                         << "" << QByteArray("\"12.5\"");
        QTest::newRow("not a number") << "abc"
                                      << "Employees must be a number" << QByteArray();
    }
    void numberRules() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QByteArray, sent);
        Host host;
        QPointer<WindowsAddLeadPage> page = host.show(new WindowsAddLeadPage({}, {}));
        QTRY_VERIFY_WITH_TIMEOUT(page->formView(), networkWaitMs);
        typeInto(page->formView(), QStringLiteral("first_name"), QStringLiteral("Num"));
        typeInto(page->formView(), QStringLiteral("no_of_employees"), typed);
        // Other rows and tests have created leads on the same server; the mark keeps their
        // requests out of the count for this click.
        const quint64 before = crm_.mark();
        click(page->saveButton());
        auto *input = qobject_cast<CrmTextInput *>(page->formView()->inputFor(QStringLiteral("no_of_employees")));
        // The message is read right after the click, without a wait, so the form has to validate
        // while it handles the click. For the two valid rows the expected message is empty.
        QCOMPARE(input->message(), message);
        if (sent.isEmpty()) {
            (void)await(openCrmApi()->getPermissions()); // answered after anything the page sent before it
            QCOMPARE(crm_.loadsSince(before, QStringLiteral("/api/leads/create")), 0);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(page->cubit()->state().addLeadSuccess, networkWaitMs);
        // Both sides are parsed JSON, so the number 12 and the text "12" do not count as equal.
        QCOMPARE(lastBody(crm_, QStringLiteral("/api/leads/create"))["no_of_employees"],
                 Json::parse(sent.toStdString()));
    }

    // With numbers hidden the four phone fields have no input at all, yet the number given to the
    // page is still saved as phone and mobile. It is not spread over every phone field: Phone2 is
    // absent from the body. The agent thus saves a number that the form does not show.
    void handedOverNumberFillsHiddenPhones() {
        showNumbers(false);
        Host host;
        QPointer<WindowsAddLeadPage> page =
            host.show(new WindowsAddLeadPage({}, {}, QStringLiteral("+971500000077"), true));
        QTRY_VERIFY_WITH_TIMEOUT(page->formView(), networkWaitMs);
        for (const char *key : {"phone", "mobile", "Phone2", "fax"})
            QVERIFY2(!page->formView()->inputFor(QLatin1String(key)), key);
        QVERIFY(page->formView()->inputFor(QStringLiteral("email")));
        typeInto(page->formView(), QStringLiteral("first_name"), QStringLiteral("Caller"));
        click(page->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(page->cubit()->state().addLeadSuccess, networkWaitMs);
        const Json sent = lastBody(crm_, QStringLiteral("/api/leads/create"));
        QCOMPARE(sent.value("phone", ""), std::string("+971500000077"));
        QCOMPARE(sent.value("mobile", ""), std::string("+971500000077"));
        QVERIFY(!sent.contains("Phone2"));
    }

    // Checks how stored values are turned into form values, and that this conversion alone does
    // not count as an edit. If it did, the untouched owner, date or source would be written back
    // in the form's own shape.
    void editPrefillAndUpdate() {
        const int64_t id = createLead(Json{{"first_name", "Prefill"},
                                           {"last_name", "Me"},
                                           {"owned_by_id", 7},
                                           {"capture_date", "2026-02-03T10:00:00Z"},
                                           {"lead_source_id", "WEB"},
                                           {"lead_company", "Old Co"}});
        Host host;
        // The page is given a lead made from an id alone, so the values checked below have to come
        // from the server.
        QPointer<WindowsEditLeadPage> page = host.show(new WindowsEditLeadPage(Lead::withId(id), {}, {}));
        QTRY_VERIFY_WITH_TIMEOUT(page->formView(), networkWaitMs);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("pageSubtitle"))->text(),
                 QStringLiteral("Update details for this lead"));
        // The stored shapes differ from those of the form: the timestamp of 10:00 shows as the
        // bare date "2026-02-03", the source "WEB" is selected as option 1, and owner id 7 becomes
        // the key "user-7".
        auto *date = qobject_cast<CrmDateInput *>(page->formView()->inputFor(QStringLiteral("capture_date")));
        QCOMPARE(date->text(), QStringLiteral("2026-02-03"));
        QCOMPARE(page->form().selected(QStringLiteral("lead_source_id")), std::optional<Json>(Json(1)));
        QCOMPARE(page->form().selected(QStringLiteral("owned_by")), std::optional<Json>(Json("user-7")));
        typeInto(page->formView(), QStringLiteral("lead_company"), QString());
        click(page->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(page->cubit()->state().updateSuccess, networkWaitMs);
        // Only the emptied field goes: the owner, the date and the source stay on the server as stored.
        QCOMPARE(lastBody(crm_, QStringLiteral("/api/leads/update/%1").arg(id)),
                 Json::parse(R"({"lead_company":null})"));
    }

    // The edit page starts from a list row that differs from the stored lead; the update carries exactly what
    // the agent entered, also in a select drawn as a text box because it has no entries.
    void editPageSendsWhatTheAgentChanged_data() {
        // Both columns are JSON objects: edits maps an input name to the text entered, and
        // expected is the whole body of the update. For the row with nothing edited an update
        // still goes out, with an empty object as its body.
        QTest::addColumn<QString>("edits"); // input name → text
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing edited") << R"({})"
                                        << R"({})";
        QTest::newRow("only the notes: the date keeps its time") << R"({"notes":"Called back"})"
                                                                 << R"({"notes":"Called back"})";
        // This row and the next differ in how typed text is sent. For priority_id the text "5"
        // becomes the number 5, while segment, which the canned answer marks is_custom, sends
        // "Gold" as text.
        QTest::newRow("a select without entries sends what was typed") << R"({"priority_id":"5"})"
                                                                       << R"({"priority_id":5})";
        QTest::newRow("a custom select without entries sends its text") << R"({"segment":"Gold"})"
                                                                        << R"({"segment":"Gold"})";
        QTest::newRow("an emptied value is cleared") << R"({"lead_company":""})"
                                                     << R"({"lead_company":null})";
        // The stored stage is 9, which the option list lacks. Picking "New" replaces it with that
        // option's id, the number 1, and not with the text picked.
        QTest::newRow("a stored choice no list offers, replaced") << R"({"stage_id":"New"})"
                                                                  << R"({"stage_id":1})";
    }
    void editPageSendsWhatTheAgentChanged() {
        QFETCH(QString, edits);
        QFETCH(QString, expected);
        // The lead is really created so that the update has a record to reach; the canned answer
        // below replaces what the page reads when it fetches that lead.
        const int64_t id = createLead(Json{{"first_name", "Layla"}});
        // The special cases sit in this answer: priority_id and segment have empty option lists,
        // stage_id 9 and tier "legacy" are values their lists do not offer, and capture_date has a
        // time of day. An update that carried any of these back without an edit would fail the
        // comparison of the whole body.
        const QString stored =
            QStringLiteral(R"({"status":true,"data":{"lead":{"id":%1,"first_name":"Layla","lead_company":"Acme",)"
                           R"("capture_date":"2025-03-05T14:30:00Z","priority_id":3,"segment":"Silver","notes":"Old",)"
                           R"("stage_id":9,"stage":{"id":9,"name":"Archived"},"tier":"legacy"},"fields":[)"
                           R"({"key":"first_name","label":"First Name","type":"text"},)"
                           R"({"key":"lead_company","label":"Company","type":"text"},)"
                           R"({"key":"capture_date","label":"Capture Date","type":"date"},)"
                           R"({"key":"priority_id","label":"Priority","type":"select","options":[]},)"
                           R"({"key":"segment","label":"Segment","type":"select","is_custom":true,"options":[]},)"
                           R"({"key":"stage_id","label":"Stage","type":"select","required":true,)"
                           R"("options":[{"id":1,"name":"New"},{"id":2,"name":"Won"}]},)"
                           R"({"key":"tier","label":"Tier","type":"select","is_custom":true,"required":true,)"
                           R"("options":[{"id":"gold","name":"Gold"}]},)"
                           R"({"key":"notes","label":"Notes","type":"textarea"}],"rules":[]}})")
                .arg(id);
        crm_.fault(QStringLiteral("/api/leads/get/%1").arg(id), 200, stored.toUtf8());
        Host host;
        // A stale row: another agent renamed the lead and set its company since the list loaded.
        Lead row = Lead::fromJson(Json{{"id", id}, {"first_name", "Lyla"}, {"lead_company", nullptr}});
        QPointer<WindowsEditLeadPage> page = host.show(new WindowsEditLeadPage(row, {}, {}));
        QTRY_VERIFY_WITH_TIMEOUT(page->formView() && page->cubit()->state().lookups.loadingLookups == 0, networkWaitMs);
        // The fetched answer wins over the row: the company reads "Acme" although the row has null
        // for it. In the row with no edits this difference must not be sent either.
        QCOMPARE(qobject_cast<CrmTextInput *>(page->formView()->inputFor(QStringLiteral("lead_company")))->text(),
                 QStringLiteral("Acme"));
        // Stored choices the lists lack stay on offer and selected: by the lead's own name, or as they read.
        QCOMPARE(qobject_cast<CrmSelectInput *>(page->formView()->inputFor(QStringLiteral("stage_id")))->currentText(),
                 QStringLiteral("Archived"));
        QCOMPARE(qobject_cast<CrmSelectInput *>(page->formView()->inputFor(QStringLiteral("tier")))->currentText(),
                 QStringLiteral("legacy"));
        const Json edited = Json::parse(edits.toStdString());
        for (const auto &[key, value] : edited.items()) {
            const QString text = QString::fromStdString(value.get<std::string>());
            // The widget decides how a value is entered. A real select has to find the text among
            // its entries; everything else is typed, including a select drawn as a text box for
            // lack of entries.
            if (auto *select = qobject_cast<CrmSelectInput *>(page->formView()->inputFor(QString::fromStdString(key))))
                QVERIFY(select->pick(text));
            else
                typeInto(page->formView(), QString::fromStdString(key), text);
        }
        click(page->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(page->cubit()->state().updateSuccess, networkWaitMs);
        // Both sides pass through nlohmann::json, which keeps object keys sorted, and are compared
        // as text. Key order therefore cannot matter, the number 5 and the text "5" stay
        // different, and a failure prints the whole body.
        QCOMPARE(
            QString::fromStdString(
                nlohmann::json::parse(lastBody(crm_, QStringLiteral("/api/leads/update/%1").arg(id)).dump()).dump()),
            QString::fromStdString(nlohmann::json::parse(expected.toStdString()).dump()));
    }

    void editOwnerListedAfterLead() {
        // The lead arrives with an owner field of no options; the owners are listed later.
        const QByteArray lead =
            R"({"status":true,"data":{"lead":{"id":504,"owned_by_id":12},"fields":[)"
            R"({"key":"first_name","label":"First Name","type":"text","value":"Layla"},)"
            R"({"key":"owned_by","label":"Owner","type":"select","required":true,"options":[]}],"rules":[]}})";
        const QByteArray owners =
            R"({"status":true,"data":{"user":{"Users":{"user-12":"Omar Nasser"},"Groups":{}}},"message":"ok"})";
        crm_.fault(QStringLiteral("/api/leads/get/504"), 200, lead);
        crm_.fault(QStringLiteral("/api/all-owned-by"), 200, owners, false, 400);
        Host host;
        QPointer<WindowsEditLeadPage> page = host.show(new WindowsEditLeadPage(Lead::withId(504), {}, {}));
        // Waiting for the form alone would be too early: it can be built from the lead's answer
        // while the owner select still has no options.
        QTRY_VERIFY_WITH_TIMEOUT(page->formView() && page->cubit()->state().lookups.loadingLookups == 0, networkWaitMs);
        // The stored owner id 12 has been matched to the key "user-12" from the look-up, although
        // the field was delivered without options.
        QCOMPARE(page->form().selected(QStringLiteral("owned_by")), std::optional<Json>(Json("user-12")));
        click(page->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(page->cubit()->state().updateSuccess, networkWaitMs);
        // The owner matched late is what the form showed from the start: untouched, so not sent.
        QVERIFY(!lastBody(crm_, QStringLiteral("/api/leads/update/504")).contains("owned_by"));
    }

    // The rows cover the order in which the text is found: the index field first, then the nested
    // status, then "None". A blank index value still counts as present, so it gives "None" and
    // does not fall back to the nested "New".
    void leadStatusBadge_data() {
        QTest::addColumn<QByteArray>("lead");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        const QByteArray indexed =
            R"({"lead_status":{"name":"New"},"index_fields":[{"key":"lead_status_id","label":"Status","value":"Lost"}]})";
        QTest::newRow("index field first") << indexed << false << "Lost" << QColor(0xEF, 0x44, 0x44);
        QTest::newRow("dash is none")
            << QByteArray(R"({"lead_status":{"name":"New"},"index_fields":[{"key":"lead_status_id","value":" "}]})")
            << false << "None" << QColor(0x64, 0x74, 0x8B);
        QTest::newRow("nested status") << QByteArray(R"({"lead_status":{"name":"Contacted"}})") << false << "Contacted"
                                       << QColor(0xF9, 0x73, 0x16);
        QTest::newRow("qualified in any case")
            << QByteArray(R"({"lead_status":{"name":"QUALIFIED"}})") << true << "QUALIFIED" << QColor(0x10, 0xB9, 0x81);
        // "None" is the one text tested in both themes: 64748B in the light theme and 94A3B8 in
        // the dark one.
        QTest::newRow("no status, dark") << QByteArray("{}") << true << "None" << QColor(0x94, 0xA3, 0xB8);
    }
    void leadStatusBadge() {
        QFETCH(QByteArray, lead);
        QFETCH(bool, dark);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        const QString shown = WindowsLeadsView::statusText(Lead::fromJson(Json::parse(lead.toStdString())), true);
        // The colour is asked for the text just obtained, so the text is compared first; otherwise
        // a wrong text could show up as a wrong colour.
        QCOMPARE(shown, text);
        QCOMPARE(WindowsLeadsView::statusColor(shown, dark), colour);
    }

    void gridCardsShowLeadStatuses() {
        Host host;
        QPointer<WindowsLeadsView> view = host.show(new WindowsLeadsView);
        QTRY_VERIFY_WITH_TIMEOUT(!view->cubit()->state().isLoading && !view->cubit()->state().filteredRows.isEmpty(),
                                 networkWaitMs);
        // The switch comes after the rows have loaded, and the badges are looked up straight
        // afterwards, so the cards must be built within this call.
        view->setGrid(true);
        QStringList badges;
        // The name is read from the fullText property and not from the label's visible text, so
        // the checks do not depend on how the label displays it.
        for (QLabel *badge : view->content()->findChildren<QLabel *>(QStringLiteral("statusBadge")))
            badges << badge->property("fullText").toString();
        QVERIFY2(badges.contains(QStringLiteral("Contacted")), qPrintable(badges.join(QLatin1Char(','))));
        QVERIFY(badges.contains(QStringLiteral("Qualified")));
        // The style sheet is searched for the lower-case form of F97316, the colour that
        // leadStatusBadge expects for "Contacted". A different spelling of the same colour in the
        // style sheet would fail here.
        for (QLabel *badge : view->content()->findChildren<QLabel *>(QStringLiteral("statusBadge")))
            if (badge->property("fullText").toString() == QStringLiteral("Contacted"))
                QVERIFY(badge->styleSheet().contains(QStringLiteral("#f97316")));
    }

    // A lead's Call: with numbers shown the dial pad gets the number; hidden, the call goes to the
    // dial panel's one rule with the lead's name for that call alone, never straight to the phone.
    void callGoesThroughTheDialRule_data() {
        QTest::addColumn<bool>("showCid");
        QTest::newRow("numbers shown") << true;
        QTest::newRow("numbers hidden") << false;
    }
    void callGoesThroughTheDialRule() {
        QFETCH(bool, showCid);
        // Overrides the value set by init() and must come before the view is built, so that the
        // view starts with the row's setting.
        showNumbers(showCid);
        Host host;
        QPointer<WindowsLeadsView> view = host.show(new WindowsLeadsView);
        QTRY_VERIFY_WITH_TIMEOUT(!view->cubit()->state().isLoading && !view->cubit()->state().filteredRows.isEmpty(),
                                 networkWaitMs);
        QSignalSpy numbers(&dialpadService(), &DialpadService::numberRequested);
        QList<std::pair<QString, std::optional<QString>>> calls;
        // Declared after the list and so destroyed before it. Its destruction ends the connection;
        // without it the lambda would stay connected to the shared dial pad service with a
        // reference to a list that is gone.
        QObject context;
        connect(&dialpadService(), &DialpadService::callRequested, &context,
                [&calls](const QString &number, const std::optional<QString> &name) {
                    calls.append({number, name});
                });
        QWidget *call = nullptr;
        // The assignment is part of the condition, so every try looks for the button again and the
        // pointer is set once the wait succeeds. Other waits in these tests use the same form.
        QTRY_VERIFY_WITH_TIMEOUT((call = view->findChild<QWidget *>(QStringLiteral("callButton"))), networkWaitMs);
        click(call);
        // Exactly one of the two signals may be heard for a click, once: the number request when
        // numbers are shown, the call request when they are hidden. The counts are read at once,
        // so the signal has to be emitted while the click is handled.
        QCOMPARE(numbers.size(), showCid ? 1 : 0);
        QCOMPARE(calls.size(), showCid ? 0 : 1);
        if (!showCid) {
            // With numbers hidden the signal must still carry the number to call, and a name to
            // show in its place; a missing name reads as empty and fails.
            QVERIFY(!calls.first().first.isEmpty());
            QVERIFY(!calls.first().second.value_or(QString()).isEmpty());
        }
    }

    void handOffInRunningWorkspace() {
        // Heard before the phone panel of the running workspace, which takes the value back at once.
        LeadsViewHandoffs &handoffs = LeadsViewHandoffs::instance();
        QObject listener;
        QPointer<WindowsLeadsView> leads;
        bool reloadStarted = false;
        std::optional<QString> announced;
        // Qt calls slots in the order they were connected, so connecting before the workspace
        // exists lets this lambda read the number before the panel's slot can clear it. The early
        // return skips the change back to no value, and any change that comes before the leads
        // view is known.
        QObject::connect(&handoffs.leadCreatedForPhone, &ValueNotifierBase::changed, &listener, [&] {
            if (!handoffs.leadCreatedForPhone.value() || !leads)
                return;
            announced = handoffs.leadCreatedForPhone.value();
            // Sampled inside the slot, at the moment of the announcement. By the time the test's
            // own waits return, the reload may already be over and the flag false again.
            reloadStarted = leads->cubit()->state().isLoading;
        });
        Workspace workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.layout(), networkWaitMs);
        DashboardSectionCubit *sections = workspace.dashboard()->sections();
        // Leaving the leads section first means that the later switch opens it with the number
        // already waiting, instead of the open section reacting to the change.
        sections->emit(DashboardSection::contacts);
        QTRY_COMPARE(workspace.sectionView(), QStringLiteral("WindowsContactsView"));
        // As the phone panel does it: the value first, then the switch.
        handoffs.pendingPrefillPhone.setValue(QStringLiteral("+971500000088"));
        sections->emit(DashboardSection::leads);
        QTRY_COMPARE(workspace.sectionView(), QStringLiteral("WindowsLeadsView"));
        leads = workspace.leads();
        QTRY_COMPARE(leads->mode(), WindowsLeadsView::PageMode::add);
        // The number has been taken as the page opened. Left in place, it would open an add page
        // again the next time the section looks.
        QVERIFY(!handoffs.pendingPrefillPhone.value());
        QPointer<WindowsAddLeadPage> page = qobject_cast<WindowsAddLeadPage *>(leads->inlinePage());
        QCOMPARE(page->prefillPhone(), std::optional<QString>(QStringLiteral("+971500000088")));
        QTRY_VERIFY_WITH_TIMEOUT(page->formView(), networkWaitMs);
        // The form can be ready before its look-ups, so both are waited for before typing starts.
        QTRY_COMPARE_WITH_TIMEOUT(page->cubit()->state().lookups.loadingLookups, 0, networkWaitMs);
        typeInto(page->formView(), QStringLiteral("first_name"), QStringLiteral("From Call"));
        // When the phone panel hears of the new lead, the list's reload has already started.
        click(page->saveButton());
        // The section may delete the page when it returns to its list. The QPointer is then null,
        // and that counts as a finished save as much as the cleared flag does.
        QTRY_VERIFY_WITH_TIMEOUT(!page || !page->cubit()->state().isAddingLead, networkWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(announced, std::optional<QString>(QStringLiteral("+971500000088")), networkWaitMs);
        QVERIFY(reloadStarted);
        QCOMPARE(leads->mode(), WindowsLeadsView::PageMode::list);

        // Both waiting: the edit page wins and both are taken.
        sections->emit(DashboardSection::contacts);
        QTRY_COMPARE(workspace.sectionView(), QStringLiteral("WindowsContactsView"));
        // Both values are set while the contacts section is showing, so neither can be acted on
        // before the switch, and the leads section meets them together.
        handoffs.pendingPrefillPhone.setValue(QStringLiteral("+971500000099"));
        handoffs.pendingEditLead.setValue(Lead::withId(501));
        sections->emit(DashboardSection::leads);
        QTRY_COMPARE(workspace.sectionView(), QStringLiteral("WindowsLeadsView"));
        // The view is asked for anew because the pointer kept earlier belongs to the section as it
        // was before the switch to contacts and may be null by now.
        QTRY_COMPARE(workspace.leads()->mode(), WindowsLeadsView::PageMode::edit);
        QVERIFY(!handoffs.pendingPrefillPhone.value());
        // A number left over here would open an add page after the edit page had been closed, so
        // losing out to the edit does not keep it waiting.
        QVERIFY(!handoffs.pendingEditLead.value());
    }

    // A second caller's number while the add page of the first is open: an untouched page takes it in place;
    // a changed one asks "Discard Lead" first, is kept as written on Cancel (the number waits for the page to
    // close) and gives way to a fresh page for the number on Discard. Alike in the section and where the rail
    // offers no leads and the page stands alone. The form always shows the number the page saves for.
    void secondCallersNumberOnTheAddPage_data() {
        QTest::addColumn<bool>("alone");
        QTest::addColumn<bool>("changed");   // the agent wrote in the page of the first number
        QTest::addColumn<QString>("second"); // the number handed over next
        QTest::addColumn<QString>("answer"); // to the question: none asked, "Cancel" or "Discard"
        // The test body has its own copy of this number. The two must stay alike, or the row that
        // hands over the same number again would hand over a different one and meet a question it
        // does not expect.
        const QString first = QStringLiteral("+971500000061");
        const QString second = QStringLiteral("+971500000062");
        QTest::newRow("section, untouched page takes the number") << false << false << second << QString();
        QTest::newRow("section, changed page kept") << false << true << second << "Cancel";
        QTest::newRow("section, changed page discarded") << false << true << second << "Discard";
        // No question is expected although the page was written in: the number is already the
        // page's own, so there is nothing to discard and the typed name stays.
        QTest::newRow("section, changed page, the same number again") << false << true << first << QString();
        QTest::newRow("alone, untouched page takes the number") << true << false << second << QString();
        QTest::newRow("alone, changed page kept") << true << true << second << "Cancel";
        QTest::newRow("alone, changed page discarded") << true << true << second << "Discard";
    }
    void secondCallersNumberOnTheAddPage() {
        QFETCH(bool, alone);
        QFETCH(bool, changed);
        QFETCH(QString, second);
        QFETCH(QString, answer);
        const QString first = QStringLiteral("+971500000061");
        // Dropping leads.browse takes the leads section off the rail, which makes the page stand
        // alone. The right to create stays in the list, as the add page depends on it.
        if (alone)
            grant({"phone", "crm", "contacts.browse", "leads.create"});
        Workspace workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.layout(), networkWaitMs);
        // With the section already open, both numbers reach a visible leads view and the first one
        // opens its inline page.
        if (!alone) {
            workspace.dashboard()->sections()->emit(DashboardSection::leads);
            QTRY_COMPARE(workspace.sectionView(), QStringLiteral("WindowsLeadsView"));
        }
        // As the phone panel hands a number over: the value, then the section asked for.
        LeadsViewHandoffs &handoffs = LeadsViewHandoffs::instance();
        const auto handOver = [&](const QString &number) {
            handoffs.pendingPrefillPhone.setValue(number);
            workspace.layout()->openHandOff(DashboardSection::leads);
        };
        // Looks for the add page where the row expects it: as the hand-off page of the content
        // area, or as the inline page of the leads section. No page, or a page of another type,
        // gives null, so the function can be polled.
        const auto shownPage = [&]() -> WindowsAddLeadPage * {
            QWidget *page = alone ? workspace.layout()->content()->handOffPage()
                                  : (workspace.leads() ? workspace.leads()->inlinePage() : nullptr);
            return qobject_cast<WindowsAddLeadPage *>(page);
        };
        handOver(first);
        QPointer<WindowsAddLeadPage> page;
        QTRY_VERIFY((page = shownPage()));
        QTRY_VERIFY_WITH_TIMEOUT(page->formView(), networkWaitMs);
        QCOMPARE(leadsPhoneShown(page), first);
        if (changed)
            typeInto(page->formView(), QStringLiteral("first_name"), QStringLiteral("Written"));
        // The number filled in by the hand-over does not count as a change; text typed by the
        // agent does. The rows depend on this difference, since it decides whether a question is
        // asked.
        QCOMPARE(page->isChanged(), changed);

        handOver(second);
        if (answer.isEmpty()) {
            // These checks run without a wait, so the number has to be taken within handOver().
            // Finding the same page object shows that the open form was updated in place and not
            // rebuilt.
            QVERIFY(!handoffs.pendingPrefillPhone.value());
            QCOMPARE(shownPage(), page.data());
            QVERIFY(!ConfirmDeleteDialog::openOver(&workspace.window));
            // The number is held in several places that must move together: the two inputs,
            // prefillPhone() and the handedOverPhone property. If one lagged behind, the form
            // could show one caller and save for another.
            QCOMPARE(leadsPhoneShown(page), second);
            QCOMPARE(page->prefillPhone(), std::optional<QString>(second));
            QCOMPARE(page->property("handedOverPhone").toString(), second);
            if (changed)
                QCOMPARE(qobject_cast<CrmTextInput *>(page->formView()->inputFor(QStringLiteral("first_name")))->text(),
                         QStringLiteral("Written"));
            return;
        }
        // openOver() gives the dialog lying over the window, or null when no question is open. The
        // other branches use the null result to show that nothing was asked or that the dialog has
        // closed.
        ConfirmDeleteDialog *question = nullptr;
        QTRY_VERIFY((question = ConfirmDeleteDialog::openOver(&workspace.window)) && question->isVisible());
        QStringList texts;
        for (const QLabel *label : question->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("Discard Lead")), qPrintable(texts.join(u'|')));
        // The dialog is the shared delete confirmation, so its delete button does the discarding
        // here; the caption is compared to make sure that it says so.
        QCOMPARE(question->deleteButton()->text(), QStringLiteral("Discard"));
        click(answer == QLatin1String("Discard") ? question->deleteButton() : question->cancelButton());
        if (answer == QLatin1String("Cancel")) {
            // Kept as written, for the first number; the second waits until the page is closed.
            QTRY_VERIFY(!ConfirmDeleteDialog::openOver(&workspace.window));
            QCOMPARE(shownPage(), page.data());
            QCOMPARE(leadsPhoneShown(page), first);
            QCOMPARE(page->property("handedOverPhone").toString(), first);
            // The second number is still pending after Cancel. Were it dropped, that caller would
            // be lost; were it applied, the agent's text would end up with the wrong number.
            QCOMPARE(handoffs.pendingPrefillPhone.value(), std::optional<QString>(second));
            // The page's own Cancel (pressed through the button: its header has no size here).
            auto *cancel = page->findChild<QAbstractButton *>(QStringLiteral("cancelButton"));
            QVERIFY(cancel);
            // Closing the first page releases the waiting number, and no second question is
            // answered here. From this point both answers lead to the same checks on a fresh page.
            cancel->click();
        }
        WindowsAddLeadPage *next = nullptr;
        // The old page may linger for a moment, so the wait asks for a different object. If it has
        // already been deleted its QPointer is null, and any add page that is shown will do.
        QTRY_VERIFY((next = shownPage()) && next != page.data());
        QVERIFY(!handoffs.pendingPrefillPhone.value());
        QCOMPARE(next->prefillPhone(), std::optional<QString>(second));
        QTRY_VERIFY_WITH_TIMEOUT(next->formView(), networkWaitMs);
        QCOMPARE(leadsPhoneShown(next), second);
        QCOMPARE(next->property("handedOverPhone").toString(), second);
        // A fresh page that counted as changed would raise the question for the next number
        // although the agent had written nothing.
        QVERIFY(!next->isChanged());
    }

    // The add page's holder lists the tenant's leads only for an agent who may browse them. Reached with
    // leads.create alone (a call's number handed over while the rail offers no leads) it asks for no list.
    void theAddPageListsLeadsOnlyWithTheRightToBrowseThem_data() {
        QTest::addColumn<bool>("browse");
        QTest::newRow("with leads.browse, in the section") << true;
        QTest::newRow("leads.create alone, the page alone") << false;
    }
    void theAddPageListsLeadsOnlyWithTheRightToBrowseThem() {
        QFETCH(bool, browse);
        QStringList rights{"phone", "crm", "contacts.browse", "leads.create"};
        if (browse)
            rights << QStringLiteral("leads.browse");
        grant(rights);
        Workspace workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.layout(), networkWaitMs);
        // The section's own first load is allowed to finish before the mark is taken, so it is not
        // mistaken for a request caused by the add page.
        if (browse) {
            workspace.dashboard()->sections()->emit(DashboardSection::leads);
            QTRY_VERIFY_WITH_TIMEOUT(workspace.leads() && !workspace.leads()->cubit()->state().isLoading,
                                     networkWaitMs);
        }
        const quint64 before = crm_.mark();
        LeadsViewHandoffs::instance().pendingPrefillPhone.setValue(QStringLiteral("+971500000071"));
        workspace.layout()->openHandOff(DashboardSection::leads);
        WindowsAddLeadPage *page = nullptr;
        // The place to look depends on the right: with leads.browse the page sits inside the leads
        // section, without it in the content area itself. While neither has the page the result is
        // null and the wait goes on.
        QTRY_VERIFY((page = qobject_cast<WindowsAddLeadPage *>(
                         browse ? (workspace.leads() ? workspace.leads()->inlinePage() : nullptr)
                                : workspace.layout()->content()->handOffPage())));
        QTRY_VERIFY_WITH_TIMEOUT(page->formView(), networkWaitMs);
        if (browse) {
            // The page's own holder asked (the section's list may reload beside it).
            QTRY_VERIFY_WITH_TIMEOUT(page->cubit()->state().leadsResponse, networkWaitMs);
            QVERIFY(crm_.loadsSince(before, QStringLiteral("/api/leads")) > 0);
            return;
        }
        // Every request the page sends as it opens has been answered by now.
        QTRY_VERIFY_WITH_TIMEOUT(page->cubit()->state().lookups.loadingLookups == 0, networkWaitMs);
        // A list request would show in either of two places: on the server as a load since the
        // mark, or in the page's holder as a response. Both have to be empty, and the holder must
        // not be stuck in its loading state for a list it did not ask for.
        QVERIFY(!page->cubit()->state().isLoading);
        QCOMPARE(crm_.loadsSince(before, QStringLiteral("/api/leads")), 0);
        QVERIFY(!page->cubit()->state().leadsResponse);
    }

    void handOffWithoutCreateRightIsReported() {
        grant({"phone", "crm", "leads.browse", "contacts.browse"});
        Workspace workspace;
        QTRY_VERIFY_WITH_TIMEOUT(workspace.layout(), networkWaitMs);
        workspace.dashboard()->sections()->emit(DashboardSection::leads);
        QTRY_COMPARE(workspace.sectionView(), QStringLiteral("WindowsLeadsView"));
        // The view has to be visible before the number is set, because this test covers the open
        // section reacting to the change by itself, without a call to openHandOff().
        QTRY_VERIFY(workspace.leads()->isVisible());
        LeadsViewHandoffs::instance().pendingPrefillPhone.setValue(QStringLiteral("+971500000055"));
        // A refused number is still taken. If it stayed pending it could open an add page later,
        // once the agent had gained the right, for a call long over.
        QVERIFY(!LeadsViewHandoffs::instance().pendingPrefillPhone.value());
        QCOMPARE(workspace.leads()->mode(), WindowsLeadsView::PageMode::list);
        QTRY_VERIFY(workspace.leads()->messageBar()->isShowingBar());
        QVERIFY(workspace.leads()->messageBar()->text().contains(QStringLiteral("not allowed to create leads")));
    }

    // Takes pictures for people to look at and checks little beyond their being saved. Two themes,
    // two languages and four views give 16 files in the folder, for example
    // "add_lead_dark_ar.png". Without the environment variable the test is skipped.
    void screenshots() {
        const QString folder = qEnvironmentVariable("KIVORA_LEADS_SHOTS");
        if (folder.isEmpty())
            QSKIP("set KIVORA_LEADS_SHOTS to a folder to take screenshots");
        for (const bool dark : {false, true}) {
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("ar")}) {
                // Direction and theme apply to the whole application and are set before the
                // workspace is built, so its widgets are created under them.
                QApplication::setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
                ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
                const QString suffix = QStringLiteral("%1_%2.png").arg(dark ? "dark" : "light", language);
                Workspace workspace(language);
                QTRY_VERIFY_WITH_TIMEOUT(workspace.layout(), networkWaitMs);
                QTRY_COMPARE(workspace.sectionView(), QStringLiteral("WindowsLeadsView"));
                QTRY_VERIFY_WITH_TIMEOUT(!workspace.leads()->cubit()->state().isLoading &&
                                             !workspace.leads()->cubit()->state().allRows.isEmpty(),
                                         networkWaitMs);
                // No state tells when the window has finished painting, so a fixed wait comes
                // before each grab.
                QTest::qWait(700);
                QVERIFY(workspace.window.grab().save(folder + QStringLiteral("/leads_") + suffix));
                workspace.leads()->setGrid(true);
                QTest::qWait(300);
                QVERIFY(workspace.window.grab().save(folder + QStringLiteral("/leads_grid_") + suffix));
                workspace.leads()->setGrid(false);
                workspace.leads()->openAddPage(QStringLiteral("+971500000011"));
                auto *add = qobject_cast<WindowsAddLeadPage *>(workspace.leads()->inlinePage());
                QTRY_VERIFY_WITH_TIMEOUT(add->formView() && add->cubit()->state().lookups.loadingLookups == 0,
                                         networkWaitMs);
                QTest::qWait(300);
                QVERIFY(workspace.window.grab().save(folder + QStringLiteral("/add_lead_") + suffix));
                // The edit page takes the place of the add page that is still open, so the add
                // pointer is not used after this call.
                workspace.leads()->openEditPage(Lead::withId(501));
                auto *edit = qobject_cast<WindowsEditLeadPage *>(workspace.leads()->inlinePage());
                QTRY_VERIFY_WITH_TIMEOUT(edit->formView(), networkWaitMs);
                QTest::qWait(300);
                QVERIFY(workspace.window.grab().save(folder + QStringLiteral("/edit_lead_") + suffix));
            }
        }
        // Both settings outlast the workspaces above, so they are put back to the values that
        // initTestCase() and the other tests rely on.
        QApplication::setLayoutDirection(Qt::LeftToRight);
        ThemeApplier::apply(TAppTheme::lightTheme());
    }

private:
    // The application's window showing "/home" for the signed-in agent.
    struct Workspace {
        QWidget window;
        // A child of the window, deleted with it. The accessors below start from this pointer on
        // each call and cache nothing, since pages are replaced as sections change.
        LayoutScreen *screen = nullptr;

        explicit Workspace(const QString &language = QStringLiteral("en")) {
            // The notifier is shared by the whole process and has to hold the dashboard mode
            // before the LayoutScreen is built, because the accessors below expect to find a
            // dashboard as its content.
            appModeNotifier().setValue(AppMode::phoneAndDashboard);
            (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(language));
            (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
            screen = new LayoutScreen(&window);
            window.layout()->addWidget(screen);
            window.resize(1440, 900);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        DashboardLayoutScreen *dashboard() const { return qobject_cast<DashboardLayoutScreen *>(screen->content()); }
        // Null until the screen shows a dashboard, which is why tests wait for it before they use
        // anything else here.
        DesktopLayout *layout() const { return dashboard() ? dashboard()->desktopLayout() : nullptr; }
        // Names the page now shown by its object name, or gives an empty text while the layout or
        // the page is missing, so it can be polled from the start.
        QString sectionView() const {
            return layout() && layout()->content()->page() ? layout()->content()->page()->objectName() : QString();
        }
        // Null also while another section is showing, because the cast accepts a leads view alone.
        // Ask again after a section change instead of keeping the result.
        WindowsLeadsView *leads() const {
            return layout() ? qobject_cast<WindowsLeadsView *>(layout()->content()->page()) : nullptr;
        }
    };

    // Sends a mouse click to the centre of the widget, so the widget needs a size. A button
    // without one is pressed through its own click(), as the add page's Cancel is above. A null
    // pointer fails the check before it is used.
    static void click(QWidget *widget) {
        QVERIFY(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
};

// The page tests need the QApplication that QTEST_MAIN creates. The moc output follows because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(LeadsScreensTest)
#include "test_leads_screens.moc"

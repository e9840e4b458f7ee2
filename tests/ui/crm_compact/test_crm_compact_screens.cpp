/*
 * Drives the phone-layout contact, lead and ticket screens as an agent would, with mouse and key
 * events on live widgets, and checks both what shows and which requests reach a local test server.
 * A case queues faults on that server, opens a route in a CompactWindow, takes a request mark,
 * acts, then counts requests or reads the last body sent. The order matters: a fault must be in
 * place before the action that meets it, and a mark before the requests it counts. The cases share
 * one server, one list of opened addresses and process-wide settings such as theme, layout
 * direction, preferences and the URL opener, which are set again before a case or put back by
 * scope guards. The sign-out case installs application hooks for the whole process, so it stays
 * last.
 */
#include "Features/auth_feature/presentation/widgets/unsaved_writes_notice.h"
#include "Features/auth_feature/presentation/windows/login_page.h"
#include "Features/crm_features/contacts_features/logic/add_contact_cubit.h"
#include "Features/crm_features/contacts_features/logic/display_contacts_cubit.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_add_contact_page.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_edit_contact_page.h"
#include "Features/crm_features/contacts_features/presentation/mobile/mobile_contacts_page.h"
#include "Features/crm_features/leads_features/logic/display_lead_cubit.h"
#include "Features/crm_features/leads_features/presentation/desktop/lead_form_page_frame.h"
#include "Features/crm_features/leads_features/presentation/mobile/mobile_leads_page.h"
#include "Features/crm_features/shared/logic/crm_api_access.h"
#include "Features/crm_features/shared/logic/crm_compact_rules.h"
#include "Features/crm_features/shared/presentation/compact_crm_list.h"
#include "Features/crm_features/shared/presentation/confirm_delete_dialog.h"
#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_detail_scaffold.h"
#include "Features/crm_features/shared/presentation/crm_form_inputs.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/record_form_view.h"
#include "Features/crm_features/tickets_features/logic/add_ticket_cubit.h"
#include "Features/crm_features/tickets_features/logic/display_ticket_cubit.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_ticket_pages.h"
#include "Features/crm_features/tickets_features/presentation/mobile/edit_ticket_form.h"
#include "Features/crm_features/tickets_features/presentation/mobile/mobile_tickets_page.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "core/app/app_environment.h"
#include "core/app/startup_hooks.h"
#include "core/networking/api_service.h"
#include "core/routing/app_router.h"
#include "core/routing/navigation_service.h"
#include "core/routing/navigator.h"
#include "core/services/desktop_seams.h"
#include "core/services/session_hooks.h"
#include "core/services/session_manager.h"
#include "core/services/unsaved_writes.h"
#include "core/shell/app_wiring.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/bidi_text.h"
#include "core/utils/run_detached.h"
#include "core/widgets/platform_utils.h"
#include "core/widgets/progress_animation.h"
#include "core/widgets/side_panel_dialog.h"
#include "dev_paging.h"
#include "integration/crm_data/crm_test_server.h"

#include "support/fake_clock.h"
#include "support/screen_test.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <QtTest>

using server_test::await;
using namespace crm_compact;

namespace {

// A phone-sized window as the root view has it: the permission holder above a navigator, which opens the
// named route.
struct CompactWindow {
    // Parent of the permission holder and the navigator, so both go when a CompactWindow leaves
    // its scope. The two pointers below are borrowed and are not deleted here. A scope guard
    // declared after the window therefore still finds the pages alive when it runs.
    QWidget window;
    BottomNavigationCubit *permissions = nullptr;
    Navigator *navigator = nullptr;

    // A QVERIFY that fails in here returns from this constructor only, and the test function goes
    // on with a window that may not be exposed. That is why several tests ask
    // QTest::currentTestFailed() right after building one. Rights have to be granted before this
    // runs, because the permissions are fetched in it.
    explicit CompactWindow(const QString &route, QSize size = {400, 800}) {
        // The long interval and the empty callbacks keep the holder's repeated work, the SIP
        // registration and the app mode switch out of the test, so that they add no requests to
        // those a test counts between its marks.
        BottomNavigationCubit::Options quiet;
        quiet.interval = std::chrono::hours(1);
        quiet.startSipRegistration = [] {};
        quiet.setAppMode = [](AppMode) {};
        permissions = new BottomNavigationCubit(quiet, &window);
        // Awaited before the route is pushed, so the page is built with the agent's rights already
        // known. Later tests await the same call again for another purpose: as a full round trip
        // to the server that marks a point in its request log.
        await(permissions->fetchUserPermissions());
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&window);
        window.layout()->addWidget(navigator);
        window.resize(size);
        window.show();
        // Pushed only after the window has its size and is shown. The paging cases depend on the
        // size given: at 400 by 800 a page of 20 rows overflows the view, while at 400 by 8000
        // everything fits and the list must go on loading without any scrolling.
        navigator->push(AppRouter::generateRoute({route, std::nullopt}));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    template <typename T>
    T *top() const {
        // Null when no page is open and also when the page on top has another type. QTRY_VERIFY on
        // this call is therefore how the tests wait for a navigation to finish, for instance for
        // the LoginPage after a sign-out.
        return dynamic_cast<T *>(navigator->topPage());
    }
    CompactCrmList *list() const {
        // Looks only in the page on top, at the time of the call. Tests that open a details page
        // keep the pointer they got before the push, and use it again once the details page has
        // been popped.
        return navigator->topPage() ? navigator->topPage()->findChild<CompactCrmList *>() : nullptr;
    }
    QStringList barTexts() const {
        // Searches from the window rather than from a page, so bars over side panels and bars left
        // from an earlier page are found too. Several bars can be up at once, so callers ask
        // whether a text is contained instead of comparing the whole list.
        QStringList texts;
        for (const MessageBarArea *bar : window.findChildren<MessageBarArea *>())
            if (bar->isShowingBar())
                texts << bar->text();
        return texts;
    }
};

// The line a form in a side panel changes: a lead's or a contact's first name, a ticket's name.
QLineEdit *panelChangedLine(const QWidget *panel) {
    // The branches follow the type of form page found inside the panel. Each cast passes a null on
    // as null, so a form that is not built yet, or a field of another kind, ends in the null
    // return at the bottom and not in a crash.
    CrmTextInput *input = nullptr;
    if (auto *lead = panel->findChild<LeadFormPageFrame *>())
        input = lead->formView()
                    ? qobject_cast<CrmTextInput *>(lead->formView()->inputFor(QStringLiteral("first_name")))
                    : nullptr;
    else if (auto *ticket = panel->findChild<TicketFormPage *>())
        input = dynamic_cast<CrmTextInput *>(ticket->input(ticket_form::Control::name));
    else if (auto *addContact = panel->findChild<WindowsAddContactPage *>())
        input = addContact->formView()
                    ? qobject_cast<CrmTextInput *>(addContact->formView()->inputFor(QStringLiteral("first_name")))
                    : nullptr;
    else if (auto *editContact = panel->findChild<WindowsEditContactPage *>())
        input = qobject_cast<CrmTextInput *>(editContact->inputFor(QStringLiteral("first_name")));
    // A line that exists but is not visible counts as none. openPanelForm polls this function for
    // that reason: a non-null answer means the form itself is on screen, not merely a loading view
    // that will be replaced by it.
    return input && input->lineEdit()->isVisible() ? input->lineEdit() : nullptr;
}

// The question shown over the window, with its texts; none when nothing asks.
QStringList panelQuestionTexts(const QWidget *window) {
    // The question is looked up over the given window and must be visible. An empty list therefore
    // means that nothing is being asked, which the tests use both to check that a panel closed
    // without asking and to wait for a dismissed question to go.
    ConfirmDeleteDialog *dialog = ConfirmDeleteDialog::openOver(window);
    if (!dialog || !dialog->isVisible())
        return {};
    // findChildren returns labels in the order of the child tree, and callers compare the result
    // with exactly the title followed by the question. Another label with text inside the dialog,
    // or a changed order, would make those comparisons fail.
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

// Sends the click straight to the widget, whatever may lie over it, so it cannot show that an
// agent could reach it; clickOnScreen is for that. A null widget fails the test here, but only
// this helper returns, and the caller continues with its next line.
void press(QWidget *widget) {
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Where a widget lies, in its window's coordinates.
QRect inWindow(const QWidget *widget) { return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()); }

// The bar showing text in window, if one does.
MessageBarArea *shownBar(const QWidget *window, const QString &text) {
    // Gives the first matching bar, or null. The text has to match in full, so a bar that carries
    // a record's name in front, such as "New Ticket: Ticket created successfully!", is not taken
    // for the plain one.
    for (MessageBarArea *bar : window->findChildren<MessageBarArea *>())
        if (bar->isVisible() && bar->isShowingBar() && bar->text() == text)
            return bar;
    return nullptr;
}

// Whether a click on the widget's middle reaches it, nothing lying over it there.
bool onTop(QWidget *widget) {
    // childAt returns the deepest child at the point, which may be a label inside the widget
    // instead of the widget itself, so a hit on a descendant counts as well. Only the middle is
    // tested; whyNotReached adds the test for a bar over any other part.
    QWidget *window = widget->window();
    QWidget *hit = window->childAt(inWindow(widget).center());
    return widget->isVisible() && (hit == widget || widget->isAncestorOf(hit));
}

// Why a click on button would not reach it, or empty: a bar over any part of it, or something else on top.
QString whyNotReached(QWidget *button) {
    // Stricter than onTop: a bar that overlaps a corner of the button is reported although the
    // middle is still free. The reason comes back as text so that QVERIFY2 can print it, and an
    // empty string is the passing result.
    const QRect place = inWindow(button);
    for (const MessageBarArea *bar : button->window()->findChildren<MessageBarArea *>())
        if (bar->isVisible() && bar->isShowingBar() && inWindow(bar).intersects(place))
            return QStringLiteral("the bar \"%1\" over %2").arg(bar->text(), button->objectName());
    if (!onTop(button))
        return button->objectName() + QStringLiteral(" is covered");
    return {};
}

// A click as the agent makes it: at the widget's middle, through the window, to whatever lies on top there.
void clickOnScreen(QWidget *widget) {
    // Goes through the native window, so Qt itself finds the receiver by position, as with a real
    // mouse. If a bar covered the button, the bar would get this click, which is exactly the
    // difference that press would hide.
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
}

// Drags the card from near its end towards its start, as a finger or the mouse does.
void swipeCard(QWidget *card) {
    // With a card 360 wide the press lands at x 340, the moves go left in steps of 36, and the
    // release is at 340 - 288 = 52, which is eighty per cent of the width. The intermediate moves
    // let the card follow a drag; a press and a far release alone would give it no movement to
    // track.
    const QPoint from(card->width() - 20, card->height() / 2);
    QTest::mousePress(card, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(card, from - QPoint(step * card->width() / 10, 0));
    QTest::mouseRelease(card, Qt::LeftButton, {}, from - QPoint(card->width() * 8 / 10, 0));
}

// The agent's sign-out, as the settings start it: not awaited.
QCoro::Task<void> compactAgentSignsOut() { co_await SessionManager::instance().signOut(SignOutPlan::agent()); }

// Wraps rows in the server's paged envelope, so that a fault can serve them as the full answer of
// a list request. An empty array gives a valid but empty page, which must lead to the empty view
// and not to the error view.
QByteArray pageOf(const Json &rows) { return QByteArray::fromStdString(pagedEnvelope(rows, 1, 20, "/x", "ok").dump()); }

// The edit form is shown and every list it offers has come in (the leads only when they are listed).
bool compactTicketFormSettled(EditTicketForm *form, bool leadsListed = true) {
    // Tests compare item texts and exact request bodies, so an answer still under way could change
    // a field between two checks. An agent without leads.browse never gets any leads, and waiting
    // for them would run into the timeout; leadsListed set to false leaves that condition out.
    const AddTicketState &state = form->cubit()->state();
    return form->bodyKind() == QLatin1String("form") && !state.allTickets.isEmpty() &&
           (!leadsListed || !state.allLeads.isEmpty()) && !state.isLoadingIndustries && !state.isLoadingSource &&
           !state.isLoadingLanguages && state.leadOwners;
}

// Ticket metadata that describes the related records and the owner key, the contact required or not.
QByteArray compactTicketFields(bool contactRequired) {
    // Built in code rather than as one literal so that a single argument can make the contact
    // required. The cases that need a refused save pass true; those that only need the related
    // fields on the form pass false.
    Json fields = Json::array();
    // Keeps the three statements about one field in step: a required field is not nullable and has
    // "required" as its validation, an optional one is nullable and has "nullable". Setting one of
    // them alone would describe a field that contradicts itself.
    auto field = [&](const char *key, const char *label, bool required) {
        fields.push_back(Json{{"key", key},
                              {"label", label},
                              {"type", "text"},
                              {"required", required},
                              {"nullable", !required},
                              {"validation", Json::array({required ? "required" : "nullable"})},
                              {"options", Json::array()}});
    };
    field("name", " Subject ", true);
    field("due_date", "Due Date", true); // never required all the same
    field("notes", "", false);
    field("contact_id", "Contact", contactRequired);
    field("lead_id", "Lead", false);
    field("parent_id", "Parent Ticket", false);
    field("owned_by", "Owner", false);
    // Only create_update_fields is filled; the required and optional lists are there but empty.
    // The form under test must therefore take its labels and its required marks from
    // create_update_fields alone.
    const Json answer{
        {"status", true},
        {"data",
         {{"required_fields", Json::array()}, {"optional_fields", Json::array()}, {"create_update_fields", fields}}},
        {"message", {{"message", "ok"}}},
        {"errors", Json::array()}};
    return QByteArray::fromStdString(answer.dump());
}

} // namespace

// The compact contacts, leads and tickets screens, opened through their named routes against the local
// server, and the rules their cards and details pages share.
class CrmCompactScreensTest : public QObject {
    Q_OBJECT

    CrmTestServer crm_;
    // Filled by the opener that initTestCase installs and emptied before each case. An empty list
    // at the end of a case shows that no address got as far as that opener.
    QList<QUrl> opened_;

    // Sets the rights of the one agent the tests sign in as. A window already open has fetched its
    // permissions, so a case with fewer rights must call this before it builds its CompactWindow;
    // init has by then granted the full set.
    void grant(const QStringList &names) {
        DevJson list = DevJson::array();
        for (const QString &name : names)
            list.push_back(name.toStdString());
        crm_.server.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), list);
    }
    // A position in the server's request log. Take it just before the action: requests that the
    // page made while it opened then lie before the mark, and a later count such as "exactly one
    // load of page 1" speaks only of what the action caused.
    quint64 requestMark() const { return crm_.mark(); }
    // Requests to path since the mark; with a page, only those asking for that page (a list
    // that fits its view asks for the next one by itself).
    int loadsSince(quint64 mark, const QString &path, const QString &page = {}) const {
        return crm_.loadsSince(mark, path, page);
    }
    // The compact edit page of ticket 102, opened from its row, every list in.
    EditTicketForm *openCompactTicket102(CompactWindow &screen, bool leadsListed = true) {
        // Expects the ticket list as the top page and returns null at the first step that does not
        // work out, so callers need just one QVERIFY on the result. The rows must be in before the
        // card can be looked for.
        auto *list = screen.top<MobileTicketsPage>();
        if (!list || !QTest::qWaitFor([list] { return list->contentKind() == QLatin1String("rows"); },
                                      screen_test::networkWaitMs))
            return nullptr;
        // Found by its key and not by its position, so the order of the list does not matter.
        // Without a card 102 nothing is pressed, the list stays on top, and the cast to
        // EditTicketPage below gives null.
        for (SwipeCard *candidate : list->list()->widget()->findChildren<SwipeCard *>())
            if (candidate->property("cardKey").toString() == QLatin1String("102"))
                press(candidate->findChild<QAbstractButton *>(QStringLiteral("ticketEdit")));
        auto *page = screen.top<EditTicketPage>();
        EditTicketForm *form = page ? page->form() : nullptr;
        // Waiting for the whole form, lists included, matters to the callers: they pick entries by
        // text and then compare the request body exactly, so no list may still be on its way when
        // they begin.
        if (!form || !QTest::qWaitFor([form, leadsListed] { return compactTicketFormSettled(form, leadsListed); },
                                      screen_test::networkWaitMs))
            return nullptr;
        return form;
    }
    Json lastBody(const QString &prefix) const {
        // Walks the log from its end, so the most recent matching request wins. The match is on a
        // prefix, so "/api/contacts/update" finds an update of whatever contact. With no match the
        // result is a null value, which callers can test with is_null().
        for (auto it = crm_.server.requests().crbegin(); it != crm_.server.requests().crend(); ++it)
            if (it->target.startsWith(prefix))
                return Json::parse(it->body.toStdString());
        return Json();
    }

private Q_SLOTS:
    // Runs once, before the first case. The server has to be up before a case signs in, and the
    // environment, fonts and theme have to be set before a widget is built.
    void initTestCase() {
        crm_.start();
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
        // Forced, because several cases open windows 1280 to 1400 pixels wide to get side panels
        // and still expect the MobileContactsPage, MobileLeadsPage or MobileTicketsPage on top.
        // Chosen by width alone, the layout could be another one there.
        PlatformUtils::forceCompactScreens(true);
        // Records the address and reports it as taken, so no mail program or browser starts on the
        // machine that runs the tests. The case for addresses that cannot be opened swaps this
        // opener out and installs an equal one again when it ends.
        DesktopSeams::setUrlOpener([this](const QUrl &url) {
            opened_ << url;
            return true;
        });
    }

    // QtTest calls this before each data row, not just once for each test function. Faults that a
    // failed row left unused are dropped here, so they cannot be met by the next row's requests.
    void init() {
        crm_.signIn();
        crm_.server.clearFaults();
        opened_.clear();
        // The complete set of rights that these screens ask about. A case that checks a missing
        // right grants its own shorter list afterwards, and the next call of this function gives
        // the full set back.
        grant({"crm", "contacts.browse", "contacts.create", "contacts.update", "contacts.destroy", "leads.browse",
               "leads.create", "leads.update", "leads.destroy", "tickets.browse", "tickets.create", "tickets.update",
               "tickets.destroy"});
        // The cases about hidden numbers switch this preference off and do not put it back
        // themselves. Setting it before each row keeps their effect from reaching the cases that
        // expect numbers, or a Call button with a number, on screen.
        await(SharedPref::preferences().setBool(QStringLiteral("showCid"), true));
    }

    void parseHexColorReadsArgb_data() {
        // Six digits get a full alpha, so "10b981" becomes 0xFF10B981, while eight digits keep
        // their own, so "#8010B981" stays at alpha 0x80. The column is 64 bits wide because each
        // 32-bit value is a possible colour, which leaves -1 free to mean that there is none.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("given");
        QTest::addColumn<qint64>("argb"); // -1: none
        QTest::newRow("hash six") << "#10B981" << true << qint64(0xFF10B981);
        QTest::newRow("lower six") << " 10b981 " << true << qint64(0xFF10B981);
        QTest::newRow("eight keeps alpha") << "#8010B981" << true << qint64(0x8010B981);
        QTest::newRow("three") << "#FFF" << true << qint64(-1);
        QTest::newRow("five") << "12345" << true << qint64(-1);
        QTest::newRow("not hex") << "GGGGGG" << true << qint64(-1);
        // This row and the next two hold exactly eight characters, so a check of the length would
        // let them through. A usual number parser would also take the "0x" and the "+". They are
        // refused only if each character is checked to be a hex digit.
        QTest::newRow("0x prefix") << "0x10B981" << true << qint64(-1);
        QTest::newRow("signed") << "+F10B981" << true << qint64(-1);
        QTest::newRow("blank inside") << "FF10 981" << true << qint64(-1);
        QTest::newRow("blank") << "  " << true << qint64(-1);
        QTest::newRow("absent") << "" << false << qint64(-1);
    }
    void parseHexColorReadsArgb() {
        QFETCH(QString, text);
        QFETCH(bool, given);
        QFETCH(qint64, argb);
        const std::optional<quint32> colour = parseHexColor(given ? std::optional<QString>(text) : std::nullopt);
        // The missing colour is mapped to -1 here to match the table. Casting the unsigned value
        // to 64 bits keeps 0xFFFFFFFF, opaque white, apart from that -1; a cast to int would make
        // the two equal.
        QCOMPARE(colour ? qint64(*colour) : qint64(-1), argb);
    }

    void cardLinesFromIndex_data() {
        // The columns are the row's index entries as JSON, whether phone numbers are hidden, and
        // the texts expected on the card in order. Only the texts are compared, so an entry's key
        // and label matter here just as far as they mark it as a phone.
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<bool>("hidePhones");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("at most three")
            << QByteArray(R"([{"key":"a","label":"A","value":"1"},{"key":"b","label":"B","value":"2"},
                {"key":"c","label":"C","value":"3"},{"key":"d","label":"D","value":"4"}])")
            << false << QStringList{"1", "2", "3"};
        QTest::newRow("phones skipped before the count")
            << QByteArray(R"([{"key":"mobile_no","label":"X","value":"555"},{"key":"x","label":"Phone","value":"556"},
                {"key":"a","label":"A","value":"1"},{"key":"b","label":"B","value":"2"},{"key":"c","label":"C","value":"3"}])")
            << true << QStringList{"1", "2", "3"};
        QTest::newRow("phones kept when shown")
            << QByteArray(R"([{"key":"mobile_no","label":"X","value":"555"}])") << false << QStringList{"555"};
        // An empty list, a missing value and plain spaces give no line, and they do not use up one
        // of the three places either: the entry that does show is the fourth. Its list is joined
        // to "a, b".
        QTest::newRow("no text, no line")
            << QByteArray(
                   R"([{"key":"a","label":"A","value":[]},{"key":"b","label":"B"},{"key":"c","label":"C","value":"  "},
                {"key":"d","label":"D","value":["a","b"]}])")
            << false << QStringList{"a, b"};
    }
    void cardLinesFromIndex() {
        QFETCH(QByteArray, entries);
        QFETCH(bool, hidePhones);
        QFETCH(QStringList, lines);
        const Json row{{"index_fields", Json::parse(entries.toStdString())}};
        QStringList texts;
        for (const CardField &field : buildCardFieldsFromIndex(indexEntriesOf(row), hidePhones))
            texts << field.text;
        QCOMPARE(texts, lines);
    }

    void iconOfCardLine_data() {
        // Labels are matched by the words they contain and the first rule that fits decides.
        // "Hotel" therefore gets the call icon through its "tel", and "Email Source" gets the mail
        // icon although it also names a source. Reordering the rules would change such labels.
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("glyph");
        QTest::newRow("job title") << "Job Title" << int(Glyph::job);
        QTest::newRow("hotel holds tel") << "Hotel" << int(Glyph::call);
        QTest::newRow("email before source") << "Email Source" << int(Glyph::email);
        QTest::newRow("city") << "City" << int(Glyph::location);
        QTest::newRow("website") << "Website" << int(Glyph::web);
        QTest::newRow("nothing") << "" << int(Glyph::generic);
    }
    void iconOfCardLine() {
        QFETCH(QString, label);
        QFETCH(int, glyph);
        // The empty label in the table is passed as an absent one, so the last row checks the path
        // with no label at all. Glyphs are compared as plain integers because that is how the
        // table stores them.
        QCOMPARE(int(iconForFieldLabel(label.isEmpty() ? std::nullopt : std::optional<QString>(label))), glyph);
    }

    // Dates are taken as written: a stored date never moves a day with a zone.
    void valueTexts_data() {
        // The type column is the field's declared type, and an empty one is passed as absent. Most
        // rows leave it out, so the value alone must show how it is to be written; only the row
        // with a space between date and time needs the declared type "date".
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("utc date-time") << QByteArray(R"("1990-07-04T00:00:00.000000Z")") << ""
                                       << "1990-07-04";
        // One in the morning at +03:00 is 22:00 of the previous day in UTC. A conversion would
        // give 2024-03-04, so the expected 2024-03-05 proves that the date part is cut from the
        // text and not calculated.
        QTest::newRow("offset kept as written") << QByteArray(R"("2024-03-05T01:00:00+03:00")") << ""
                                                << "2024-03-05";
        QTest::newRow("date type with time") << QByteArray(R"("2024-03-05 14:00:00")") << "date"
                                             << "2024-03-05";
        // Contains a capital T, the letter that separates date and time in ISO texts. Cutting at a
        // T without checking that a date stands before it would damage ordinary words like these.
        QTest::newRow("T but no date") << QByteArray(R"("Team Alpha")") << ""
                                       << "Team Alpha";
        QTest::newRow("object name") << QByteArray(R"({"id":3,"name":"Gold"})") << ""
                                     << "Gold";
        // An object without a name has no better text, so its members are written out in braces
        // without quotes, in the order they came. The row above shows that a name, when there is
        // one, is used alone and the id is left out.
        QTest::newRow("object braces") << QByteArray(R"({"id":3,"code":"x"})") << ""
                                       << "{id: 3, code: x}";
        QTest::newRow("boolean") << QByteArray("true") << ""
                                 << "Yes";
        // The value is a JSON number with a fraction of zero. The text keeps ".0" as the server
        // wrote it; formatting it as a general number would shorten it to "2".
        QTest::newRow("fraction kept") << QByteArray("2.0") << ""
                                       << "2.0";
        QTest::newRow("list") << QByteArray(R"(["a"," ",null,"b"])") << ""
                              << "a, b";
    }
    void valueTexts() {
        QFETCH(QByteArray, value);
        QFETCH(QString, type);
        QFETCH(QString, text);
        // A value that yields no text comes back as an absent optional and is compared as an empty
        // string, so a row that unexpectedly loses its text fails with a readable difference and
        // not with a bad access.
        QCOMPARE(stringifyValue(Json::parse(value.toStdString()),
                                type.isEmpty() ? std::nullopt : std::optional<QString>(type))
                     .value_or(QString()),
                 text);
    }

    // Small rules that the details pages share, each checked at the point where its answer
    // changes: the exact key for a fax, the 80th character of a value, the last delay that still
    // grows.
    void detailFieldRules() {
        QCOMPARE(prettyPanelTitle(QStringLiteral("contact_info")), QStringLiteral("Contact Info"));
        // Each underscore becomes one space, and neighbours are not merged, hence the two spaces
        // between A and B.
        QCOMPARE(prettyPanelTitle(QStringLiteral("a__b")), QStringLiteral("A  B"));
        // The outer brackets are needed because the commas inside the braces would otherwise be
        // read by the preprocessor as separate macro arguments. The four members are set by
        // position, and the third and fourth, the key and the type, decide these questions.
        QVERIFY((DetailField{"", "", QStringLiteral("assistant_phone"), {}}.isPhone()));
        QVERIFY((DetailField{"", "", QStringLiteral("fax"), {}}.isPhone()));
        // "fax" counts only as the whole key, while "assistant_phone" above counts although the
        // word is just a part of it. Matching fax as a part too would turn this assertion round.
        QVERIFY(!(DetailField{"", "", QStringLiteral("fax_number"), {}}.isPhone()));
        QVERIFY((DetailField{"", "", QStringLiteral("x"), QStringLiteral("URL")}.isLink()));
        // The limit lies between 80 and 81 characters: a value of 80 still goes on one line, one
        // of 81 is shown as multi-line text.
        QVERIFY((DetailField{"", QString(81, QLatin1Char('a')), {}, {}}.isMultiline()));
        QVERIFY(!(DetailField{"", QString(80, QLatin1Char('a')), {}, {}}.isMultiline()));
        // Surrounding spaces go first, then https is put in front only if the text has no scheme.
        // The next line shows that an http address is left as it is and not raised to https.
        QCOMPARE(normalizeUrl(QStringLiteral(" example.test ")), QStringLiteral("https://example.test"));
        QCOMPARE(normalizeUrl(QStringLiteral("http://example.test")), QStringLiteral("http://example.test"));
        QCOMPARE(ticket_details::formatDate(QStringLiteral("2024-03-05T01:00:00+03:00")), QStringLiteral("2024-03-05"));
        QCOMPARE(ticket_details::formatDate(QStringLiteral("next week")), QStringLiteral("next week"));
        QCOMPARE(ticket_details::formatDate(std::nullopt), QStringLiteral("N/A"));
        QCOMPARE(panelEntranceDelayMs(0), 0);
        // The values fit a step of 60 ms for each panel: 6 x 60 = 360. The ninth would come to 540
        // without a limit, so the equal result for 9 shows the cap that keeps long pages from
        // coming in ever more slowly.
        QCOMPARE(panelEntranceDelayMs(6), 360);
        QCOMPARE(panelEntranceDelayMs(9), 360);
    }

    void listStates_data() {
        // A status of 0 means that no fault is queued and the server's own rows are used. The
        // search column, when filled, is typed once the first page is in, so "none found" is told
        // apart from "none yet" by the way the empty view was reached.
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text"); // the empty title, the error message or the first card's title
        // Each place a title could come from is blank in its own way: spaces, a single space,
        // null, and an index field holding a space. Only when they are all treated as missing does
        // the card fall back to "Unnamed contact" or "Unnamed lead".
        const Json blank =
            Json::array({Json{{"id", 900},
                              {"full_name", "  "},
                              {"first_name", " "},
                              {"last_name", nullptr},
                              {"index_fields", Json::array({Json{{"key", "full_name"}, {"value", " "}}})}}});
        // Contacts and leads share the CompactCrmList and its texts, so one loop makes the same
        // four rows for both with only the nouns changed. Tickets have a page of their own and are
        // covered further down.
        for (const auto &[route, noun, plural] :
             {std::tuple{"/displayContacts", "contact", "contacts"}, std::tuple{"/displayLeads", "lead", "leads"}}) {
            const QString r = QString::fromLatin1(route);
            QTest::addRow("%s error", plural) << r << 400 << QByteArray(R"({"message":"busy"})") << QString() << "error"
                                              << "Unexpected error: Exception: Unexpected error occurred";
            QTest::addRow("%s none", plural) << r << 200 << pageOf(Json::array()) << QString() << "empty"
                                             << QStringLiteral("No %1 yet").arg(QLatin1String(plural));
            QTest::addRow("%s none found", plural)
                << r << 0 << QByteArray() << "zzzz-nobody"
                << "empty" << QStringLiteral("No matching %1").arg(QLatin1String(plural));
            QTest::addRow("%s unnamed", plural) << r << 200 << pageOf(blank) << QString() << "cards"
                                                << QStringLiteral("Unnamed %1").arg(QLatin1String(noun));
        }
    }
    void listStates() {
        QFETCH(QString, route);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, search);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        const QString path =
            route == QLatin1String("/displayContacts") ? QStringLiteral("/api/contacts") : QStringLiteral("/api/leads");
        // Queued before the window is built, because the page asks for its first page as it opens.
        // The fault serves one request and is then used up, which is what lets Try again succeed
        // later in the same case.
        if (status)
            crm_.fault(path, status, answer);
        CompactWindow screen(route);
        CompactCrmList *list = screen.list();
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(list->contentKind() != QLatin1String("spinner"), screen_test::networkWaitMs);
        // The search row opens with the server's normal rows and must turn empty by typing alone.
        // The wait is needed because a search does not start with the keystroke itself but after a
        // pause, and then has to be answered.
        if (!search.isEmpty()) {
            QTest::keyClicks(list->searchField(), search);
            QTRY_COMPARE_WITH_TIMEOUT(list->contentKind(), QStringLiteral("empty"), screen_test::networkWaitMs);
        }
        QCOMPARE(list->contentKind(), kind);
        QWidget *content = list->list()->widget();
        if (kind == QLatin1String("error")) {
            QCOMPARE(content->findChild<QLabel *>(QStringLiteral("errorMessage"))->text(), text);
            press(content->findChild<QAbstractButton *>(QStringLiteral("tryAgainButton")));
            QTRY_COMPARE_WITH_TIMEOUT(list->contentKind(), QStringLiteral("cards"), screen_test::networkWaitMs);
        } else if (kind == QLatin1String("empty")) {
            QCOMPARE(content->findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(), text);
        } else {
            QCOMPARE(list->cards().first()->accessibleName(), text);
            // The avatar takes its letter from the title shown, so the fallback "Unnamed ..."
            // gives U. A letter taken from the blank name fields would leave the circle empty.
            QCOMPARE(list->cards().first()->findChild<QLabel *>(QStringLiteral("cardAvatar"))->text(),
                     QStringLiteral("U"));
            // For the text "Unnamed contact", the part after the first space is "contact", which
            // makes the expected count "1 contact". The singular is the point here: with one row
            // the header must not say "1 contacts".
            QCOMPARE(list->header()->countText(), QStringLiteral("1 ") + text.section(QLatin1Char(' '), 1).toLower());
        }
    }

    // Paging of the compact contacts, leads and tickets lists: a page 1 that fits the screen brings the rest, so
    // does a screen made taller than page 1, and a next page that fails shows its failure with Retry under the
    // cards. A failing page 1 is an error with Retry, never an empty list, and no next page is asked for while a
    // search waits.
    void compactListPaging_data() {
        // Three routes times five situations give fifteen rows. The row name skips the first eight
        // characters of the route, the length of "/display", so it reads for example "Contacts,
        // fits".
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("which");
        for (const char *route : {"/displayContacts", "/displayLeads", "/displayTickets"})
            for (const char *which :
                 {"fits", "grown tall", "failing next page", "failing first page", "load more while search waits"})
                QTest::addRow("%s, %s", route + 8, which) << QString::fromLatin1(route) << QString::fromLatin1(which);
    }
    void compactListPaging() {
        QFETCH(QString, route);
        QFETCH(QString, which);
        const bool tickets = route == QLatin1String("/displayTickets");
        const bool leads = route == QLatin1String("/displayLeads");
        const QString path = tickets ? QStringLiteral("/api/tickets")
                                     : (leads ? QStringLiteral("/api/leads") : QStringLiteral("/api/contacts"));
        // Each total is above one page of 20 and below two, so a second page always exists and is
        // the last one. It brings 5 more tickets or leads, or 3 more contacts.
        const int total = tickets || leads ? 25 : 23;
        // The fixtures hold 5 leads: 20 more make a second page, for this case only.
        QList<int64_t> added;
        // Set up before the first lead is added, so that a failure halfway through the loop still
        // removes those already created. Left behind, they would change the number of leads that
        // other cases see. The guard refers to the list above it, which is declared earlier and so
        // outlives it.
        auto removeAdded = qScopeGuard([&added] {
            for (const int64_t id : added)
                (void)await(openCrmApi()->deleteLead(id));
        });
        for (int i = 0; leads && i < 20; ++i) {
            const HttpResponse created = await(openCrmApi()->addLead(
                Json{{"first_name", QStringLiteral("Paged %1").arg(i).toStdString()}, {"last_name", "Lead"}}));
            QCOMPARE(created.statusCode, 200);
            added << created.json()["data"]["id"].get<int64_t>();
        }
        if (which == QLatin1String("failing first page"))
            crm_.fault(path, 500, R"({"message":"Server busy"})");
        const quint64 asked = requestMark();
        CompactWindow screen(route, which == QLatin1String("fits") ? QSize(400, 8000) : QSize(400, 800));
        QScrollArea *scroll = nullptr;
        QLineEdit *search = nullptr;
        // The three pages have no common base to ask for rows, loading state and content, so each
        // branch below fills these functions for its own page. The rest of the test is then
        // written once. They hold plain page pointers and are valid only while the window lives.
        std::function<int()> rows;
        std::function<bool()> settled;
        std::function<bool()> loadingMore;
        std::function<QString()> kind; // "error" while page 1 has failed
        QString retry;                 // the error view's Retry
        if (tickets) {
            auto *page = screen.top<MobileTicketsPage>();
            QVERIFY(page);
            scroll = page->list();
            search = page->searchField();
            rows = [page] { return int(page->cubit()->state().filteredRows.size()); };
            settled = [page] { return !page->cubit()->state().isLoading && !page->cubit()->state().isLoadingMore; };
            loadingMore = [page] { return page->cubit()->state().isLoadingMore; };
            kind = [page] { return page->contentKind(); };
            retry = QStringLiteral("retryButton");
        } else {
            CompactCrmList *list = nullptr;
            if (leads) {
                auto *page = screen.top<MobileLeadsPage>();
                QVERIFY(page);
                list = page->list();
                rows = [page] { return int(page->cubit()->state().filteredRows.size()); };
                settled = [page] { return !page->cubit()->state().isLoading && !page->cubit()->state().isLoadingMore; };
                loadingMore = [page] { return page->cubit()->state().isLoadingMore; };
            } else {
                auto *page = screen.top<MobileContactsPage>();
                QVERIFY(page);
                list = page->list();
                rows = [page] { return int(page->cubit()->state().filteredRows.size()); };
                settled = [page] { return !page->cubit()->state().isLoading && !page->cubit()->state().isLoadingMore; };
                loadingMore = [page] { return page->cubit()->state().isLoadingMore; };
            }
            scroll = list->list();
            search = list->searchField();
            kind = [list] { return list->contentKind(); };
            retry = QStringLiteral("tryAgainButton");
        }
        // Declared after the window, so it runs before the window is destroyed, whichever way the
        // test ends. It lets a load that is still running finish first; the added leads are
        // deleted later still, since their guard was made earlier.
        auto endSettled = qScopeGuard([&] { (void)QTest::qWaitFor(settled, screen_test::networkWaitMs); });
        if (which == QLatin1String("fits")) {
            QTRY_COMPARE_WITH_TIMEOUT(rows(), total, screen_test::networkWaitMs);
            // The count matters as much as the rows: a view with room left over asks for more by
            // itself, and must not ask twice for page 2 while the first request is on its way or
            // once it has been answered.
            QCOMPARE(loadsSince(asked, path, QStringLiteral("2")), 1);
            return;
        }
        if (which == QLatin1String("failing first page")) {
            QTRY_COMPARE_WITH_TIMEOUT(kind(), QStringLiteral("error"), screen_test::networkWaitMs);
            QCOMPARE(rows(), 0);
            // The fault was used up by the first load, so this Retry meets the server's own rows.
            // The wait asks for rows and a settled state together, because a settled state alone
            // is also what the failed page had before the press.
            press(scroll->widget()->findChild<QAbstractButton *>(retry));
            QTRY_VERIFY_WITH_TIMEOUT(rows() > 0 && settled(), screen_test::networkWaitMs);
            QVERIFY(kind() != QLatin1String("error"));
            return;
        }
        // The scroll range is waited for as well, because the layout is updated after the state
        // that holds the rows. Without a range, setting the bar to its maximum further down would
        // move nothing and ask for nothing.
        QTRY_VERIFY_WITH_TIMEOUT(rows() > 0 && settled() && scroll->verticalScrollBar()->maximum() > 0,
                                 screen_test::networkWaitMs);
        QCOMPARE(rows(), 20);
        if (which == QLatin1String("grown tall")) {
            const quint64 grown = requestMark();
            // Nobody scrolls here. The taller window alone takes the overflow away, and with it
            // the chance to reach the end by scrolling, so the list has to notice the new height
            // and load the rest itself.
            screen.window.resize(400, 8000);
            QTRY_COMPARE_WITH_TIMEOUT(rows(), total, screen_test::networkWaitMs);
            QCOMPARE(loadsSince(grown, path, QStringLiteral("2")), 1);
            return;
        }
        if (which == QLatin1String("load more while search waits")) {
            // The agent types, and scrolls to the end before the search has started.
            const quint64 typed = requestMark();
            QTest::keyClicks(search, QStringLiteral("zq"));
            // The search is still in its waiting time and the old rows are still listed, so
            // reaching the end would normally ask for their page 2. The check on the next line
            // needs no wait, since such a load would show in the state at once.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QVERIFY(!loadingMore());
            QTRY_VERIFY_WITH_TIMEOUT(loadsSince(typed, path) > 0 && settled(), screen_test::networkWaitMs);
            // The search's first page comes first: a next page asked for while the search waited would have
            // joined the new search's rows to the last one's.
            const QString first = crm_.targetsSince(typed, path).constFirst();
            QCOMPARE(CrmTestServer::queryValue(first, "page"), QStringLiteral("1"));
            QCOMPARE(CrmTestServer::queryValue(first, "search"), QStringLiteral("zq"));
            return;
        }
        const quint64 before = requestMark();
        crm_.fault(path, 500, "<html>down</html>", true);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QWidget *failed = nullptr;
        // The widget is assigned inside the waiting macro, so the pointer that ended the wait is
        // the one used below. The additional brackets mark the assignment as meant and keep it one
        // macro argument.
        QTRY_VERIFY_WITH_TIMEOUT((failed = scroll->widget()->findChild<QWidget *>(QStringLiteral("loadMoreFailed"))),
                                 screen_test::networkWaitMs);
        QCOMPARE(failed->findChild<QLabel *>(QStringLiteral("loadMoreFailedMessage"))->text(),
                 QStringLiteral("Unexpected error: Exception: Unexpected error occurred"));
        QCOMPARE(rows(), 20); // the cards stay
        // The failure takes the place of the loading footer; with both in the list the agent would
        // see a spinner beside the message although nothing is loading.
        QVERIFY(!scroll->widget()->findChild<QWidget *>(QStringLiteral("crmLoadMoreFooter")));
        QCOMPARE(loadsSince(before, path, QStringLiteral("2")), 1);
        // Setting a scroll bar to the value it already has sends no signal, so it is moved back by
        // one and to the end again. That is a new arrival at the end, and after a failure it must
        // not ask for the page by itself; only the Retry button may.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() - 1);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // A next page asked for would be under way at once, and would reach the server before a later request.
        QVERIFY(!loadingMore());
        await(screen.permissions->fetchUserPermissions());
        QCOMPARE(loadsSince(before, path, QStringLiteral("2")), 1);
        press(failed->findChild<QAbstractButton *>(QStringLiteral("loadMoreRetry")));
        QTRY_COMPARE_WITH_TIMEOUT(rows(), total, screen_test::networkWaitMs);
        // Two requests for page 2 since the mark: the one that failed and the one Retry made. Page
        // 1 is not counted here, and the total checked above shows that the rest was added to the
        // 20 rows already there.
        QCOMPARE(loadsSince(before, path, QStringLiteral("2")), 2);
        QTRY_VERIFY(!scroll->widget()->findChild<QWidget *>(QStringLiteral("loadMoreFailed")));
    }

    // One visit to contact 101, in steps that build on each other: first load, quick e-mail,
    // copying by long press, the cards' entrance, pull to refresh, a failed reload, and a failed
    // first load after going back. A step moved elsewhere would meet other bars or another loading
    // state.
    void contactDetailsActions() {
        CompactWindow screen(QStringLiteral("/displayContacts"));
        CompactCrmList *list = screen.list();
        QTRY_COMPARE_WITH_TIMEOUT(list->contentKind(), QStringLiteral("cards"), screen_test::networkWaitMs);
        // Slow first answer: the skeleton shows until it comes.
        crm_.fault(QStringLiteral("/api/contacts/get/101"), 200, {}, false, 800, true);
        // The title is pressed while the answer is held up for 800 ms. The fault carries status
        // 200 and no body, and the page goes on to show the real contact, so the fault only delays
        // the server's own answer.
        press(list->card(QStringLiteral("contact_101"))->findChild<QLabel *>(QStringLiteral("cardTitle")));
        auto *details = screen.top<ContactDetailsPage>();
        QVERIFY(details);
        QTRY_COMPARE(details->scaffold()->bodyKind(), QStringLiteral("skeleton"));
        QTRY_COMPARE_WITH_TIMEOUT(details->scaffold()->bodyKind(), QStringLiteral("panels"),
                                  screen_test::networkWaitMs);
        QCOMPARE(details->findChild<QLabel *>(QStringLiteral("detailTitle"))->text(), QStringLiteral("Layla Saeed"));
        QCOMPARE(details->scaffold()->heroHeight(), 320);

        press(details->findChild<QAbstractButton *>(QStringLiteral("quickEmail")));
        // value(0) gives an empty address when nothing was opened, so a missing call shows up as a
        // failed comparison and not as an access past the end of the list.
        QCOMPARE(opened_.value(0).toString(), QStringLiteral("mailto:layla.saeed@example.test"));

        // A long press copies the value.
        QWidget *row = nullptr;
        for (QWidget *candidate : details->findChildren<QWidget *>(QStringLiteral("detailRow")))
            if (candidate->property("fieldKey").toString() == QLatin1String("email"))
                row = candidate;
        QVERIFY(row);
        // Press, a full second of waiting and release are separate steps so that the long press is
        // recognised while the button is still down. A single click call would release at once and
        // run the row's normal action.
        QTest::mousePress(row, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::qWait(1000);
        QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("layla.saeed@example.test"));
        QTRY_VERIFY(screen.barTexts().contains(QStringLiteral("Copied")));
        QCOMPARE(opened_.size(), 1); // the long press ran no action
        QTRY_VERIFY_WITH_TIMEOUT(!screen.barTexts().contains(QStringLiteral("Copied")), 2500); // gone after 1 s

        // The cards come in and end fully shown.
        const QList<QWidget *> cards = details->findChildren<QWidget *>(QStringLiteral("detailPanelCard"));
        QVERIFY(!cards.isEmpty());
        // The first card starts without delay, which agrees with panelEntranceDelayMs(0) being 0;
        // the later ones follow one after the other.
        QCOMPARE(cards.first()->property("entranceDelay").toInt(), 0);
        // A card carries a graphics effect only while it comes in. Its removal is the sign that
        // the entrance is over, and the positions compared below are final only from then on.
        for (QWidget *card : cards)
            QTRY_VERIFY(!card->graphicsEffect());
        QCOMPARE(cards.first()->y(), 0); // each in its place once in
        // In Qt a rectangle's bottom() is its top plus its height minus 1, hence the + 1 before
        // the gap of 14. A first card at y 0 and 100 high has a bottom of 99, so the second has to
        // start at 114.
        for (qsizetype i = 1; i < cards.size(); ++i)
            QCOMPARE(cards.at(i)->y(), cards.at(i - 1)->geometry().bottom() + 1 + 14);

        // A pull keeps its spinner until the reload has answered.
        crm_.fault(QStringLiteral("/api/contacts/get/101"), 200, {}, false, 600, true);
        auto *pull = details->scaffold()->findChild<PullList *>();
        pull->pullToRefresh();
        // Checked without waiting: the pull has to start the load within the call itself, and the
        // 600 ms delay of the answer leaves the spinner time to be seen.
        QVERIFY(details->cubit()->state().isLoadingContact);
        QVERIFY(pull->isRefreshing());
        QTRY_VERIFY_WITH_TIMEOUT(!details->cubit()->state().isLoadingContact, screen_test::networkWaitMs);
        QVERIFY(!pull->isRefreshing());

        // A failed reload keeps the shown record; a failed first load shows the error.
        crm_.fault(QStringLiteral("/api/contacts/get/101"), 500, R"({"message":"down"})");
        press(details->findChild<QAbstractButton *>(QStringLiteral("detailRefresh")));
        // Both conditions are needed. "Not loading" alone also describes the page before the
        // reload began; the error text tells that the failing answer has been worked in.
        QTRY_VERIFY_WITH_TIMEOUT(!details->cubit()->state().isLoadingContact &&
                                     !details->cubit()->state().contactError.isEmpty(),
                                 screen_test::networkWaitMs);
        QCOMPARE(details->scaffold()->bodyKind(), QStringLiteral("panels"));
        // Back to the list, which destroys nothing the test still uses: the list pointer belongs
        // to the page below. The next visit has no record to fall back on, so the same failure
        // that kept the panels before must now give the error view.
        screen.navigator->pop();
        crm_.fault(QStringLiteral("/api/contacts/get/101"), 500, R"({"message":"down"})");
        press(list->card(QStringLiteral("contact_101"))->findChild<QLabel *>(QStringLiteral("cardTitle")));
        details = screen.top<ContactDetailsPage>();
        QTRY_COMPARE_WITH_TIMEOUT(details->scaffold()->bodyKind(), QStringLiteral("error"), screen_test::networkWaitMs);
    }

    // With numbers hidden the list still calls by the record, and neither list nor details show a number;
    // the contact details then offer no Call at all, the lead details call by the record.
    void hiddenNumbersCallByRecord_data() {
        // The search hint changes as well when numbers are hidden: it offers name and e-mail and
        // no longer mentions a phone. The last column says whether the details page still has a
        // Call button.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("detailsCall");
        QTest::newRow("contacts") << "/displayContacts"
                                  << "Search contacts by name or email" << false;
        QTest::newRow("leads") << "/displayLeads"
                               << "Search leads by name or email" << true;
    }
    void hiddenNumbersCallByRecord() {
        QFETCH(QString, route);
        QFETCH(QString, hint);
        QFETCH(bool, detailsCall);
        // Set before the window opens, so the list is built with numbers hidden from the start.
        // init switches the preference on again for the next row.
        await(SharedPref::preferences().setBool(QStringLiteral("showCid"), false));
        CompactWindow screen(route);
        CompactCrmList *list = screen.list();
        QTRY_COMPARE_WITH_TIMEOUT(list->contentKind(), QStringLiteral("cards"), screen_test::networkWaitMs);
        ListCard *card = list->cards().first();
        QVERIFY(card->actionButton());
        // The fixtures' numbers are written with a leading plus, so the absence of that sign on
        // each card line stands for the absence of a number. The line is passed along to appear in
        // the failure message.
        for (const QString &line : card->lineTexts())
            QVERIFY2(!line.contains(QLatin1Char('+')), qPrintable(line));
        QCOMPARE(list->searchField()->placeholderText(), hint);
        press(card->findChild<QLabel *>(QStringLiteral("cardTitle")));
        auto *details = screen.navigator->topPage();
        QTRY_COMPARE_WITH_TIMEOUT(details->findChild<CrmDetailScaffold *>()->bodyKind(), QStringLiteral("panels"),
                                  screen_test::networkWaitMs);
        for (QWidget *row : details->findChildren<QWidget *>(QStringLiteral("detailRow")))
            QVERIFY(!row->property("fieldKey").toString().contains(QLatin1String("phone")));
        auto *call = details->findChild<QAbstractButton *>(QStringLiteral("quickCall"));
        QCOMPARE(call != nullptr, detailsCall);
        // Where the button exists, its text must be the bare word. A button that carried the
        // number as its text would give away what the rows leave out.
        if (call)
            QCOMPARE(call->text(), QStringLiteral("Call"));
    }

    // A phone-like first column titles no card while numbers are hidden: the names do.
    void hiddenNumbersTitleNoCard_data() {
        // The two hidden rows check the replacement, and the shown row is the counterpart: it
        // proves that this record's first column really would title the card, so that the others
        // do not pass by accident.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("listPath");
        QTest::addColumn<bool>("showCid");
        QTest::addColumn<QString>("title");
        QTest::newRow("contacts, hidden") << "/displayContacts"
                                          << "/api/contacts" << false << "Nour Haddad";
        QTest::newRow("leads, hidden") << "/displayLeads"
                                       << "/api/leads" << false << "Nour Haddad";
        QTest::newRow("contacts, shown") << "/displayContacts"
                                         << "/api/contacts" << true << "+971500000321";
    }
    void hiddenNumbersTitleNoCard() {
        QFETCH(QString, route);
        QFETCH(QString, listPath);
        QFETCH(bool, showCid);
        QFETCH(QString, title);
        await(SharedPref::preferences().setBool(QStringLiteral("showCid"), showCid));
        // The number appears twice, as the record's phone and as its first index column under the
        // key mobile_no. Both have to be passed over when numbers are hidden, which leaves the
        // full name as the title.
        const Json row = Json::parse(R"({"id":901,"full_name":"Nour Haddad","phone":"+971500000321",
            "index_fields":[{"key":"mobile_no","label":"Mobile","value":"+971500000321"},
                            {"key":"email","label":"Email","value":"nour@example.test"}]})");
        crm_.fault(listPath, 200, pageOf(Json::array({row})));
        CompactWindow screen(route);
        CompactCrmList *list = screen.list();
        QTRY_COMPARE_WITH_TIMEOUT(list->contentKind(), QStringLiteral("cards"), screen_test::networkWaitMs);
        QCOMPARE(list->cards().first()->findChild<QLabel *>(QStringLiteral("cardTitle"))->text(), title);
    }

    // An address the device cannot open is reported, not silently dropped: with no opener, and when the
    // desktop's opener takes none (no mail program, browser or map for it). The desktop's URL opener is the one
    // stand-in: this machine cannot be made to lack a handler for the real one.
    void anAddressTheDeviceCannotOpenIsUnavailable_data() {
        // The first column separates two ways to fail: no opener at all, and an opener that is
        // asked and answers false. The agent must get the same notice for both, and from the quick
        // button as well as from the button inside a row.
        QTest::addColumn<bool>("opener");    // else none is installed
        QTest::addColumn<QString>("action"); // "quickEmail", or the row action of the field keyed so
        QTest::newRow("no opener, quick action") << false << "quickEmail";
        QTest::newRow("the opener takes no e-mail, quick action") << true << "quickEmail";
        QTest::newRow("the opener takes no e-mail, row action") << true << "email";
    }
    void anAddressTheDeviceCannotOpenIsUnavailable() {
        QFETCH(bool, opener);
        QFETCH(QString, action);
        // The opener below writes into this local list through a reference. The guard that puts
        // the class's opener back is declared after it and so runs first, which means that no
        // installed opener is left pointing at a list that is gone.
        QList<QUrl> refused;
        if (opener)
            DesktopSeams::setUrlOpener([&refused](const QUrl &url) {
                refused << url;
                return false;
            });
        else
            DesktopSeams::setUrlOpener({});
        auto restore = qScopeGuard([this] {
            DesktopSeams::setUrlOpener([this](const QUrl &url) {
                opened_ << url;
                return true;
            });
        });
        CompactWindow screen(QStringLiteral("/displayContacts"));
        CompactCrmList *list = screen.list();
        QTRY_COMPARE_WITH_TIMEOUT(list->contentKind(), QStringLiteral("cards"), screen_test::networkWaitMs);
        press(list->card(QStringLiteral("contact_101"))->findChild<QLabel *>(QStringLiteral("cardTitle")));
        auto *details = screen.top<ContactDetailsPage>();
        QVERIFY(details);
        QTRY_COMPARE_WITH_TIMEOUT(details->scaffold()->bodyKind(), QStringLiteral("panels"),
                                  screen_test::networkWaitMs);
        QWidget *target = nullptr;
        if (action == QLatin1String("quickEmail")) {
            target = details->findChild<QAbstractButton *>(QStringLiteral("quickEmail"));
        } else {
            // A row is known by its fieldKey property, and its action button is searched for
            // inside that row, because the same object name is used in the other rows too.
            for (QWidget *row : details->findChildren<QWidget *>(QStringLiteral("detailRow")))
                if (row->property("fieldKey").toString() == action)
                    target = row->findChild<QAbstractButton *>(QStringLiteral("rowAction"));
        }
        QVERIFY(target);
        press(target);
        QTRY_VERIFY(screen.barTexts().contains(QStringLiteral("Action unavailable on this device")));
        // One failure, one message. "Could not open" belongs to addresses that cannot be formed,
        // and this address is well formed; only the device has nothing to open it with.
        QVERIFY2(!screen.barTexts().join(u'|').contains(QStringLiteral("Could not open")),
                 qPrintable(screen.barTexts().join(u'|')));
        if (opener)
            QCOMPARE(refused, QList<QUrl>{QUrl(QStringLiteral("mailto:layla.saeed@example.test"))});
        // The class's usual opener was replaced for this case, so anything in this list would mean
        // that the address took another way out.
        QVERIFY(opened_.isEmpty());
    }

    // An address that cannot be formed is reported by its kind, and never by nothing.
    void anAddressThatCannotBeFormedSaysWhich_data() {
        // The notice names the scheme, so an agent can tell a bad web address from a bad mail
        // address. An address without a scheme gets the general wording.
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<QString>("notice");
        QTest::newRow("a web address with a space")
            << QUrl(QStringLiteral("https://exa mple.test")) << "Could not open https";
        QUrl mail; // as the e-mail actions form it, from a value that reads as a path
        mail.setScheme(QStringLiteral("mailto"));
        // Without a host, a path that starts with two slashes would be read as the start of one,
        // and QUrl treats such an address as invalid. The scheme can still be read, so the notice
        // can say mailto.
        mail.setPath(QStringLiteral("//x@y"));
        QTest::newRow("an e-mail address that reads as a path") << mail << "Could not open mailto";
        QTest::newRow("no address at all") << QUrl() << "Could not open the address";
    }
    void anAddressThatCannotBeFormedSaysWhich() {
        QFETCH(QUrl, address);
        QFETCH(QString, notice);
        CompactWindow screen(QStringLiteral("/displayContacts"));
        CompactCrmList *list = screen.list();
        QTRY_COMPARE_WITH_TIMEOUT(list->contentKind(), QStringLiteral("cards"), screen_test::networkWaitMs);
        press(list->card(QStringLiteral("contact_101"))->findChild<QLabel *>(QStringLiteral("cardTitle")));
        auto *details = screen.top<ContactDetailsPage>();
        QVERIFY(details);
        // Guards the case's own premise: were QUrl to accept one of these addresses, the launch
        // would follow another path and the check of the notice would say nothing about malformed
        // addresses.
        QVERIFY(!address.isValid());
        CrmDetailScaffold::launch(details, address);
        QTRY_VERIFY2(screen.barTexts().contains(notice), qPrintable(screen.barTexts().join(u'|')));
        QVERIFY(opened_.isEmpty());
    }

    // A server status named with "&" reads as named: the "&" marks no keyboard shortcut.
    void statusNamesKeepTheirAmpersand() {
        crm_.fault(QStringLiteral("/api/contacts/all-statuses"), 200,
                   R"({"status":true,"data":{"user":{"1":"R&D","2":"Won"}}})");
        CompactWindow screen(QStringLiteral("/displayContacts"));
        CompactCrmList *list = screen.list();
        // Waited for through chipTexts, which gives the name as the server wrote it. What the
        // button itself holds is checked next and may differ from it, since Qt gives the ampersand
        // a meaning there.
        QTRY_VERIFY_WITH_TIMEOUT(list->filters()->chipTexts().contains(QStringLiteral("R&D")),
                                 screen_test::networkWaitMs);
        // Qt reads a single ampersand in a button's text as a shortcut mark, so "R&D" would show
        // as RD and answer to Alt+D. Written as "R&&D" it shows correctly and mnemonic() finds
        // nothing, and that is what is required of the chips here.
        for (const QPushButton *chip : list->filters()->findChildren<QPushButton *>(QStringLiteral("statusChip")))
            QVERIFY2(QKeySequence::mnemonic(chip->text()).isEmpty(), qPrintable(chip->text()));
    }

    void swipeDeleteAndPanelSaveReload_data() {
        // Contacts and leads go through the same steps and differ only in their path, their
        // message after deleting and the object name of the save button in their edit panel.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("saveButton");
        QTest::newRow("contacts") << "/displayContacts"
                                  << "/api/contacts"
                                  << "Contact deleted successfully"
                                  << "updateButton";
        QTest::newRow("leads") << "/displayLeads"
                               << "/api/leads"
                               << "Lead deleted successfully"
                               << "saveButton";
    }
    void swipeDeleteAndPanelSaveReload() {
        QFETCH(QString, route);
        QFETCH(QString, path);
        QFETCH(QString, deleted);
        QFETCH(QString, saveButton);
        CompactWindow screen(route);
        CompactCrmList *list = screen.list();
        QTRY_COMPARE_WITH_TIMEOUT(list->contentKind(), QStringLiteral("cards"), screen_test::networkWaitMs);
        const qsizetype before = list->cards().size();
        const QString firstTitle = list->cards().first()->accessibleName();

        // A swipe the confirmation cancels leaves the card; one it confirms deletes it and reloads page 1.
        swipeCard(list->cards().first());
        ConfirmDeleteDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = screen.window.findChild<ConfirmDeleteDialog *>()));
        press(dialog->cancelButton());
        // The cancelled dialog must be gone before the next swipe; otherwise the search for a
        // dialog would find the old one again and press a button that no longer leads anywhere.
        QTRY_VERIFY(!screen.window.findChild<ConfirmDeleteDialog *>());
        // The card glides back over a moment, hence the wait. The second swipe needs it to start
        // from its resting place, since the drag points are worked out from the card's own width.
        QTRY_COMPARE(list->cards().first()->swipeOffset(), 0.0);
        QCOMPARE(list->cards().first()->accessibleName(), firstTitle);
        // Marked after the cancelled attempt, so the one reload counted below can only come from
        // the confirmed deletion.
        const quint64 loads = requestMark();
        swipeCard(list->cards().first());
        QTRY_VERIFY((dialog = screen.window.findChild<ConfirmDeleteDialog *>()));
        press(dialog->deleteButton());
        QTRY_VERIFY_WITH_TIMEOUT(screen.barTexts().contains(deleted), screen_test::networkWaitMs);
        QCOMPARE(loadsSince(loads, path, QStringLiteral("1")), 1);
        QTRY_VERIFY(list->cards().first()->accessibleName() != firstTitle);
        // A list longer than one page is filled up from the next one: 20 cards stay 20 after a
        // deletion. A list that fits on one page gets shorter, for example 5 become 4. Both are
        // right, so only the lower limit is checked.
        QVERIFY(list->cards().size() >= before - 1);

        // Saving the side-panel edit page closes the panel and reloads page 1.
        press(list->cards().first()->editButton());
        WindowsSidePanelDialog *panel = nullptr;
        QTRY_VERIFY((panel = screen.window.findChild<WindowsSidePanelDialog *>()));
        const quint64 beforeSave = requestMark();
        QAbstractButton *save = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((save = panel->findChild<QAbstractButton *>(saveButton)), screen_test::networkWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(save->isEnabled() && lastBody(path + QStringLiteral("/update")).is_null(),
                                 screen_test::networkWaitMs);
        QTest::qWait(300); // the form's loads settle
        // A press may come to nothing while the form is not ready, so it is repeated for up to 50
        // x 200 ms. The panel is looked up before each press because the save button belongs to it
        // and disappears with it.
        for (int i = 0; i < 50 && screen.window.findChild<WindowsSidePanelDialog *>(); ++i) {
            press(save);
            QTest::qWait(200);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!screen.window.findChild<WindowsSidePanelDialog *>(), screen_test::networkWaitMs);
        // However many presses the loop needed, closing the panel may reload page 1 only once.
        // Waiting for the count covers a reload that is still on its way when the panel has gone.
        QTRY_COMPARE_WITH_TIMEOUT(loadsSince(beforeSave, path, QStringLiteral("1")), 1, screen_test::networkWaitMs);
    }

    // Opens the route's add or edit form in its side panel on a wide window, with the form on screen and settled.
    WindowsSidePanelDialog *openPanelForm(CompactWindow &screen, const QString &open) {
        // Returns null as soon as a step fails, so that the caller's QVERIFY stops the right test.
        // The word "add" opens a new record, and other words open the first card for editing,
        // which works on pages with a CompactCrmList.
        QWidget *page = screen.navigator->topPage();
        if (!page)
            return nullptr;
        if (open == QLatin1String("add")) {
            auto *add = page->findChild<QAbstractButton *>(QStringLiteral("heroAddButton"));
            if (!add)
                add = page->findChild<QAbstractButton *>(QStringLiteral("ticketsAddButton"));
            if (!add || !QTest::qWaitFor([add] { return add->isVisible(); }, screen_test::networkWaitMs))
                return nullptr;
            press(add);
        } else {
            CompactCrmList *list = screen.list();
            if (!list || !QTest::qWaitFor([list] { return list->contentKind() == QLatin1String("cards"); },
                                          screen_test::networkWaitMs))
                return nullptr;
            press(list->cards().first()->editButton());
        }
        WindowsSidePanelDialog *panel = nullptr;
        // The search, the end of the sliding movement and the visible line are checked together on
        // each pass. Until the transition stands at 1.0 the panel is still moving, and a click
        // aimed at the backdrop or at a button could land somewhere else.
        if (!QTest::qWaitFor(
                [&] {
                    panel = screen.window.findChild<WindowsSidePanelDialog *>();
                    return panel && panel->transition()->value() == 1.0 && panelChangedLine(panel);
                },
                screen_test::networkWaitMs))
            return nullptr;
        // The ticket form also loads a description of its fields. Waiting for that to end keeps a
        // late answer from arriving in the middle of the test's typing.
        if (auto *ticket = panel->findChild<TicketFormPage *>();
            ticket && !QTest::qWaitFor([ticket] { return !ticket->cubit()->state().isLoadingTicketFields; },
                                       screen_test::networkWaitMs))
            return nullptr;
        return panel;
    }

    // A backdrop click (left of the panel) or Escape.
    static void dismissPanel(WindowsSidePanelDialog *panel, const QString &via) {
        // The dialog covers the window and the panel is only a part of it, so a point 20 pixels
        // from the left edge at half height lies on the backdrop.
        if (via == QLatin1String("backdrop")) {
            QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(20, panel->height() / 2));
            return;
        }
        // The key goes to the widget with the focus if that lies in the panel, as a real key press
        // would, so that the Escape has to make its way up from the field. Without a focus in
        // there it is given to the panel directly.
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && panel->isAncestorOf(focus) ? focus : panel, Qt::Key_Escape);
    }

    // A form in a side panel that the agent changed asks "Discard …" before a backdrop click or Escape closes it:
    // Cancel keeps the panel and what was typed, Discard closes it. An unchanged form closes at once.
    void aChangedPanelFormAsksBeforeItCloses_data() {
        // The rows mix routes, adding and editing, and the two ways to close, without listing all
        // combinations. Title and text are the two labels of the question, compared together.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("via");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString leads = QStringLiteral("/displayLeads");
        const QString tickets = QStringLiteral("/displayTickets");
        const QString contacts = QStringLiteral("/displayContacts");
        const QString lead = QStringLiteral("Discard Lead");
        const QString leadText = QStringLiteral("Discard the lead you are writing?");
        const QString ticket = QStringLiteral("Discard Ticket");
        const QString ticketText = QStringLiteral("Discard the ticket you are writing?");
        const QString contact = QStringLiteral("Discard Contact");
        const QString contactText = QStringLiteral("Discard the contact you are writing?");
        QTest::newRow("lead add, backdrop") << leads << "add"
                                            << "backdrop" << lead << leadText;
        QTest::newRow("lead add, escape") << leads << "add"
                                          << "escape" << lead << leadText;
        QTest::newRow("lead edit, backdrop") << leads << "edit"
                                             << "backdrop" << lead << leadText;
        QTest::newRow("ticket add, backdrop") << tickets << "add"
                                              << "backdrop" << ticket << ticketText;
        QTest::newRow("ticket add, escape") << tickets << "add"
                                            << "escape" << ticket << ticketText;
        QTest::newRow("contact add, escape") << contacts << "add"
                                             << "escape" << contact << contactText;
        QTest::newRow("contact edit, backdrop") << contacts << "edit"
                                                << "backdrop" << contact << contactText;
    }
    void aChangedPanelFormAsksBeforeItCloses() {
        QFETCH(QString, route);
        QFETCH(QString, open);
        QFETCH(QString, via);
        QFETCH(QString, title);
        QFETCH(QString, text);
        CompactWindow screen(route, {1400, 900});
        if (QTest::currentTestFailed())
            return;
        // Unchanged: it closes at once, without a question.
        QPointer<WindowsSidePanelDialog> panel = openPanelForm(screen, open);
        QVERIFY(panel);
        dismissPanel(panel, via);
        // Looked at immediately after the attempt and not waited for: an unchanged form must not
        // ask even for a moment. The QPointer turning null in the next line is the proof that the
        // panel has been deleted.
        QVERIFY(panelQuestionTexts(&screen.window).isEmpty());
        QTRY_VERIFY(!panel);

        panel = openPanelForm(screen, open);
        QVERIFY(panel);
        QLineEdit *line = panelChangedLine(panel);
        // Focus given for another reason than the Tab key does not select the text, and end(false)
        // moves the caret without selecting either. The typed characters are therefore added to
        // the name and do not replace it.
        line->setFocus(Qt::OtherFocusReason);
        line->end(false);
        QTest::keyClicks(line, QStringLiteral(" Changed"));
        const QString typed = line->text();
        dismissPanel(panel, via);
        QTRY_COMPARE(panelQuestionTexts(&screen.window), (QStringList{title, text}));
        press(ConfirmDeleteDialog::openOver(&screen.window)->cancelButton());
        QTRY_VERIFY(panelQuestionTexts(&screen.window).isEmpty());
        // After Cancel the panel must not only exist but also not be on its way out; a closing
        // panel lives on until its movement has ended and would pass a check of the pointer alone.
        QVERIFY(panel && !panel->isClosing());
        QCOMPARE(panelChangedLine(panel)->text(), typed);

        dismissPanel(panel, via);
        // The second attempt has to ask again, so an earlier Cancel may not be remembered as an
        // answer. The dialog's delete button is the confirming one, here labelled for discarding.
        QTRY_COMPARE(panelQuestionTexts(&screen.window), (QStringList{title, text}));
        press(ConfirmDeleteDialog::openOver(&screen.window)->deleteButton());
        QTRY_VERIFY(!panel);
    }

    // A panel closed while its save still runs asks nothing, and how the save ended shows over the window once the
    // server answers.
    void aPanelClosedWhileItsSaveRunsReportsItsOutcome_data() {
        // Status 422 is a refusal whose message comes from the server, 200 a save that is stored.
        // The last column is only the end of the expected text; the record's name is put in front
        // of it once the list is loaded.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("via");
        QTest::addColumn<QString>("saveButton");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("bar");
        QTest::newRow("contact refused") << "/displayContacts"
                                         << "backdrop"
                                         << "updateButton" << 422 << "Name taken";
        QTest::newRow("contact stored") << "/displayContacts"
                                        << "backdrop"
                                        << "updateButton" << 200 << "Contact updated successfully!";
        QTest::newRow("lead stored") << "/displayLeads"
                                     << "escape"
                                     << "saveButton" << 200 << "Lead updated successfully!";
    }
    void aPanelClosedWhileItsSaveRunsReportsItsOutcome() {
        QFETCH(QString, route);
        QFETCH(QString, via);
        QFETCH(QString, saveButton);
        QFETCH(int, status);
        QFETCH(QString, bar);
        CompactWindow screen(route, {1400, 900});
        if (QTest::currentTestFailed())
            return;
        CompactCrmList *list = screen.list();
        QTRY_COMPARE_WITH_TIMEOUT(list->contentKind(), QStringLiteral("cards"), screen_test::networkWaitMs);
        // The first card's record, which its edit button opens.
        QString path;
        QString record; // the record the panel was about, named as its page names it
        if (auto *leads = screen.top<MobileLeadsPage>()) {
            const Lead &first = leads->cubit()->state().filteredRows.constFirst();
            // The fault is bound to this one record's address, so other requests of the page are
            // answered normally.
            path = QStringLiteral("/api/leads/update/%1").arg(*first.id());
            // The name is wrapped in invisible direction marks, as the bar does it, so that an
            // Arabic name cannot rearrange the rest of the line. It is read before the change
            // below, so the bar is expected to use the name the lead had when the panel opened.
            record = QStringLiteral("Lead ") + firstStrongIsolated(first.fullName().value_or(QString()));
        } else if (auto *contacts = screen.top<MobileContactsPage>()) {
            const int64_t id = *contacts->cubit()->state().filteredRows.constFirst().id();
            path = QStringLiteral("/api/contacts/update/%1").arg(id);
            record = QStringLiteral("Contact #%1").arg(id);
        }
        QVERIFY(!path.isEmpty());
        // For a contact with id 101 this gives "Contact #101: Name taken". The panel is gone by
        // the time the bar shows, so without the record in front the agent could not tell which
        // save is meant.
        bar = record + QStringLiteral(": ") + bar;
        QPointer<WindowsSidePanelDialog> panel = openPanelForm(screen, QStringLiteral("edit"));
        QVERIFY(panel);
        QLineEdit *line = panelChangedLine(panel);
        line->setFocus(Qt::OtherFocusReason);
        line->end(false);
        QTest::keyClicks(line, QStringLiteral(" Left running"));
        // The answer comes well after the panel has gone; a stored one is stored first.
        crm_.fault(path, status, status == 200 ? QByteArray() : QByteArray(R"({"message":"Name taken"})"), false, 1500,
                   status == 200);
        const quint64 mark = requestMark();
        auto *save = panel->findChild<CrmFilledButton *>(saveButton);
        QVERIFY(save);
        press(save);
        QTRY_VERIFY(save->isBusy());
        // The request has to be at the server before the panel closes. Closing earlier would test
        // a save that was never sent, not one that outlives its panel.
        QTRY_COMPARE(crm_.targetsSince(mark, path).size(), 1);

        dismissPanel(panel, via);
        // The form has been changed, and the case above shows that a changed form normally asks.
        // While its save runs there is nothing to discard, so here the panel has to close without
        // a question.
        QVERIFY(panelQuestionTexts(&screen.window).isEmpty());
        QTRY_VERIFY(!panel);
        QVERIFY(!screen.barTexts().contains(bar)); // not yet answered
        QTRY_VERIFY_WITH_TIMEOUT(screen.barTexts().contains(bar), screen_test::networkWaitMs);
        QVERIFY(panelQuestionTexts(&screen.window).isEmpty());
    }

    // A bar over the whole window never takes a click meant for the buttons of an open side panel: a bar shown before
    // the panel opened stays under it when another bar shows, one shown over the panel stands above its Cancel and
    // Create Ticket, and a click on a bar takes it away and does nothing else.
    void barsLeaveAPanelsButtonsFree_data() {
        // Two window sizes in two directions, four rows. The direction matters because it moves
        // the panel and its buttons, and the height because a lower window leaves less space
        // between the buttons and a bar.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const char *language : {"en", "ar"})
            for (const QSize size : {QSize(1280, 800), QSize(1366, 768)})
                QTest::addRow("%s %dx%d", language, size.width(), size.height())
                    << QString::fromLatin1(language) << size;
    }
    void barsLeaveAPanelsButtonsFree() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        // Only the direction changes, not the texts, so the English messages searched for below
        // are valid in both rows. The direction belongs to the whole application, and the guard
        // sets it back however the test ends.
        QGuiApplication::setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        const auto direction = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
        CompactWindow screen(QStringLiteral("/displayTickets"), size);
        if (QTest::currentTestFailed())
            return;
        FakeClock clock; // the bars stay until the test moves time
        // A failed check inside this lambda leaves only the lambda. The name goes into the line
        // that marks a form as changed and that a new ticket needs before it can be submitted.
        const auto typeName = [](WindowsSidePanelDialog *panel, const QString &name) {
            QLineEdit *line = panelChangedLine(panel);
            QVERIFY(line);
            line->setFocus(Qt::OtherFocusReason);
            line->end(false);
            QTest::keyClicks(line, name);
        };
        const auto submitOf = [](WindowsSidePanelDialog *panel) {
            return panel->findChild<QAbstractButton *>(QStringLiteral("submitButton"));
        };

        // A ticket whose create the agent left running as they closed its panel: its answer held back.
        QPointer<WindowsSidePanelDialog> panel = openPanelForm(screen, QStringLiteral("add"));
        QVERIFY(panel);
        typeName(panel, QStringLiteral("Left running"));
        // With applyFirst the server stores the ticket at once, and with held it keeps the answer
        // until releaseHeld is called. The test can thus decide the moment at which the late
        // outcome arrives, which a fixed delay could not guarantee.
        DevFault held;
        held.tenant = QStringLiteral("acme");
        held.path = QStringLiteral("/api/tickets/create");
        held.status = 200;
        held.applyFirst = true;
        held.held = true;
        crm_.server.addFault(held);
        press(submitOf(panel));
        // A held answer proves that the create has arrived and has used up the fault, so the
        // second ticket created below is answered normally.
        QTRY_COMPARE_WITH_TIMEOUT(crm_.server.heldAnswers(), std::size_t(1), screen_test::networkWaitMs);
        dismissPanel(panel, QStringLiteral("backdrop"));
        QTRY_VERIFY(!panel);

        // One created at once: its panel closes, and its bar shows over the window.
        panel = openPanelForm(screen, QStringLiteral("add"));
        QVERIFY(panel);
        typeName(panel, QStringLiteral("Saved at once"));
        press(submitOf(panel));
        QTRY_VERIFY_WITH_TIMEOUT(!panel, screen_test::networkWaitMs);
        const QString created = QStringLiteral("Ticket created successfully!");
        QTRY_VERIFY(screen.barTexts().contains(created));
        // The pointer is kept to ask later whether this very bar has stayed below the panel. Its
        // text alone would not do, since the late outcome ends with the same words.
        MessageBarArea *earlier = shownBar(&screen.window, created);
        QVERIFY(earlier);

        // The next panel opens over that bar, and the late outcome comes while it is open.
        panel = openPanelForm(screen, QStringLiteral("add"));
        QVERIFY(panel);
        QAbstractButton *cancel = panel->findChild<QAbstractButton *>(QStringLiteral("cancelButton"));
        QAbstractButton *create = submitOf(panel);
        QVERIFY(cancel && create);
        // The panel was opened after this bar and lies over it. The same question is put again
        // once another bar has shown, because raising the new bar could have lifted the old one
        // with it.
        QVERIFY(!onTop(earlier));
        QCOMPARE(crm_.server.releaseHeld(), 1);
        // The prefix names the ticket form the outcome belongs to and keeps this text apart from
        // that of the earlier bar, which is still among the bars being shown.
        QTRY_VERIFY_WITH_TIMEOUT(screen.barTexts().contains(QStringLiteral("New Ticket: ") + created),
                                 screen_test::networkWaitMs);
        // The casts give both pointers one type, as the list in a range loop requires. The check
        // is repeated for a while, since a bar may still be moving to its place above the buttons.
        for (QWidget *button : {static_cast<QWidget *>(cancel), static_cast<QWidget *>(create)})
            QTRY_VERIFY2(whyNotReached(button).isEmpty(), qPrintable(whyNotReached(button)));
        QVERIFY2(!onTop(earlier), "the earlier bar came over the open panel");

        // The panel's own refusal shows over it, above its buttons, which a click still reaches.
        typeName(panel, QStringLiteral("Taken"));
        crm_.fault(QStringLiteral("/api/tickets/create"), 422, R"({"message":"Subject taken"})");
        // Counts the clicks that really arrive at Create Ticket. Together with clickOnScreen it
        // shows that the bars leave the button reachable, which a click sent directly to the
        // button could not.
        QSignalSpy clicks(create, &QAbstractButton::clicked);
        clickOnScreen(create);
        QCOMPARE(clicks.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(screen.barTexts().contains(QStringLiteral("Subject taken")),
                                 screen_test::networkWaitMs);
        MessageBarArea *refusal = shownBar(&screen.window, QStringLiteral("Subject taken"));
        QVERIFY(refusal && onTop(refusal));
        for (QWidget *button : {static_cast<QWidget *>(cancel), static_cast<QWidget *>(create)})
            QTRY_VERIFY2(whyNotReached(button).isEmpty(), qPrintable(whyNotReached(button)));
        // The first refusal used its fault up, so a second one is queued for the second click.
        // Without it the ticket would be created and the panel would close before the bar could be
        // clicked.
        crm_.fault(QStringLiteral("/api/tickets/create"), 422, R"({"message":"Subject taken"})");
        const quint64 again = requestMark();
        clickOnScreen(create);
        QCOMPARE(clicks.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(loadsSince(again, QStringLiteral("/api/tickets/create")), 1,
                                  screen_test::networkWaitMs);
        // Waits until the second answer has been dealt with. The bar is then looked up again,
        // since the second refusal may have brought a new bar in place of the one found before.
        QTRY_VERIFY(!static_cast<CrmFilledButton *>(create)->isBusy());
        refusal = shownBar(&screen.window, QStringLiteral("Subject taken"));
        QVERIFY(refusal);

        // A click on the bar, once it has been there a moment, takes it away, and the panel stays as it was.
        clock.advance(MessageBarArea::pressGrace);
        // Taken so that the last check can show that the click on the bar did not fall through to
        // the button behind it and send another create.
        const quint64 mark = requestMark();
        clickOnScreen(refusal);
        QTRY_VERIFY(!screen.barTexts().contains(QStringLiteral("Subject taken")));
        QVERIFY(panel && !panel->isClosing());
        // The name typed before the refusals is still there: neither the refused answers nor the
        // click on the bar may reset the form.
        QCOMPARE(panelChangedLine(panel)->text(), QStringLiteral("Taken"));
        QCOMPARE(loadsSince(mark, QStringLiteral("/api/tickets/create")), 0);
    }

    // Opens ticket 102 from its row and reads two of its details. They are compared without
    // waiting after the press, so the page has to be able to show them from the row it was opened
    // with.
    void ticketListAndDetails() {
        CompactWindow screen(QStringLiteral("/displayTickets"));
        auto *page = screen.top<MobileTicketsPage>();
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->contentKind(), QStringLiteral("rows"), screen_test::networkWaitMs);
        QVERIFY(page->addButton()->isVisible());
        SwipeCard *row = nullptr;
        for (SwipeCard *candidate : page->list()->widget()->findChildren<SwipeCard *>())
            if (candidate->property("cardKey").toString() == QLatin1String("102"))
                row = candidate;
        QVERIFY(row);
        press(row->findChild<QLabel *>(QStringLiteral("ticketTitle")));
        auto *details = screen.top<TicketDetailsPage>();
        QVERIFY(details);
        QCOMPARE(details->findChild<QLabel *>(QStringLiteral("detail_Due Date"))->text(), QStringLiteral("2026-02-02"));
        QCOMPARE(details->findChild<QLabel *>(QStringLiteral("detail_ID"))->text(), QStringLiteral("102"));
    }

    void ticketEditPage_data() {
        // The single column selects a path through one long test. "blank" and "contact" end before
        // anything is sent, "loadError" ends when Retry brings the form, and the other four press
        // Save with different changes and different answers.
        QTest::addColumn<QString>("outcome");
        QTest::newRow("blank name fails the check") << "blank";
        QTest::newRow("required contact not among those loaded") << "contact";
        QTest::newRow("failed contacts load, then Retry") << "loadError";
        QTest::newRow("failed update shows red") << "refused";
        QTest::newRow("update saves and closes") << "saved";
        QTest::newRow("owner placeholder clears the owner") << "noOwner";
        QTest::newRow("back during the update reports on the list") << "leftRunning";
    }
    void ticketEditPage() {
        QFETCH(QString, outcome);
        DevFault owners;
        owners.tenant = QStringLiteral("acme");
        owners.path = QStringLiteral("/api/all-owned-by");
        owners.status = 200;
        owners.body = R"({"status":true,"data":{"user":{"Groups":{"group-3":"Support"},
            "Users":{"user-11":"Amira Haddad","user-12":"Omar Nasser"}}},"message":"ok","errors":[]})";
        // A count of -1 keeps the fault in force for as long as the test runs, so each request for
        // the owners, however often the form makes it, gets the same three names to compare with.
        owners.count = -1;
        crm_.server.addFault(owners);
        // The cases "blank" and "loadError" use the server's own description of the fields. The
        // others need the related records and the owner described; the copy of the owner fault
        // carries over the tenant, the status and the unlimited count.
        if (outcome != QLatin1String("blank") && outcome != QLatin1String("loadError")) {
            DevFault fields = owners;
            fields.path = QStringLiteral("/api/tickets/fields");
            fields.body = compactTicketFields(outcome == QLatin1String("contact"));
            crm_.server.addFault(fields);
        }
        CompactWindow screen(QStringLiteral("/displayTickets"));
        auto *list = screen.top<MobileTicketsPage>();
        QTRY_COMPARE_WITH_TIMEOUT(list->contentKind(), QStringLiteral("rows"), screen_test::networkWaitMs);
        SwipeCard *row = nullptr;
        for (SwipeCard *candidate : list->list()->widget()->findChildren<SwipeCard *>())
            if (candidate->property("cardKey").toString() == QLatin1String("102"))
                row = candidate;
        // Queued only after the ticket list is in and directly before the form opens, so that it
        // is the form's own request for contacts that fails.
        if (outcome == QLatin1String("loadError"))
            crm_.fault(QStringLiteral("/api/contacts"), 500, R"({"message":"down"})");
        press(row->findChild<QAbstractButton *>(QStringLiteral("ticketEdit")));
        auto *page = screen.top<EditTicketPage>();
        QVERIFY(page);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("titleBarTitle"))->text(),
                 QStringLiteral("Edit Ticket: Refund not received"));
        EditTicketForm *form = page->form();
        // No wait here: the answers can only be handled once the event loop runs, so right after
        // the press the form must still show its loading view.
        QCOMPARE(form->bodyKind(), QStringLiteral("loading"));
        QStringList texts;
        for (const QLabel *label : form->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Loading ticket data...")));
        using compact_ticket_form::Field;
        if (outcome == QLatin1String("loadError")) {
            QTRY_COMPARE_WITH_TIMEOUT(form->bodyKind(), QStringLiteral("error"), screen_test::networkWaitMs);
            QCOMPARE(form->findChild<QLabel *>(QStringLiteral("ticketFormErrorText"))->text(),
                     QStringLiteral("Unexpected error: Exception: Unexpected error occurred"));
            press(form->findChild<QAbstractButton *>(QStringLiteral("retryButton")));
            QTRY_COMPARE_WITH_TIMEOUT(form->bodyKind(), QStringLiteral("form"), screen_test::networkWaitMs);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(compactTicketFormSettled(form), screen_test::networkWaitMs);
        auto select = [form](Field field) { return dynamic_cast<CrmSelectInput *>(form->input(field)); };
        const quint64 updates = requestMark();
        if (outcome == QLatin1String("blank") || outcome == QLatin1String("contact")) {
            if (outcome == QLatin1String("blank")) {
                // Three spaces are typed over the selected name. The field is then not empty, and
                // the message below shows that the check looks at the text without its surrounding
                // spaces.
                auto *name = dynamic_cast<CrmTextInput *>(form->input(Field::name));
                name->lineEdit()->selectAll();
                QTest::keyClicks(name->lineEdit(), QStringLiteral("   "));
            }
            press(form->saveButton());
            QCOMPARE(form->messageOf(outcome == QLatin1String("blank") ? Field::name : Field::contact),
                     outcome == QLatin1String("blank") ? QStringLiteral("Please enter Subject")
                                                       : QStringLiteral("Please select a Contact"));
            QVERIFY(form->messageOf(Field::dueDate).isEmpty());
            if (outcome == QLatin1String("contact"))
                QCOMPARE(select(Field::contact)->currentText(), QStringLiteral("Select Contact"));
            await(screen.permissions->fetchUserPermissions()); // a marker request after any update
            QCOMPARE(loadsSince(updates, QStringLiteral("/api/tickets/update/102")), 0);
            return;
        }
        const quint64 loads = requestMark();
        int64_t pickedContact = 0;
        if (outcome == QLatin1String("saved")) {
            // The first entry stands for no owner, the headings are entries as well, and the names
            // are indented by four spaces. Users come before groups although the answer above
            // lists the groups first, so the form sets this order itself.
            QCOMPARE(select(Field::owner)->itemTexts(), (QStringList{"Select Owner", "Users", "    Amira Haddad",
                                                                     "    Omar Nasser", "Groups", "    Support"}));
            QCOMPARE(select(Field::lead)->itemTexts().value(0), QStringLiteral("Select Lead"));
            QCOMPARE(select(Field::parent)->itemTexts().value(0), QStringLiteral("Select Parent Ticket"));
            // A ticket cannot be its own parent.
            QVERIFY(!select(Field::parent)->itemTexts().contains(QStringLiteral("Refund not received")));
            QCOMPARE(select(Field::owner)->currentText().trimmed(), QStringLiteral("Amira Haddad"));
            QVERIFY(select(Field::contact)->pick(select(Field::contact)->itemTexts().value(1)));
            // The contact picked is simply the first after the placeholder, so its id is read back
            // from the form and used in the expected body, not written down as a fixed number.
            pickedContact = form->holders().contact.toLongLong();
            QVERIFY(select(Field::parent)->pick(QStringLiteral("Printer offline on floor 3")));
            QList<QDate> asked;
            // Takes the place of the calendar dialog, which would otherwise block the test. It
            // notes the three dates it was given and answers with 6 May 2030, later than the
            // stored date, so that the change is certain to be seen.
            form->setDatePicker([&asked](QWidget *, QDate initial, QDate first, QDate last) {
                asked = {initial, first, last};
                return std::optional<QDate>(QDate(2030, 5, 6));
            });
            auto *due = dynamic_cast<CrmTextInput *>(form->input(Field::dueDate));
            QCOMPARE(due->text(), QStringLiteral("2026-02-02"));
            due->lineEdit()->findChild<QAction *>(QStringLiteral("calendarAction"))->trigger();
            // The calendar opens on today's date although the field holds 2026-02-02, and it
            // allows the years from 1900 to the first day of 2100.
            QCOMPARE(asked, (QList<QDate>{QDate::currentDate(), QDate(1900, 1, 1), QDate(2100, 1, 1)}));
            QCOMPARE(due->text(), QStringLiteral("2030-05-06"));
        }
        if (outcome == QLatin1String("noOwner"))
            QVERIFY(select(Field::owner)->pick(QStringLiteral("Select Owner")));
        // The notes are changed in this case so that the update has something to send; its body is
        // compared at the end to make sure that it still went out after the page was left.
        if (outcome == QLatin1String("leftRunning")) {
            auto *notes = dynamic_cast<CrmTextInput *>(form->input(Field::notes));
            notes->textEdit()->setFocus();
            QTest::keyClicks(notes->textEdit(), QStringLiteral("Left running"));
        }
        // The delays give the test time to see the busy button, which is 400 ms in most cases. The
        // case that goes back before the answer gets 1000 ms, so that the list is surely on top
        // first.
        if (outcome == QLatin1String("refused"))
            crm_.fault(QStringLiteral("/api/tickets/update/102"), 422, R"({"message":"Name taken"})", false, 400);
        else
            crm_.fault(QStringLiteral("/api/tickets/update/102"), 200, {}, false,
                       outcome == QLatin1String("leftRunning") ? 1000 : 400, true);
        // When the update's answer reached the page, and how many list loads closing the page had brought by then.
        std::optional<quint64> answered;
        int closingLoads = -1;
        // Receiver of the connection below. It is declared after the variables that the lambda
        // changes and so goes first, which ends the connection before those variables disappear.
        QObject watch;
        AddTicketCubit *writer = form->cubit();
        connect(writer, &CubitBase::stateChanged, &watch, [&, writer] {
            // Only the first successful end of the update is taken. The loads counted at that
            // moment come from closing the page; those after the new mark come from the answer.
            // Without the split, two reloads at closing would look the same as one of each.
            if (!answered && !writer->state().isUpdating && writer->state().editTicketSuccess) {
                answered = requestMark();
                closingLoads = loadsSince(loads, QStringLiteral("/api/tickets"), QStringLiteral("1"));
            }
        });
        press(form->saveButton());
        QTRY_VERIFY(form->saveButton()->isBusy());
        QVERIFY(!form->saveButton()->isEnabled()); // no second save while one runs
        if (outcome == QLatin1String("leftRunning")) {
            // Back before the answer: the list reloads at once, then says how the update ended and reloads again
            // once it has.
            screen.navigator->pop();
            QTRY_VERIFY(screen.top<MobileTicketsPage>());
            QTRY_VERIFY_WITH_TIMEOUT(
                screen.barTexts().contains(QStringLiteral("Ticket #102: Ticket updated successfully")),
                screen_test::networkWaitMs);
            QVERIFY(answered);
            QCOMPARE(closingLoads, 1);
            // Counted from the moment of the answer: the list that was reloaded at closing did not
            // yet hold the change, so it has to be read once more when the update is through.
            QTRY_COMPARE_WITH_TIMEOUT(loadsSince(*answered, QStringLiteral("/api/tickets"), QStringLiteral("1")), 1,
                                      screen_test::networkWaitMs);
            QCOMPARE(QString::fromStdString(lastBody(QStringLiteral("/api/tickets/update/102")).dump()),
                     QStringLiteral(R"({"notes":"Left running"})"));
            return;
        }
        if (outcome == QLatin1String("refused")) {
            QTRY_VERIFY_WITH_TIMEOUT(screen.barTexts().contains(QStringLiteral("Name taken")),
                                     screen_test::networkWaitMs);
            QCOMPARE(screen.top<EditTicketPage>(), page);
            // A refusal leaves the agent on the same page, with the button usable again to correct
            // the entry and save once more.
            QTRY_VERIFY(form->saveButton()->isEnabled());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(screen.barTexts().contains(QStringLiteral("Ticket updated successfully")),
                                 screen_test::networkWaitMs);
        QTRY_VERIFY(screen.top<MobileTicketsPage>());
        QTRY_COMPARE_WITH_TIMEOUT(loadsSince(loads, QStringLiteral("/api/tickets"), QStringLiteral("1")), 1,
                                  screen_test::networkWaitMs);
        QCOMPARE(loadsSince(updates, QStringLiteral("/api/tickets/update/102")), 1);
        const Json body = lastBody(QStringLiteral("/api/tickets/update/102"));
        if (outcome == QLatin1String("noOwner")) {
            // The owner is stored under two keys, and choosing the placeholder has to clear both.
            // The body is compared as a whole, so it also shows that no other field was sent.
            QCOMPARE(QString::fromStdString(body.dump()),
                     QStringLiteral(R"({"owned_by":null,"ticket_owner_id":null})"));
            return;
        }
        // Only what the agent changed: the name, the owner and the rest stay as the server has them.
        const Json expected{{"due_date", "2030-05-06"}, {"contact_id", pickedContact}, {"parent_id", 101}};
        // 101 is the id of the ticket picked as parent by its title, "Printer offline on floor 3".
        // Comparing the written-out bodies makes an additional key fail just like a missing or
        // wrong one, and prints both when it does.
        QCOMPARE(QString::fromStdString(body.dump()), QString::fromStdString(expected.dump()));
    }

    // The compact page starts from the list row too, which may be stale: only what the agent changed goes out,
    // and what they emptied or chose the placeholder for goes as null.
    void ticketEditSendsOnlyChanges_data() {
        QTest::addColumn<QByteArray>("stored");  // ticket 102 when the list loads
        QTest::addColumn<QByteArray>("changed"); // what another agent changes after that
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("sent");
        // Sending the whole form would put the old status and the old owner back over the
        // colleague's change. With only the notes in the body, both changes survive.
        QTest::newRow("notes only, status and owner changed since")
            << QByteArray("{}")
            << QByteArray(R"({"ticket_status_id":4,"owned_by_type":"user","owned_by_id":12,"ticket_owner_id":12})")
            << "notes" << QByteArray(R"({"notes":"Called back"})");
        // The form shows just the date, 2025-03-05, of a stored value that also has a time.
        // Comparing the shown text with the stored one would find a difference and send a due date
        // that nobody touched.
        QTest::newRow("notes only, due date with a time")
            << QByteArray(R"({"due_date":"2025-03-05 14:30:00"})") << QByteArray("{}") << "notes"
            << QByteArray(R"({"notes":"Called back"})");
        // An emptied field has to be sent as an explicit null: leaving the key out means
        // unchanged, so the date would stay. The two rows after this one ask the same of a list
        // and of a long text.
        QTest::newRow("emptied due date")
            << QByteArray(R"({"due_date":"2025-03-05 14:30:00"})") << QByteArray(R"({"ticket_priority_id":4})")
            << "clearDue" << QByteArray(R"({"due_date":null})");
        QTest::newRow("status placeholder, priority changed since")
            << QByteArray("{}") << QByteArray(R"({"ticket_priority_id":4})") << "noStatus"
            << QByteArray(R"({"ticket_status_id":null})");
        QTest::newRow("emptied description, notes added since")
            << QByteArray("{}") << QByteArray(R"({"notes":"Added by a colleague"})") << "clearDescription"
            << QByteArray(R"({"description":null})");
    }
    void ticketEditSendsOnlyChanges() {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, changed);
        QFETCH(QString, action);
        QFETCH(QByteArray, sent);
        crm_.storeFixtureTicket(102, Json::parse(stored.toStdString()));
        CompactWindow screen(QStringLiteral("/displayTickets"));
        QTRY_COMPARE_WITH_TIMEOUT(screen.top<MobileTicketsPage>()->contentKind(), QStringLiteral("rows"),
                                  screen_test::networkWaitMs);
        // Done after the list has loaded and before the form opens, so the row the page starts
        // from is out of date in just those fields that the colleague changed.
        QCOMPARE(crm_.postAsAnotherClient(QStringLiteral("/api/tickets/update/102"), Json::parse(changed.toStdString()))
                     .statusCode,
                 200);
        EditTicketForm *form = openCompactTicket102(screen);
        QVERIFY(form);
        using compact_ticket_form::Field;
        auto text = [form](Field field) { return dynamic_cast<CrmTextInput *>(form->input(field)); };
        if (action == QLatin1String("notes")) {
            text(Field::notes)->textEdit()->setFocus();
            QTest::keyClicks(text(Field::notes)->textEdit(), QStringLiteral("Called back"));
        } else if (action == QLatin1String("clearDue")) {
            // First makes sure that the date part is shown, then empties the field as an agent
            // would, by selecting the text and pressing Delete.
            QCOMPARE(text(Field::dueDate)->text(), QStringLiteral("2025-03-05"));
            text(Field::dueDate)->lineEdit()->selectAll();
            QTest::keyClick(text(Field::dueDate)->lineEdit(), Qt::Key_Delete);
        } else if (action == QLatin1String("noStatus")) {
            QVERIFY(dynamic_cast<CrmSelectInput *>(form->input(Field::status))->pick(QStringLiteral("Select Status")));
        } else if (action == QLatin1String("clearDescription")) {
            text(Field::description)->textEdit()->selectAll();
            text(Field::description)->textEdit()->setFocus();
            QTest::keyClick(text(Field::description)->textEdit(), Qt::Key_Delete);
        }
        const quint64 updates = requestMark();
        press(form->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(screen.barTexts().contains(QStringLiteral("Ticket updated successfully")),
                                 screen_test::networkWaitMs);
        QCOMPARE(loadsSince(updates, QStringLiteral("/api/tickets/update/102")), 1);
        // Compared as text with the complete expected body: a value taken from the stale row would
        // show up here as a surplus key.
        QCOMPARE(QString::fromStdString(lastBody(QStringLiteral("/api/tickets/update/102")).dump()),
                 QString::fromLatin1(sent));
    }

    // An answer that comes while the agent works on the compact form changes only the field it serves: the
    // same widgets stay, with the text typed, the caret, the focus and an open list.
    void ticketLateAnswerKeepsFields_data() {
        // Two things that replacing a widget would destroy: a caret in the middle of typing, and
        // an opened list. In both rows the answer that arrives serves a third field, the severity.
        QTest::addColumn<bool>("openList");
        QTest::newRow("typing in the name") << false;
        QTest::newRow("status list open") << true;
    }
    void ticketLateAnswerKeepsFields() {
        QFETCH(bool, openList);
        CompactWindow screen(QStringLiteral("/displayTickets"));
        EditTicketForm *form = openCompactTicket102(screen);
        QVERIFY(form);
        using compact_ticket_form::Field;
        // Qt reports a focus widget only for an active window, so the focus checks further down
        // depend on this. The wait is needed because activation is granted by the window system.
        screen.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        auto *name = dynamic_cast<CrmTextInput *>(form->input(Field::name));
        auto *status = dynamic_cast<CrmSelectInput *>(form->input(Field::status));
        auto *severity = dynamic_cast<CrmSelectInput *>(form->input(Field::severity));
        QVERIFY(name && status && severity);
        name->lineEdit()->setFocus();
        name->lineEdit()->end(false);
        QTest::keyClicks(name->lineEdit(), QStringLiteral(" ag"));
        const int caret = name->lineEdit()->cursorPosition();
        if (openList) {
            status->comboBox()->showPopup();
            QTRY_VERIFY(status->comboBox()->view()->isVisible());
        }
        crm_.fault(QStringLiteral("/api/tickets/all-severities"), 200,
                   R"({"status":true,"data":{"user":{"1":"Minor","2":"Major","3":"Critical","4":"Blocker"}},
                   "message":"ok","errors":[]})");
        // Started without waiting, so that the answer comes in through the event loop while the
        // field is in use, as it would for an agent who types.
        runDetached(form->cubit()->fetchSeverities());
        QTRY_VERIFY_WITH_TIMEOUT(!form->cubit()->state().isLoadingSource &&
                                     form->cubit()->state().severities.size() == 4,
                                 screen_test::networkWaitMs);
        // The pointers are compared, not the contents: a rebuilt field could show the same text
        // and would still have lost the caret, the focus and the opened list.
        QVERIFY(form->input(Field::name) == name);
        QVERIFY(form->input(Field::status) == status);
        QVERIFY(form->input(Field::severity) == severity);
        QVERIFY(severity->itemTexts().contains(QStringLiteral("Blocker")));
        if (openList) {
            QVERIFY(status->comboBox()->view()->isVisible());
            // Closed before the test ends, so that the popup does not stay open while its window
            // is taken down.
            status->comboBox()->hidePopup();
            return;
        }
        QVERIFY(QApplication::focusWidget() == name->lineEdit());
        QCOMPARE(name->lineEdit()->cursorPosition(), caret);
        QTest::keyClicks(name->lineEdit(), QStringLiteral("ain"));
        // Typed in two halves, " ag" before the answer and "ain" after it, without touching the
        // field in between. Only if caret and focus have survived do they join up to "again".
        QCOMPARE(name->text(), QStringLiteral("Refund not received again"));
    }

    // Metadata choices that arrive after the agent picked a status keep the pick: the field shows what is sent.
    void ticketPickSurvivesNewList() {
        // Stores ticket 102 with the fixture's values, since other cases save changes to it. Its
        // status must be another one than Resolved here, or the pick would be no change and
        // nothing would be sent.
        crm_.storeFixtureTicket(102, Json::object());
        CompactWindow screen(QStringLiteral("/displayTickets"));
        EditTicketForm *form = openCompactTicket102(screen);
        QVERIFY(form);
        using compact_ticket_form::Field;
        // Looked up anew at each use, because the new description of the fields is allowed to
        // replace the widget in this case. What must last is the choice and not the object.
        auto status = [form] { return dynamic_cast<CrmSelectInput *>(form->input(Field::status)); };
        QVERIFY(status()->pick(QStringLiteral("Resolved")));
        crm_.fault(QStringLiteral("/api/tickets/fields"), 200,
                   R"({"status":true,"data":{"create_update_fields":[{"key":"name","label":"Subject","required":true},
                   {"key":"ticket_status_id","label":"Status","options":[{"id":7,"name":"Reopened"},
                   {"id":8,"name":"Waiting"}]}]}})");
        // The description that arrives offers only Reopened and Waiting. The status already picked
        // is in neither, so a form that simply took over the new list would drop it or fall back
        // to another entry.
        runDetached(form->cubit()->fetchTicketFields());
        QTRY_VERIFY_WITH_TIMEOUT(!form->cubit()->state().isLoadingTicketFields && status() &&
                                     status()->itemTexts().contains(QStringLiteral("Reopened")),
                                 screen_test::networkWaitMs);
        QCOMPARE(status()->currentText(), QStringLiteral("Resolved"));
        press(form->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(screen.barTexts().contains(QStringLiteral("Ticket updated successfully")),
                                 screen_test::networkWaitMs);
        // 4 is the id under which Resolved was picked. It has to go out although the list that is
        // now offered no longer contains it.
        QCOMPARE(QString::fromStdString(lastBody(QStringLiteral("/api/tickets/update/102")).dump()),
                 QStringLiteral(R"({"ticket_status_id":4})"));
    }

    // A value ticket 102 holds that a list lacks, at the start or in a list that comes later, stays on offer
    // and chosen: the field shows what the record holds, a required one does not block Save, and the
    // untouched field sends nothing. A name it was listed under stays with it.
    void ticketStoredValueStaysSelected_data() {
        // Each row removes the stored value from its list in a different way: choices given by the
        // metadata, an owner list that comes later, and a first page of contacts that does not
        // reach the record.
        QTest::addColumn<QByteArray>("stored"); // what ticket 102 holds besides the fixture's values
        QTest::addColumn<QByteArray>("fields"); // the metadata when the form opens; empty: the server's own
        QTest::addColumn<bool>("laterOwners");  // an owner list without user-11 comes once the form is open
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("shown");
        // Describes the status as required and offers two choices, neither of which is the one the
        // ticket holds. If the stored status were lost, Save would be stopped by the check for
        // required fields.
        const Json statusRequired{
            {"status", true},
            {"data",
             {{"create_update_fields",
               Json::array({Json{{"key", "name"}, {"label", "Subject"}, {"required", true}},
                            Json{{"key", "notes"}, {"label", "Notes"}, {"required", false}},
                            Json{{"key", "ticket_status_id"},
                                 {"label", "Status"},
                                 {"required", true},
                                 {"options", Json::array({Json{{"id", 7}, {"name", "Reopened"}},
                                                          Json{{"id", 8}, {"name", "Waiting"}}})}}})}}}};
        QTest::newRow("status missing from the metadata's choices, required")
            << QByteArray("{}") << QByteArray::fromStdString(statusRequired.dump()) << false
            << int(compact_ticket_form::Field::status) << "In_Progress";
        QTest::newRow("owner missing from an owner list that comes later")
            << QByteArray("{}") << QByteArray() << true << int(compact_ticket_form::Field::owner) << "    Amira Haddad";
        // There is no contact 999 among those loaded and so no name for it. The field says
        // "Unknown" and still counts as filled, which lets the save go through although a contact
        // is required.
        QTest::newRow("contact the first page of contacts lacks, required")
            << QByteArray(R"({"contact_id":999})") << compactTicketFields(true) << false
            << int(compact_ticket_form::Field::contact) << "Unknown";
    }
    void ticketStoredValueStaysSelected() {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, fields);
        QFETCH(bool, laterOwners);
        QFETCH(int, field);
        QFETCH(QString, shown);
        using compact_ticket_form::Field;
        crm_.storeFixtureTicket(102, Json::parse(stored.toStdString()));
        if (!fields.isEmpty())
            crm_.fault(QStringLiteral("/api/tickets/fields"), 200, fields);
        crm_.fault(QStringLiteral("/api/all-owned-by"), 200,
                   R"({"status":true,"data":{"user":{"Users":{"user-11":"Amira Haddad","user-12":"Omar Nasser"}}},
                   "message":"ok","errors":[]})");
        CompactWindow screen(QStringLiteral("/displayTickets"));
        EditTicketForm *form = openCompactTicket102(screen);
        QVERIFY(form);
        auto select = [form, field] { return dynamic_cast<CrmSelectInput *>(form->input(Field(field))); };
        QVERIFY(select());
        if (laterOwners) {
            QTRY_COMPARE(select()->currentText(), shown); // listed so when the form opened
            crm_.fault(QStringLiteral("/api/all-owned-by"), 200,
                       R"({"status":true,"data":{"user":{"Users":{"user-12":"Omar Nasser"}}},"message":"ok",
                       "errors":[]})");
            // Loading is also false before the fetch has begun, so the flag alone could end the
            // wait too soon. Two state changes, the start and the result, show that the new list
            // has really been taken in.
            QSignalSpy lists(form->cubit(), &CubitBase::stateChanged);
            runDetached(form->cubit()->fetchLeadOwners());
            QTRY_VERIFY_WITH_TIMEOUT(lists.size() >= 2 && !form->cubit()->state().isLoadingOwners,
                                     screen_test::networkWaitMs);
            // The owner who is missing from the new list is added at its end under the name known
            // from the earlier one. It follows the entries that did come, so the order of those is
            // not disturbed.
            QTRY_COMPARE(select()->itemTexts(),
                         (QStringList{"Select Owner", "Users", "    Omar Nasser", "    Amira Haddad"}));
        }
        QTRY_COMPARE(select()->currentText(), shown);
        auto *notes = dynamic_cast<CrmTextInput *>(form->input(Field::notes));
        QVERIFY(notes);
        notes->textEdit()->setFocus();
        // One real change, made in another field. It gives Save something to send, and the exact
        // body then shows that the kept value was not sent along with it.
        QTest::keyClicks(notes->textEdit(), QStringLiteral("Called back"));
        const quint64 updates = requestMark();
        press(form->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(screen.barTexts().contains(QStringLiteral("Ticket updated successfully")),
                                 screen_test::networkWaitMs);
        QCOMPARE(loadsSince(updates, QStringLiteral("/api/tickets/update/102")), 1);
        QCOMPARE(QString::fromStdString(lastBody(QStringLiteral("/api/tickets/update/102")).dump()),
                 QStringLiteral(R"({"notes":"Called back"})"));
    }

    // The compact form lists leads and contacts only to an agent who may browse them. Without the right the field
    // opens no list and that list is never asked for; what the ticket holds still shows, and an untouched field
    // sends nothing.
    void ticketRelatedListsFollowTheBrowseRights_data() {
        // The right to browse decides whether a list is asked for at all. Leads and contacts are
        // taken away one at a time, so the other list shows that the form itself works normally.
        QTest::addColumn<QString>("withheld"); // the right the agent lacks; none for every right
        QTest::newRow("every right") << QString();
        QTest::newRow("without leads.browse") << "leads.browse";
        QTest::newRow("without contacts.browse") << "contacts.browse";
    }
    void ticketRelatedListsFollowTheBrowseRights() {
        QFETCH(QString, withheld);
        QStringList rights{"crm",
                           "contacts.browse",
                           "contacts.create",
                           "contacts.update",
                           "contacts.destroy",
                           "leads.browse",
                           "leads.create",
                           "leads.update",
                           "leads.destroy",
                           "tickets.browse",
                           "tickets.create",
                           "tickets.update",
                           "tickets.destroy"};
        rights.removeAll(withheld);
        grant(rights);
        // Neither record exists among the fixtures' lists, so both fields show "Unknown" whether
        // or not their list was loaded. That keeps the expectation the same in all three rows.
        crm_.storeFixtureTicket(102, Json::parse(R"({"contact_id":999,"lead_id":998})"));
        crm_.fault(QStringLiteral("/api/tickets/fields"), 200, compactTicketFields(false));
        CompactWindow screen(QStringLiteral("/displayTickets"));
        // Taken once the ticket list is open and before the form is, so a request for leads or
        // contacts found after it was made by the form.
        const quint64 before = requestMark();
        const bool leads = withheld != QLatin1String("leads.browse");
        const bool contacts = withheld != QLatin1String("contacts.browse");
        // Tells the wait whether leads can be expected. For an agent who may not browse them that
        // list stays empty, and waiting for it would fail the case although the form is ready.
        EditTicketForm *form = openCompactTicket102(screen, leads);
        QVERIFY(form);
        using compact_ticket_form::Field;
        for (const auto &[field, listed, path] :
             {std::tuple{Field::lead, leads, QStringLiteral("/api/leads")},
              std::tuple{Field::contact, contacts, QStringLiteral("/api/contacts")}}) {
            auto *select = dynamic_cast<CrmSelectInput *>(form->input(field));
            QVERIFY(select);
            QCOMPARE(select->comboBox()->isEnabled(), listed);
            QCOMPARE(select->currentText(), QStringLiteral("Unknown"));
            // The disabled field still has two entries, so the agent can see that the ticket has a
            // record there without being offered others. With the right granted there are more,
            // because the loaded rows join them.
            if (!listed)
                QCOMPARE(select->itemTexts().size(), 2); // the placeholder and what the ticket holds
            else
                QVERIFY(select->itemTexts().size() > 2);
            QCOMPARE(loadsSince(before, path) > 0, listed);
        }
        auto *notes = dynamic_cast<CrmTextInput *>(form->input(Field::notes));
        notes->textEdit()->setFocus();
        QTest::keyClicks(notes->textEdit(), QStringLiteral("Called back"));
        press(form->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(screen.barTexts().contains(QStringLiteral("Ticket updated successfully")),
                                 screen_test::networkWaitMs);
        QCOMPARE(QString::fromStdString(lastBody(QStringLiteral("/api/tickets/update/102")).dump()),
                 QStringLiteral(R"({"notes":"Called back"})"));
        // Nothing asked for a withheld list meanwhile either.
        QCOMPARE(loadsSince(before, QStringLiteral("/api/leads")) > 0, leads);
        QCOMPARE(loadsSince(before, QStringLiteral("/api/contacts")) > 0, contacts);
    }

    // Pictures of the screens in both themes and directions, for a person to look at; only when
    // KIVORA_CRM_COMPACT_SHOTS names a folder.
    void renderScreens() {
        // Without the folder the test is skipped and not failed, so a normal run neither writes
        // files nor spends time on this. The pictures are not compared with anything.
        const QString folder = qEnvironmentVariable("KIVORA_CRM_COMPACT_SHOTS");
        if (folder.isEmpty())
            QSKIP("KIVORA_CRM_COMPACT_SHOTS is not set");
        QDir().mkpath(folder);
        for (const bool dark : {false, true}) {
            for (const bool arabic : {false, true}) {
                ThemeData theme = dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme();
                if (arabic)
                    theme = theme.withFontFamily(TAppTheme::arabicFontFamily);
                // Theme and direction are set before the windows of each round are built, so that
                // the widgets are laid out and coloured with them from the start.
                ThemeApplier::apply(theme);
                QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
                // Gives for example "dark-ar.png", which follows the screen's name:
                // "displayContacts-list-dark-ar.png". Each of the four rounds writes its own set
                // and overwrites that of an earlier run.
                const QString suffix = QStringLiteral("%1-%2.png").arg(dark ? "dark" : "light", arabic ? "ar" : "en");
                auto save = [&](QWidget *widget, const QString &name) {
                    QVERIFY(widget->grab().save(QDir(folder).filePath(name + QLatin1Char('-') + suffix)));
                };
                for (const QString &route : {QStringLiteral("/displayContacts"), QStringLiteral("/displayLeads")}) {
                    CompactWindow screen(route);
                    QTRY_COMPARE_WITH_TIMEOUT(screen.list()->contentKind(), QStringLiteral("cards"),
                                              screen_test::networkWaitMs);
                    QTRY_VERIFY(!screen.list()->filters()->chipTexts().isEmpty());
                    QTest::qWait(300);
                    save(&screen.window, route.mid(1) + QStringLiteral("-list"));
                    press(screen.list()->cards().first()->findChild<QLabel *>(QStringLiteral("cardTitle")));
                    auto *scaffold = screen.navigator->topPage()->findChild<CrmDetailScaffold *>();
                    QTRY_COMPARE_WITH_TIMEOUT(scaffold->bodyKind(), QStringLiteral("panels"),
                                              screen_test::networkWaitMs);
                    QTest::qWait(800); // the cards' entrance
                    save(&screen.window, route.mid(1) + QStringLiteral("-details"));
                }
                // Queued again in each round, directly before the ticket window opens, so that the
                // form of every round is drawn with the same fields.
                DevFault fields;
                fields.tenant = QStringLiteral("acme");
                fields.path = QStringLiteral("/api/tickets/fields");
                fields.status = 200;
                fields.body = compactTicketFields(false);
                crm_.server.addFault(fields);
                CompactWindow tickets(QStringLiteral("/displayTickets"));
                auto *list = tickets.top<MobileTicketsPage>();
                QTRY_COMPARE_WITH_TIMEOUT(list->contentKind(), QStringLiteral("rows"), screen_test::networkWaitMs);
                save(&tickets.window, QStringLiteral("tickets-list"));
                list->list()
                    ->widget()
                    ->findChildren<SwipeCard *>()
                    .first()
                    ->findChild<QAbstractButton *>(QStringLiteral("ticketEdit"))
                    ->click();
                auto *edit = tickets.top<EditTicketPage>();
                QTRY_VERIFY_WITH_TIMEOUT(compactTicketFormSettled(edit->form()), screen_test::networkWaitMs);
                QTest::qWait(300);
                save(&tickets.window, QStringLiteral("ticket-edit"));
                // The form is taller than the window, so a second picture is made from its end,
                // where the last fields are.
                QScrollBar *formScroll = edit->form()->findChild<QScrollArea *>()->verticalScrollBar();
                formScroll->setValue(formScroll->maximum());
                save(&tickets.window, QStringLiteral("ticket-edit-end"));
            }
        }
        // Both settings belong to the whole application. They go back to those of initTestCase so
        // that the test after this one runs under the same conditions as those before.
        ThemeApplier::apply(TAppTheme::lightTheme());
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // The agent signs out while a save of a side panel runs, the panel closed while it saved or still open. The
    // sign-out says it waits for it; once it is answered, or its time is up, the sign-out goes on. The sign-in screen
    // then names the save if it was refused or had no answer by then, an answer that comes later shows nothing of the
    // agent's over it, and a bar of theirs shown before goes.
    // Through the sign-out the settings run, with the application's own session hooks. Last: it installs them.
    void aSaveRunningAtSignOutIsWaitedForOrNamed_data() {
        // The panel may be closed or open when the agent signs out, and the held save may be
        // stored, refused or unanswered. A save that was stored names nothing; the other outcomes
        // give one line on the sign-in screen.
        QTest::addColumn<bool>("panelOpen");
        QTest::addColumn<int>("status");    // the held answer's; 0: none before the sign-out's time is up
        QTest::addColumn<QString>("named"); // "%1": the contact's id; empty: nothing named
        const QString noAnswer =
            QStringLiteral("• Contact #%1: no answer came before you were signed out, so it may not have been saved");
        QTest::newRow("panel closed while it saved, stored") << false << 200 << QString();
        QTest::newRow("panel closed while it saved, no answer in time") << false << 0 << noAnswer;
        QTest::newRow("panel open, refused") << true << 422 << QStringLiteral("• Contact #%1: Name taken");
        QTest::newRow("panel open, no answer in time") << true << 0 << noAnswer;
    }
    void aSaveRunningAtSignOutIsWaitedForOrNamed() {
        QFETCH(bool, panelOpen);
        QFETCH(int, status);
        QFETCH(QString, named);
        StartupHooks startup;
        installApplicationHooks(startup, SessionHooks::instance());
        // The list of unsaved writes is shared by the whole application, so it is emptied first; a
        // line left from an earlier row would otherwise appear on this row's sign-in screen.
        unsavedAtSignOut().setValue({});
        CompactWindow screen(QStringLiteral("/displayContacts"), {1400, 900});
        if (QTest::currentTestFailed())
            return;
        // The window's navigator, which the sign-out takes back to the sign-in screen, as the root view has it.
        NavigationService::instance().attach(screen.navigator);
        // Takes the navigator out of the shared service before the window that owns it is
        // destroyed, so the service is not left with a pointer to it.
        const auto detach = qScopeGuard([] { NavigationService::instance().attach(nullptr); });
        FakeClock clock; // a bar shown, and the sign-out's wait, move only when the test moves time
        const auto answered = qScopeGuard([this] { crm_.server.releaseHeld(); }); // however the test ends

        // A save the server stores at once: its bar shows over the window.
        QPointer<WindowsSidePanelDialog> panel = openPanelForm(screen, QStringLiteral("edit"));
        QVERIFY(panel);
        // Read from the first row of the list, the record whose edit button openPanelForm presses.
        // The id is needed for the address of the fault and for the name that the sign-in screen
        // shows.
        const int64_t id = *screen.top<MobileContactsPage>()->cubit()->state().filteredRows.constFirst().id();
        const QString path = QStringLiteral("/api/contacts/update/%1").arg(id);
        auto *save = panel->findChild<CrmFilledButton *>(QStringLiteral("updateButton"));
        QVERIFY(save);
        press(save);
        QTRY_VERIFY_WITH_TIMEOUT(!panel, screen_test::networkWaitMs);
        QTRY_VERIFY(screen.barTexts().contains(QStringLiteral("Contact updated successfully!")));

        // The next save's answer is held back; the agent signs out before it comes.
        panel = openPanelForm(screen, QStringLiteral("edit"));
        QVERIFY(panel);
        QLineEdit *line = panelChangedLine(panel);
        line->setFocus(Qt::OtherFocusReason);
        line->end(false);
        QTest::keyClicks(line, QStringLiteral(" Left running"));
        DevFault held;
        held.tenant = QStringLiteral("acme");
        held.path = path;
        // For the rows without an answer in time the server does store the save and merely keeps
        // its reply back. The application cannot know that, which is why the expected wording is
        // that it may not have been saved.
        held.status = status == 0 ? 200 : status;
        held.applyFirst = held.status == 200;
        if (status == 422)
            held.body = R"({"message":"Name taken"})";
        held.held = true;
        crm_.server.addFault(held);
        save = panel->findChild<CrmFilledButton *>(QStringLiteral("updateButton"));
        press(save);
        // Makes sure that the save is under way at the server before the agent leaves; otherwise
        // the sign-out could find nothing to wait for.
        QTRY_COMPARE_WITH_TIMEOUT(crm_.server.heldAnswers(), std::size_t(1), screen_test::networkWaitMs);
        if (!panelOpen) {
            dismissPanel(panel, QStringLiteral("backdrop"));
            QTRY_VERIFY(!panel);
        }
        // Compared by its beginning only, so that whatever the bar adds after these words does not
        // matter here.
        const auto waiting = [&] {
            for (const QString &text : screen.barTexts())
                if (text.startsWith(QLatin1String("Finishing your saves before signing out")))
                    return true;
            return false;
        };
        // Started without waiting, because the sign-out cannot finish until the save is answered
        // or the time is up, and both are brought about by the lines below.
        runDetached(compactAgentSignsOut());
        QTRY_VERIFY(waiting());
        QVERIFY(!screen.top<LoginPage>());
        // Either the answer is let go, or the fake clock moves on by the full time that a sign-out
        // grants to running saves. No real time has to pass for the second way.
        if (status != 0)
            QCOMPARE(crm_.server.releaseHeld(), 1);
        else
            clock.advance(SignOutPlan::agentWritesBound);
        QTRY_VERIFY_WITH_TIMEOUT(screen.top<LoginPage>(), screen_test::networkWaitMs);
        QTRY_VERIFY(!SessionManager::instance().isRunning());
        QTRY_VERIFY(!panel);
        // Looked up even when nothing is to be named: the widget is part of the sign-in screen in
        // each case, and only its lines and its visibility differ.
        auto *notice = screen.top<LoginPage>()->findChild<UnsavedWritesNotice *>();
        QVERIFY(notice);
        QStringList lines;
        // The direction marks around the record's name are taken out before comparing, so the
        // expected lines can be written as plain text.
        for (const QString &shown : notice->lines())
            lines << withoutIsolates(shown);
        QCOMPARE(lines, named.isEmpty() ? QStringList() : QStringList{named.arg(id)});
        QCOMPARE(notice->isVisible(), !named.isEmpty());

        // An answer that comes now shows nothing naming the record, and the bar shown before the sign-out has gone.
        crm_.server.releaseHeld();
        const QString record = QStringLiteral("Contact #%1").arg(id);
        const auto shownOver = [&] {
            for (const QString &text : screen.barTexts())
                if (text.contains(record))
                    return true;
            return false;
        };
        // Waits two seconds for something that must not happen, so a passing row takes that long.
        // The bars that did show are printed if one of them names the record.
        QVERIFY2(!QTest::qWaitFor(shownOver, 2000), qPrintable(screen.barTexts().join(QStringLiteral(" | "))));
        QVERIFY2(screen.barTexts().isEmpty(), qPrintable(screen.barTexts().join(QStringLiteral(" | "))));
        // Moves the fake clock on as well, since a bar that was only waiting for time to pass
        // would not have appeared during the two real seconds above.
        clock.advance(std::chrono::seconds(5));
        QVERIFY(screen.barTexts().isEmpty());
    }
};

// Supplies main() with a QApplication, which the widgets need. The include after it is required
// because the class with Q_OBJECT is declared in this source file: its generated code has to be
// compiled along with it.
QTEST_MAIN(CrmCompactScreensTest)
#include "test_crm_compact_screens.moc"

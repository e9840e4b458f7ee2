/*
 * Exercises the call-list pages and the recording dialog by clicking real widgets and then
 * checking the page's model, the widgets, the files on disk and the requests the local server
 * recorded. A typical test builds a window with host(), waits in loadedPage() for the first load,
 * acts, and polls until the expected state appears. Faults queued on the server replace its
 * answers, so they have to be queued before the request they are meant for goes out. The server,
 * the temporary folder, the toast list, the theme and the desktop's file handler outlive a single
 * test, which is why tests count from a mark, use distinct file names or restore what they
 * changed.
 */
#include "Features/crm_features/answerd_features/presentation/windows/windows_answered_calls_view.h"
#include "Features/crm_features/missed_display/presentation/windows/windows_missed_calls_view.h"
#include "Features/crm_features/outbound_features/presentation/windows/windows_outbound_view.h"
#include "Features/crm_features/shared/logic/call_list_format.h"
#include "Features/crm_features/shared/logic/recording_fetch.h"
#include "Features/crm_features/shared/logic/recording_files.h"
#include "Features/crm_features/shared/presentation/call_listen_dialog.h"
#include "Features/crm_features/shared/presentation/call_page_parts.h"
#include "Features/crm_features/shared/presentation/date_range_filter.h"
#include "Features/dashboard_feature/presentation/windows/embedded_panel.h"
#include "Features/layout/presentation/workspace_sections.h"
#include "core/app/app_environment.h"
#include "core/app/startup_hooks.h"
#include "core/localization/localizations_scope.h"
#include "core/services/dialpad_service.h"
#include "core/services/session_hooks.h"
#include "core/shell/app_wiring.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/app_toast.h"
#include "drawn_colors.h"
#include "integration/crm_data/crm_test_server.h"
#include "support/fake_clock.h"
#include "support/fetched_recording.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <sys/stat.h>

using server_test::await;
using namespace std::chrono_literals;

namespace {

// Upper bound for polling, not a fixed pause: the QTRY macros return as soon as their condition
// holds, so a large value only costs time when a test fails.
constexpr int waitMs = 15000;

// The desktop's player, as the URL handler the program's opener reaches.
class PlayerCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its slot name, so "open" must stay a slot of a Q_OBJECT class and
    // keep its QUrl parameter. The list is borrowed, not owned: declare it before the catcher so
    // that it is destroyed after it.
    explicit PlayerCatcher(QStringList *opened) : opened_(opened) {
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
    }
    // Qt keeps the receiver registered until told otherwise. Without this, a file opened by a
    // later test would still be routed to a catcher that is gone.
    ~PlayerCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

public Q_SLOTS:
    // Keeps the plain local path, so tests can open the file, read its mode and compare its name
    // directly.
    void open(const QUrl &url) { *opened_ << url.toLocalFile(); }

private:
    QStringList *opened_;
};

// Counts the style changes of the widgets it watches: a style sheet set again polishes the widget again.
class CallPageStyleChanges : public QObject {
public:
    // The filter is installed on the given widgets only, not on their children. Create the counter
    // after the widgets have settled, as style changes before that moment are not counted.
    explicit CallPageStyleChanges(const QList<QWidget *> &widgets) {
        for (QWidget *widget : widgets)
            widget->installEventFilter(this);
    }
    int count = 0;

protected:
    // The event is counted and then handed on: the base class returns false, so the watched widget
    // still handles its own style change.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// Texts come in the order findChildren() yields the labels, and an empty list means no label of
// that name. A null name, as QString() gives, matches labels whatever their object name.
QStringList labelTexts(const QWidget *widget, const QString &name) {
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>(name))
        texts << label->text();
    return texts;
}

// Permission bits only, to be compared with octal values such as 0600. lstat() reports on a
// symbolic link itself instead of its target, and -1 stands for a path that cannot be read, which
// equals no real mode.
int fileMode(const QString &path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// The result is empty both when the folder holds no files and when the folder itself could not be
// had, so a test that expects emptiness should first see a file there, or know that one was
// written.
QStringList privateRecordings() {
    const kivora::Result<QString> folder = recording_files::privateFolder();
    return folder ? QDir(*folder).entryList(QDir::Files) : QStringList();
}

// Answers the save dialog that opens next with path, or cancels it.
void answerSaveDialog(const QString &path) {
    // The condition below assigns this pointer as it polls: first from the active modal widget,
    // then from a visible recordingSaveDialog found under a top-level window. A failed wait
    // returns from this helper only, so the calling test goes on to its next check.
    QFileDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (dialog = qApp->activeModalWidget() ? qobject_cast<QFileDialog *>(qApp->activeModalWidget()) : nullptr) !=
                nullptr ||
            [&] {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (auto *found = top->findChild<QFileDialog *>(QStringLiteral("recordingSaveDialog")))
                        if (found->isVisible())
                            return (dialog = found) != nullptr;
                return false;
            }(),
        waitMs);
    if (path.isEmpty()) {
        dialog->reject();
        return;
    }
    dialog->setOption(QFileDialog::DontConfirmOverwrite); // as if the user confirmed replacing a file there
    // fileNameEdit is the name Qt gives the line edit inside its own, widget-based file dialog. A
    // native dialog would have no such child, so this helper works only while the program shows
    // Qt's.
    dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
    // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
    // virtual, so QFileDialog's version still runs and reads the name typed above.
    static_cast<QDialog *>(dialog)->accept(); // QFileDialog takes the typed name
}

} // namespace

// The three desktop call-list pages as the workspace builds them, and the recording listen dialog, offscreen
// against the local contact-centre server. With KIVORA_SCREENSHOT_DIR set it also saves their pictures.
class CallPagesTest : public QObject {
    Q_OBJECT

    CrmTestServer crm_;
    // Holds the files the save dialogs write. It lasts for the whole run, so each test picks its
    // own file name; the folder goes when the test object is destroyed.
    QTemporaryDir files_;

    // Returns a shown window that owns the page and its language scope through Qt's parent links,
    // so dropping the pointer takes everything down. The scope is set to English before the page
    // is made, because the tests compare English texts. Callers choose a very tall size when they
    // need many rows to have widgets at once.
    std::unique_ptr<QWidget> host(DashboardSection section, QSize size = {1400, 900}) {
        auto window = std::make_unique<QWidget>();
        (new LocalizationsScope(window.get()))->setLocale(AppLocale::fromName(QStringLiteral("en")));
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(createSectionPage(section, {}, nullptr));
        window->resize(size);
        window->show();
        return window;
    }

    // Finds the page in the window and waits until its first load has succeeded. QVERIFY leaves a
    // function with a bare return, which does not compile where a pointer is returned, so the
    // checks sit in a lambda. A failed check is therefore recorded without stopping the caller,
    // and the pointer may then be null.
    template <typename Page>
    Page *loadedPage(QWidget &window) {
        auto *page = window.findChild<Page *>();
        [&] {
            QVERIFY(page);
            QTRY_VERIFY_WITH_TIMEOUT(page->listModel()->summary().status == CallListStatus::success, waitMs);
        }();
        return page;
    }

    // Fetches the recording through a separate HttpClient, not through RecordingFetch, so the
    // expected bytes do not depend on the code being checked. It needs the access token that
    // init() stores by signing in, and it uses up a fault queued for the same path.
    QByteArray recordingBytes(const QString &url) {
        HttpClient plain;
        plain.setDefaultHeader("Authorization",
                               "Bearer " + SharedPref::preferences().getString("accessToken")->toUtf8());
        return await(plain.get(QUrl(url))).body;
    }

    // Builds an answered-calls page for a moment and takes the first row with a non-empty listen
    // address, or returns an empty string if there is none. The string is copied out before the
    // window is destroyed. The page load sends requests of its own, so call this before queuing
    // faults or reading the request log.
    QString firstListenUrl() {
        auto window = host(DashboardSection::answeredCalls);
        auto *page = loadedPage<WindowsAnsweredCallsView>(*window);
        for (int row = 0; row < page->model()->rowCount(); ++row)
            if (page->model()->row(row).listenUrl && !page->model()->row(row).listenUrl->isEmpty())
                return *page->model()->row(row).listenUrl;
        return {};
    }

    // Does nothing unless the picture folder is named in the environment, so ordinary runs write
    // no images. A picture that cannot be written fails the test.
    void save(QWidget &widget, const QString &name) {
        const QString dir = qEnvironmentVariable("KIVORA_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(widget.grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    }

private Q_SLOTS:
    // Test mode comes first, because it redirects the standard folders before anything is stored
    // there, which keeps the user's own settings and recordings out of the run. Fonts and the
    // light theme are in place before any page is built.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
        crm_.start();
        // A recording left by an earlier run goes at start.
        const kivora::Result<QString> left = recording_files::writePrivate("left", QStringLiteral("wav"));
        QVERIFY(left);
        // The file written above stands for one left by an earlier run. Installing the hooks has
        // to delete it right away, as the check follows with no wait in between.
        StartupHooks startup;
        SessionHooks session;
        installApplicationHooks(startup, session);
        QVERIFY(!QFile::exists(*left));
    }

    // Qt Test runs this before every test function and again before every data row. Clearing the
    // faults keeps one test's prepared answers from reaching the next, and signing in gives each a
    // valid token.
    void init() {
        crm_.server.clearFaults();
        crm_.signIn();
    }

    void headerTotalGrowsWithEachPageAndScrollingLoadsOnce() {
        auto window = host(DashboardSection::missedCalls);
        auto *page = loadedPage<WindowsMissedCallsView>(*window);
        QCOMPARE(page->statValues().value(0), QStringLiteral("25"));
        // Requests made so far are left out of the count below, so only loads caused by the
        // scrolling matter.
        const quint64 pageTwoBefore = crm_.mark();
        QScrollBar *bar = page->rowsView()->verticalScrollBar();
        // Stops 10 px inside the distance at which the page asks for more. The next line moves on
        // to 20 px from the end while that request is still open, and the two moves together may
        // cause only one load of page 2.
        bar->setValue(bar->maximum() - CallListPage::loadMoreDistance + 10);
        bar->setValue(bar->maximum() - 20); // again while the page loads: nothing more is asked for
        // A page holds 25 calls, so the total goes from 25 to 50 once the second one has been
        // added. Waiting for the header first means the request count and the row count are read
        // after the load is complete.
        QTRY_COMPARE_WITH_TIMEOUT(page->statValues().value(0), QStringLiteral("50"), waitMs);
        QCOMPARE(crm_.loadsSince(pageTwoBefore, QStringLiteral("/api/reporting/missed"), QStringLiteral("2")), 1);
        QCOMPARE(page->model()->rowCount(), 50);
    }

    // A next page brings rows and a new total: the header's chips, the toolbar and the rows in view stay, neither
    // made nor styled again.
    void aNextPageChangesOnlyWhatItBrings() {
        auto window = host(DashboardSection::missedCalls);
        auto *page = loadedPage<WindowsMissedCallsView>(*window);
        // The second value is compared with itself on purpose: the line demands exactly two values
        // with "25" first, and leaves the second number to the server's data.
        QCOMPARE(page->statValues(), QStringList({QStringLiteral("25"), page->statValues().value(1)}));
        // A QPointer turns null when its widget is deleted, so a chip that was replaced by an
        // equal new one is still noticed. Plain pointers would dangle and prove nothing.
        QList<QPointer<QWidget>> chips;
        for (QWidget *widget : page->header()->findChildren<QWidget *>())
            if (widget->objectName().startsWith(QStringLiteral("statChip:")))
                chips << widget;
        QVERIFY(chips.size() >= 2); // the total and the calls with details
        const QPointer<QWidget> firstRow(page->rowsView()->itemWidget(0));
        QVERIFY(firstRow);
        // Watching starts after the first load, so the styling done while the page was built does
        // not count. From here until the next page has arrived, neither button may receive a style
        // change.
        CallPageStyleChanges restyled({page->dateButton(), page->refreshButton()});

        // Asks the model directly instead of scrolling, so the first row stays in view and its
        // widget has no reason to be replaced.
        page->listModel()->loadMore();
        QTRY_COMPARE_WITH_TIMEOUT(page->statValues().value(0), QStringLiteral("50"), waitMs);
        QCOMPARE(page->model()->rowCount(), 50);
        for (const QPointer<QWidget> &chip : chips)
            QVERIFY2(chip, "a chip was made again");
        QCOMPARE(page->rowsView()->itemWidget(0), firstRow.data());
        QCOMPARE(restyled.count, 0);
    }

    void switchingToCardsKeepsTheRows() {
        auto window = host(DashboardSection::outboundCalls);
        auto *page = loadedPage<WindowsOutboundView>(*window);
        // Read before the switch, because afterwards index 0 is shown by a card and not by this
        // table row. The text then serves to prove that the card shows the same call.
        const QString first = labelTexts(page->rowsView()->itemWidget(0), QStringLiteral("callerCell")).value(0);
        QTest::mouseClick(page->cardsButton(), Qt::LeftButton);
        QCOMPARE(page->rowsView()->mode(), CallRowsView::Mode::cards);
        // Still the 25 rows of the first page: changing the view must neither drop the loaded rows
        // nor fetch more.
        QCOMPARE(page->model()->rowCount(), 25);
        QCOMPARE(page->rowsView()->itemWidget(0)->objectName(), QStringLiteral("outboundCard"));
        // The card isolates the number in the text, the table's cell holds it left to right instead.
        QCOMPARE(withoutIsolates(labelTexts(page->rowsView()->itemWidget(0), QStringLiteral("callerCell")).value(0)),
                 first);
        QCOMPARE(page->rowsView()->columns(), 3); // 1400 px
    }

    void theDateButtonShowsTheRangeAndTheCrossClearsIt() {
        auto window = host(DashboardSection::outboundCalls);
        auto *page = loadedPage<WindowsOutboundView>(*window);
        QCOMPARE(page->dateButtonText(), QStringLiteral("Date Filter"));
        QTest::mouseClick(page->dateButton(), Qt::LeftButton);
        DateRangeFilterDialog *dialog = DateRangeFilter::openDialog(page);
        QVERIFY(dialog);
        dialog->panel()->applyPreset(DateRangeDraft::Preset::last30);
        dialog->panel()->apply();
        QTRY_VERIFY_WITH_TIMEOUT(page->listModel()->summary().hasDateFilter, waitMs);
        // A copy of the summary, so the dates compared below stay those of the applied range even
        // if the model changes meanwhile.
        const CallListModel::Summary range = page->listModel()->summary();
        // One left-to-right value: on a right-to-left page the dates keep their sides under the arrow.
        QCOMPARE(page->dateButtonText(), ltrIsolated(*range.startDate + QStringLiteral(" → ") + *range.endDate));
        // The button text alone would not show that the filter reached the server, so the newest
        // request must carry the range as well. Reading last() needs a non-empty list, which the
        // first load provides.
        QTRY_VERIFY_WITH_TIMEOUT(
            crm_.targets(QStringLiteral("/api/reporting/outbound")).last().contains(QStringLiteral("daterange")),
            waitMs);
        // The filtered load has to end before the filter is cleared, so that the last request seen
        // below can only be the one the clearing caused.
        QTRY_VERIFY_WITH_TIMEOUT(page->listModel()->summary().status != CallListStatus::loading, waitMs);
        QTest::mouseClick(page->dateClearButton(), Qt::LeftButton);
        // The cross sits with the date button, so its click must clear the range without also
        // opening the dialog.
        QVERIFY(!DateRangeFilter::openDialog(page));
        QCOMPARE(page->dateButtonText(), QStringLiteral("Date Filter"));
        // The whole target is compared, not just a part: the range must be gone from the query and
        // the list must start again at page 1.
        QTRY_COMPARE_WITH_TIMEOUT(crm_.targets(QStringLiteral("/api/reporting/outbound")).last(),
                                  QStringLiteral("/api/reporting/outbound?page=1"), waitMs);
    }

    void embeddedPagesHaveNoHeader_data() {
        // The enum travels as an int, a type Qt Test already knows, and is converted back in the
        // test body. That avoids registering the enum with Qt's type system.
        QTest::addColumn<int>("type");
        QTest::newRow("answered") << int(EmbeddedPanelType::answeredCalls);
        QTest::newRow("missed") << int(EmbeddedPanelType::missedCalls);
        QTest::newRow("outbound") << int(EmbeddedPanelType::outboundCalls);
    }
    void embeddedPagesHaveNoHeader() {
        QFETCH(int, type);
        QWidget window;
        (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(QStringLiteral("en")));
        auto *panel = new EmbeddedPanel(
            EmbeddedPanelType(type), [] {}, &window);
        window.resize(1200, 800);
        // The panel is a plain child with no layout around it, so resizing the window does not
        // resize the panel. It gets the same size by hand.
        panel->resize(1200, 800);
        window.show();
        auto *page = panel->findChild<CallListPage *>();
        QVERIFY(page);
        QVERIFY(page->embedded());
        QVERIFY(!page->header());
        QTRY_VERIFY_WITH_TIMEOUT(page->listModel()->summary().status == CallListStatus::success, waitMs);
        // The stat values belong to the header. Without one the list must be empty even though the
        // load has succeeded, which is why the check comes after the wait.
        QVERIFY(page->statValues().isEmpty());
    }

    void ringDetailsOpenInTableAndCardsTogether() {
        auto window = host(DashboardSection::missedCalls);
        auto *page = loadedPage<WindowsMissedCallsView>(*window);
        int row = 0;
        // Only some missed calls can be unfolded, so this looks for the first row that has the
        // toggle. It relies on the server's data placing such a call among the rows in view.
        while (!page->rowsView()->itemWidget(row)->findChild<QAbstractButton *>(QStringLiteral("toggleDetails")))
            ++row;
        QWidget *tableRow = page->rowsView()->itemWidget(row);
        QVERIFY(!tableRow->findChild<QWidget *>(QStringLiteral("ringDetails")));
        QTest::mouseClick(tableRow->findChild<QAbstractButton *>(QStringLiteral("toggleDetails")), Qt::LeftButton);
        // The row is looked up again instead of using tableRow, because opening the details may
        // replace the row's widget.
        QTRY_VERIFY(page->rowsView()->itemWidget(row)->findChild<QWidget *>(QStringLiteral("ringDetails")));
        QVERIFY(!page->rowsView()->itemWidget(row)->findChildren<QWidget *>(QStringLiteral("ringChip")).isEmpty());
        // Nothing is clicked after the switch: the card must already show the details that were
        // opened in the table, so the open state has to belong to the call and not to one view's
        // widget.
        page->setViewMode(CallRowsView::Mode::cards);
        // Only rows in view have widgets. Going back to the top makes it likely that the card of
        // this early row exists before it is asked for.
        page->rowsView()->verticalScrollBar()->setValue(0);
        QWidget *card = page->rowsView()->itemWidget(row);
        QVERIFY(card);
        QVERIFY(labelTexts(card, QString()).contains(QStringLiteral("Ring Details")));
    }

    void markAsDoneShowsTheDoneBadgeOnEveryRowOfThatNumber() {
        // At 4000 px high the view holds many rows at once, so the effect on several rows of one
        // number can be seen without scrolling.
        auto window = host(DashboardSection::missedCalls, {1400, 4000});
        auto *page = loadedPage<WindowsMissedCallsView>(*window);
        auto *model = page->model();
        // The number that rings most often among the loaded calls, not yet done.
        QMap<QString, int> counts;
        for (int row = 0; row < model->rowCount(); ++row)
            if (!model->row(row).isDone() && model->row(row).callerNumber)
                ++counts[*model->row(row).callerNumber];
        // Picks the key with the highest count. With A three times and B once, A wins; on a tie
        // the first in key order stays, since only a strictly higher count replaces it. A number
        // that occurs often is wanted because the badge has to reach all its rows, not just the
        // clicked one.
        QString number;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (number.isEmpty() || it.value() > counts[number])
                number = it.key();
        int target = 0;
        while (model->row(target).callerNumber != number)
            ++target;
        QTest::mouseClick(
            page->rowsView()->itemWidget(target)->findChild<QAbstractButton *>(QStringLiteral("markDone")),
            Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(model->row(target).isDone(), waitMs);
        // Every shown row of that number (the tall view may have brought further pages beyond it).
        for (int row = 0; row < model->rowCount(); ++row) {
            // A null item means the row is outside the view and has no widget, so nothing can be
            // checked for it. Rows of other numbers are skipped too.
            QWidget *item = page->rowsView()->itemWidget(row);
            if (!item || model->row(row).callerNumber != number)
                continue;
            QVERIFY(item->findChild<QWidget *>(QStringLiteral("doneBadge")));
            QVERIFY(!item->findChild<QWidget *>(QStringLiteral("markDone")));
        }
    }

    void callBackFillsTheDialPadAndDialsNothing() {
        auto window = host(DashboardSection::answeredCalls);
        auto *page = loadedPage<WindowsAnsweredCallsView>(*window);
        // The spy must exist before the click. The count is read straight afterwards without
        // waiting, so the signal has to be sent while the click is being handled, and exactly
        // once.
        QSignalSpy numbers(&dialpadService(), &DialpadService::numberRequested);
        QTest::mouseClick(page->rowsView()->itemWidget(0)->findChild<QAbstractButton *>(QStringLiteral("callBack")),
                          Qt::LeftButton);
        QCOMPARE(numbers.size(), 1);
        QCOMPARE(numbers.at(0).at(0).toString(), *page->model()->row(0).callerNumber);
        // The button lies on a row that can also open a recording. The click must not reach that
        // action as well.
        QVERIFY(!CallListenDialog::hostOf(page)->findChild<CallListenDialog *>());
    }

    void missingValuesFallBack() {
        // One row without number, queue, agent or time, served in place of the first page.
        HttpClient plain;
        plain.setDefaultHeader("Authorization",
                               "Bearer " + SharedPref::preferences().getString("accessToken")->toUtf8());
        Json answer =
            await(plain.get(QUrl(QStringLiteral("http://acme.localhost:%1/api/reporting/missed").arg(crm_.port))))
                .json();
        // A copy of a real row, changed and put back as the only one. Starting from the server's
        // own answer keeps every other field in its true shape, so only the erased values can
        // cause the fallbacks.
        Json row = answer["data"]["data"][0];
        // The queue is removed under both of its key spellings, otherwise the remaining one could
        // still supply a name. Keys that are not in the row are simply left alone by erase().
        for (const char *key : {"caller_number", "queue_name", "queuename", "done_by", "call_time"})
            row.erase(key);
        answer["data"]["data"] = Json::array({row});
        // Queued before the window is built, because the page sends its first request as soon as
        // it is created.
        crm_.fault(QStringLiteral("/api/reporting/missed"), 200, QByteArray::fromStdString(answer.dump()));
        auto window = host(DashboardSection::missedCalls);
        auto *page = loadedPage<WindowsMissedCallsView>(*window);
        QWidget *item = page->rowsView()->itemWidget(0);
        QCOMPARE(labelTexts(item, QStringLiteral("callerCell")), QStringList{QStringLiteral("Unknown")});
        QCOMPARE(labelTexts(item, QStringLiteral("queueCell")), QStringList{QStringLiteral("N/A")});
        QCOMPARE(labelTexts(item, QStringLiteral("agentCell")), QStringList{QStringLiteral("N/A")});
    }

    void outcomeBadges_data() {
        QTest::addColumn<QString>("disposition");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tooltip");
        // The label is put into readable form while the tooltip keeps the server's wording,
        // trimmed: "answered " gives the label "Answered" and the tooltip "answered". An empty
        // outcome becomes "Unknown" in both, and "Cancelled" changes spelling in the label only.
        QTest::newRow("answered and a space") << "answered "
                                              << "Answered"
                                              << "answered";
        QTest::newRow("no-answer") << "no-answer"
                                   << "No Answer"
                                   << "no-answer";
        QTest::newRow("empty") << ""
                               << "Unknown"
                               << "Unknown";
        QTest::newRow("other words") << "normal clearing"
                                     << "Normal Clearing"
                                     << "normal clearing";
        QTest::newRow("one word") << "CHANUNAVAIL"
                                  << "Chanunavail"
                                  << "CHANUNAVAIL";
        QTest::newRow("cancelled") << "Cancelled"
                                   << "Canceled"
                                   << "Cancelled";
    }
    void outcomeBadges() {
        QFETCH(QString, disposition);
        QFETCH(QString, label);
        QFETCH(QString, tooltip);
        const call_list_format::Badge badge = call_list_format::outboundOutcome(disposition);
        QCOMPARE(badge.label, label);
        QCOMPARE(badge.tooltip, tooltip);
    }

    void playableRule_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("talk");
        QTest::addColumn<QString>("disposition");
        QTest::addColumn<bool>("playable");
        // The first row meets every condition, and each following row changes one of them. Blank
        // address, zero talk time and a no-answer outcome each rule out playing, while an empty
        // outcome does not.
        QTest::newRow("answered") << "http://x/r.wav" << 12 << "ANSWERED" << true;
        QTest::newRow("blank url") << "   " << 12 << "ANSWERED" << false;
        QTest::newRow("no talk") << "http://x/r.wav" << 0 << "ANSWERED" << false;
        QTest::newRow("no answer") << "http://x/r.wav" << 12 << "no_answer" << false;
        QTest::newRow("unknown outcome") << "http://x/r.wav" << 12 << "" << true;
    }
    void playableRule() {
        QFETCH(QString, url);
        QFETCH(int, talk);
        QFETCH(QString, disposition);
        QFETCH(bool, playable);
        QCOMPARE(call_list_format::outboundPlayable(url, talk, disposition), playable);
    }

    void outboundRowsOfferOnlyPlayableRecordings() {
        auto window = host(DashboardSection::outboundCalls, {1400, 3000});
        auto *page = loadedPage<WindowsOutboundView>(*window);
        for (int row = 0; row < page->model()->rowCount(); ++row) {
            const bool playable = WindowsOutboundView::hasPlayableRecording(page->model()->row(row));
            QWidget *item = page->rowsView()->itemWidget(row);
            if (!item) // beyond the view: the tall view brings further pages
                continue;
            // Each visible row shows one of two things: a play button and no recordingCell label,
            // or exactly one such label and no button. Checking both sides catches a row that
            // shows neither.
            QCOMPARE(item->findChild<QAbstractButton *>(QStringLiteral("play")) != nullptr, playable);
            QCOMPARE(labelTexts(item, QStringLiteral("recordingCell")).size(), playable ? 0 : 1);
        }
    }

    void savingARecordingIsBusyPerIdAndEndsInAToast() {
        auto window = host(DashboardSection::answeredCalls);
        auto *page = loadedPage<WindowsAnsweredCallsView>(*window);
        int row = 0;
        while (!page->model()->row(row).recordingInfo())
            ++row;
        const QString url = *page->model()->row(row).listenUrl;
        // Looks the button up on every call, since the row is rebuilt when its save starts and
        // ends and a stored pointer would not survive that.
        auto saveButton = [&] {
            return static_cast<call_page::SquareButton *>(
                page->rowsView()->itemWidget(row)->findChild<QAbstractButton *>(QStringLiteral("save")));
        };
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        // Checked while the save dialog is still unanswered: the button has to be busy from the
        // click on, not only once a path is chosen, so that the same recording cannot be saved
        // twice at once.
        QTRY_VERIFY(saveButton()->isBusy());
        QCOMPARE(saveButton()->toolTip(), QStringLiteral("Saving…"));
        const QString path = files_.filePath(QStringLiteral("saved.wav"));
        answerSaveDialog(path);
        QTRY_VERIFY_WITH_TIMEOUT(!saveButton()->isBusy(), waitMs);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), recordingBytes(url));
        QVERIFY(!AppToast::entries().empty());
        QCOMPARE(AppToast::entries().back()->title, QStringLiteral("Recording saved"));
        QCOMPARE(AppToast::entries().back()->message, ltrIsolated(path));

        // A recording the server no longer has.
        crm_.fault(QUrl(url).path(), 404, QByteArray());
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(AppToast::entries().back()->title, QStringLiteral("Save failed"), waitMs);
        QCOMPARE(AppToast::entries().back()->message, firstStrongIsolated(QStringLiteral("Server returned HTTP 404.")));
        QTRY_VERIFY(!saveButton()->isBusy());

        // A recording whose connection is lost after its first bytes: a failure, never "Recording saved".
        DevFault cut;
        // The answer starts as a normal 200 and breaks off after 4 bytes, which is where the "4
        // of" in the expected message comes from. The status alone therefore cannot tell success,
        // and the length has to be compared.
        cut.tenant = QStringLiteral("acme");
        cut.path = QUrl(url).path();
        cut.status = 200;
        cut.applyFirst = true;
        cut.cutAfter = 4;
        crm_.server.addFault(cut);
        // The newest toast already reads "Save failed" from the 404 above, so waiting for that
        // title would succeed at once. Waiting for the list to grow makes sure that the toast
        // checked is the new one.
        const std::size_t toasts = AppToast::entries().size();
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(AppToast::entries().size() > toasts, waitMs);
        QCOMPARE(AppToast::entries().back()->title, QStringLiteral("Save failed"));
        QVERIFY2(withoutIsolates(AppToast::entries().back()->message)
                     .startsWith(QStringLiteral("The recording arrived incomplete (4 of ")),
                 qPrintable(AppToast::entries().back()->message));
        QTRY_VERIFY(!saveButton()->isBusy());
    }

    // A saved recording is for the user alone, from the row's save and from the dialog's Save as, also where it
    // replaces a file that every user could read.
    void savedRecordingsAreTheUsersAlone_data() {
        QTest::addColumn<bool>("fromDialog");
        QTest::addColumn<bool>("replacing");
        QTest::newRow("row's save, a new file") << false << false;
        QTest::newRow("row's save, over a file all may read") << false << true;
        QTest::newRow("Save as, a new file") << true << false;
        QTest::newRow("Save as, over a file all may read") << true << true;
    }
    void savedRecordingsAreTheUsersAlone() {
        QFETCH(bool, fromDialog);
        QFETCH(bool, replacing);
        // With mask 022 a file created as 0666 ends up as 0644, so a save that merely relied on
        // the defaults would be caught. The mask belongs to the whole process, hence the guard
        // that puts the earlier one back even when a check returns early.
        const mode_t earlier = ::umask(022); // as most desktops have it: new files readable by all
        const auto restore = qScopeGuard([earlier] { ::umask(earlier); });
        // The two flags become digits, as in private_1_0.wav, so each data row has its own file.
        // This also matters for the toast check below, which recognises its toast by the path.
        const QString path = files_.filePath(QStringLiteral("private_%1_%2.wav").arg(fromDialog).arg(replacing));
        QFile::remove(path);
        if (replacing) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
            old.close();
            // Confirms the starting point: the file to be replaced really is readable by all.
            // Otherwise the final check for 0600 would prove nothing about replacing.
            QCOMPARE(fileMode(path), 0644);
        }
        auto window = host(DashboardSection::answeredCalls);
        auto *page = loadedPage<WindowsAnsweredCallsView>(*window);
        int row = 0;
        while (!page->model()->row(row).recordingInfo())
            ++row;
        const QString url = *page->model()->row(row).listenUrl;
        // The row is built again as its save starts and ends: found afresh each time.
        auto rowButton = [&](const QString &name) {
            return page->rowsView()->itemWidget(row)->findChild<QAbstractButton *>(name);
        };
        QStringList played;
        // Installed for both ways of saving, though only the dialog opens the recording. It keeps
        // a real player from starting on the machine that runs the tests.
        PlayerCatcher catcher(&played);
        if (fromDialog) {
            QTest::mouseClick(rowButton(QStringLiteral("play")), Qt::LeftButton);
            CallListenDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = window->findChild<CallListenDialog *>()) != nullptr);
            // Progress 100 means the recording has arrived, so the click on save below acts on a
            // finished download.
            QTRY_COMPARE_WITH_TIMEOUT(dialog->progress(), 100, waitMs);
            QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("listenSave")), Qt::LeftButton);
            answerSaveDialog(path);
            QTRY_VERIFY_WITH_TIMEOUT(
                !AppToast::entries().empty() && AppToast::entries().back()->message == ltrIsolated(path), waitMs);
            dialog->close();
        } else {
            QTest::mouseClick(rowButton(QStringLiteral("save")), Qt::LeftButton);
            answerSaveDialog(path);
            QTRY_VERIFY_WITH_TIMEOUT(
                !static_cast<call_page::SquareButton *>(rowButton(QStringLiteral("save")))->isBusy(), waitMs);
            QCOMPARE(AppToast::entries().back()->title, QStringLiteral("Recording saved"));
        }
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), recordingBytes(url));
        // Owner read and write only. Over an existing file this also shows that the old 0644 was
        // not carried over, which writing into the same file would do.
        QCOMPARE(fileMode(path), 0600);
    }

    // The listen dialog.

    void theDialogOpensThePrivateRecordingAndSavesItsBytes() {
        const QString url = firstListenUrl();
        QVERIFY(!url.isEmpty());
        QStringList played;
        PlayerCatcher catcher(&played);
        QWidget window;
        window.resize(900, 700);
        window.show();
        // The coroutine is started and not awaited, as it need not end before the test goes on.
        // The dialog is looked up on the next line, so it has to exist by the time the call
        // returns.
        runDetached(CallListenDialog::show(&window, QStringLiteral("2026-11-05T09:05:07"), url, QStringLiteral("1001"),
                                           QStringLiteral("00:01:05"), QStringLiteral("+971500000001")));
        auto *dialog = window.findChild<CallListenDialog *>();
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->progress(), 100, waitMs);
        // Nobody has pressed play yet: the dialog opens the recording by itself once it has
        // loaded, and only once.
        QCOMPARE(played.size(), 1);
        const QString file = played.constFirst();
        const QString extension =
            url.endsWith(QStringLiteral(".opus")) ? QStringLiteral(".ogg") : QStringLiteral(".wav");
        // The extension lets the desktop choose a fitting player. An address ending in .opus is
        // stored as .ogg, the container, and others served here as .wav.
        QVERIFY2(file.endsWith(extension), qPrintable(file));
        QCOMPARE(fileMode(file), 0600);
        // The folder is closed to other users too, so they cannot even list the names of the
        // recordings in it.
        QCOMPARE(fileMode(QFileInfo(file).path()), 0700);
        QVERIFY(!file.startsWith(QDir::tempPath() + QStringLiteral("/recording_")));
        save(window, QStringLiteral("listen_dialog_light_en"));

        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("listenPlay")), Qt::LeftButton);
        QTRY_COMPARE(played.size(), 2);
        // Playing again writes a fresh file instead of handing out the first path a second time,
        // so one playing does not depend on the file of another.
        QVERIFY(played.at(0) != played.at(1));

        // Chosen without an extension on purpose: the toast and the file must have exactly the
        // typed path, with nothing appended.
        const QString target = files_.filePath(QStringLiteral("listen_saved"));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("listenSave")), Qt::LeftButton);
        answerSaveDialog(target);
        QTRY_VERIFY_WITH_TIMEOUT(
            !AppToast::entries().empty() && AppToast::entries().back()->message == ltrIsolated(target), waitMs);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), recordingBytes(url));

        // A save still being asked for when the dialog closes writes its file all the same.
        const QString late = files_.filePath(QStringLiteral("listen_saved_after_close"));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("listenSave")), Qt::LeftButton);
        // Closed between the click and the answer to the save dialog. The save must hold what it
        // needs by itself and not through the listen dialog, and the save dialog must stay open
        // without it.
        dialog->close();
        answerSaveDialog(late);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(late), waitMs);
        QFile lateFile(late);
        QVERIFY(lateFile.open(QIODevice::ReadOnly));
        QCOMPARE(lateFile.readAll(), recordingBytes(url));

        // What the application does when it quits.
        QVERIFY(!privateRecordings().isEmpty());
        recording_files::purge();
        QVERIFY(privateRecordings().isEmpty());
    }

    void fetchProgressFollowsTheLength() {
        const QString url = firstListenUrl();
        RecordingFetch fetch;
        QList<int> seen;
        // The callback only collects the percentages. The result names a file on disk and its
        // size, and the two are compared to show that the whole body was written.
        const FetchedRecording recording = await(fetch.fetch(QUrl(url), [&seen](int percent) { seen << percent; }));
        QVERIFY(!fetchedRecordingBytes(recording).isEmpty());
        QCOMPARE(recording.size, QFileInfo(recording.path).size());
        QVERIFY(!seen.isEmpty());
        // A finished fetch stops at 99 and never reports 100. The dialog reaches 100 itself later,
        // so a full bar there means more than that the last byte has come in.
        QCOMPARE(seen.last(), 99);
        QVERIFY(std::all_of(seen.begin(), seen.end(), [](int p) { return p >= 1 && p <= 99; }));
    }

    void failuresShowInTheOverlay_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // 401 and 403 share one message that asks the user to sign in again, while other statuses
        // are shown with their number.
        QTest::newRow("401") << 401 << "Unauthenticated. Please sign in again.";
        QTest::newRow("403") << 403 << "Unauthenticated. Please sign in again.";
        QTest::newRow("404") << 404 << "Server returned HTTP 404.";
    }
    void failuresShowInTheOverlay() {
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString url = firstListenUrl();
        crm_.fault(QUrl(url).path(), status, QByteArray());
        QWidget window;
        window.resize(900, 700);
        window.show();
        runDetached(CallListenDialog::show(&window, {}, url, {}, {}, QStringLiteral("x")));
        auto *dialog = window.findChild<CallListenDialog *>();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->hasError(), waitMs);
        QCOMPARE(dialog->errorMessage(), message);
        QCOMPARE(dialog->progress(), 0);
        // A 401 for a recording must stay a matter of this dialog. The token has to be there
        // still, so the rest of the program keeps working.
        QVERIFY(SharedPref::preferences().getString(QStringLiteral("accessToken"))); // not signed out
        // Retry fetches again, now successfully.
        QStringList played;
        PlayerCatcher catcher(&played);
        // No fault is cleared first: the one queued above was used up by the first fetch, so this
        // second request gets the server's real answer.
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("listenRetry")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->progress(), 100, waitMs);
        QVERIFY(!dialog->hasError());
        dialog->close();
    }

    void aStalledFetchEndsInTheOverlay() {
        const QString url = firstListenUrl();
        // Created after the address has been found, so the list page loads before the clock is
        // replaced. From here on the stall limit passes only when advance() is called.
        FakeClock clock;
        DevFault stall;
        stall.tenant = QStringLiteral("acme");
        stall.path = QUrl(url).path();
        stall.status = 200;
        // Far longer than the dialog's limit, so the server's answer cannot arrive first and end
        // the wait.
        stall.delay = 5min;
        crm_.server.addFault(stall);
        QWidget window;
        window.resize(900, 700);
        window.show();
        runDetached(CallListenDialog::show(&window, {}, url, {}, {}, QStringLiteral("x")));
        auto *dialog = window.findChild<CallListenDialog *>();
        // The bar starts at 1 and not at 0, so a fetch under way can be told from one that failed,
        // which goes back to 0.
        QCOMPARE(dialog->progress(), 1);
        // Checks the limit from both sides: after 29 s there is no error yet, and one more second
        // makes 30 s, at which the fetch gives up. A change of the limit in either direction shows
        // up here.
        clock.advance(29s);
        QVERIFY(!dialog->hasError());
        clock.advance(1s);
        QTRY_VERIFY(dialog->hasError());
        QCOMPARE(dialog->errorMessage(), QStringLiteral("The recording stopped arriving. Please try again."));
        dialog->close();
        crm_.server.clearFaults();
    }

    void closingMidDownloadLeavesNoFile() {
        const QString url = firstListenUrl();
        // Starts with an empty folder, so the count at the end includes only files written here.
        recording_files::purge();
        crm_.fault(QUrl(url).path(), 200, "RIFF-late", false, 1500);
        QStringList played;
        PlayerCatcher catcher(&played);
        QWidget window;
        window.resize(900, 700);
        window.show();
        runDetached(CallListenDialog::show(&window, {}, url, {}, {}, QStringLiteral("x")));
        // Closed while the server holds its answer back.
        QTRY_COMPARE_WITH_TIMEOUT(crm_.server.faultsWaiting(), std::size_t(0), waitMs);
        window.findChild<CallListenDialog *>()->close();
        // A later dialog's recording arrives after the first one would have.
        crm_.fault(QUrl(url).path(), 200, "RIFF-marker", false, 1600);
        runDetached(CallListenDialog::show(&window, {}, url, {}, {}, QStringLiteral("y")));
        QTRY_COMPARE_WITH_TIMEOUT(played.size(), 1, waitMs);
        QFile only(played.constFirst());
        QVERIFY(only.open(QIODevice::ReadOnly));
        QCOMPARE(only.readAll(), QByteArray("RIFF-marker"));
        // One file, the second dialog's. A second file here would be the closed dialog's
        // recording, written although nobody waits for it.
        QCOMPARE(privateRecordings().size(), 1);
        window.findChild<CallListenDialog *>()->close();
    }

    void theTokenStaysWithTheTenantsOrigin() {
        const QString url = firstListenUrl();
        const QByteArray bearer = "Bearer " + SharedPref::preferences().getString("accessToken")->toUtf8();
        // Same server and port, but the host is localhost instead of acme.localhost, which makes
        // it another origin. Since the test server answers for both, its log shows what was sent
        // to each.
        const QString foreign = QStringLiteral("http://localhost:%1/recordings/elsewhere.wav").arg(crm_.port);
        RecordingFetch fetch;
        // Straight to another origin.
        QVERIFY_THROWS_EXCEPTION(RecordingFetchError, await(fetch.fetch(QUrl(foreign))));
        // The request must have gone out, only without the token. Had the fetch refused the
        // address before sending, the check of the authorization alone would say nothing.
        QCOMPARE(crm_.server.requests().back().target, QStringLiteral("/recordings/elsewhere.wav"));
        QVERIFY(crm_.server.requests().back().authorization.isEmpty());
        // Through a redirect from the tenant's own origin.
        DevFault hop;
        hop.tenant = QStringLiteral("acme");
        hop.path = QUrl(url).path();
        // The tenant's own server sends the client on to the foreign host, so the token has to be
        // dropped at the hop even though the first request rightly carried it.
        hop.status = 302;
        hop.location = foreign.toUtf8();
        crm_.server.addFault(hop);
        QVERIFY_THROWS_EXCEPTION(RecordingFetchError, await(fetch.fetch(QUrl(url))));
        const auto &requests = crm_.server.requests();
        QCOMPARE(requests.back().target, QStringLiteral("/recordings/elsewhere.wav"));
        QVERIFY(requests.back().authorization.isEmpty());
        // The request before the last is the one to the tenant's origin. It must carry the token,
        // which shows that the empty header after the redirect is not due to the token being left
        // out altogether.
        QCOMPARE(requests.at(requests.size() - 2).authorization, bearer);
        // Only web addresses are fetched.
        QVERIFY_THROWS_EXCEPTION(RecordingFetchError, await(fetch.fetch(QUrl(QStringLiteral("file:///etc/passwd")))));
    }

    void oneMimeTableNamesTheFiles_data() {
        // Declared as QByteArray, so the rows wrap their literals explicitly: Qt Test turns a bare
        // string literal into a QString, which would not match this column.
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("extension");
        QTest::newRow("ogg") << QByteArray("audio/ogg") << "ogg";
        QTest::newRow("aac") << QByteArray("audio/aac") << "aac";
        // Both the letter case and the parameter after the semicolon must be dropped before the
        // lookup: "Audio/X-WAV; codecs=1" still has to give "wav". Types that are no known audio,
        // or none at all, fall back to mp3.
        QTest::newRow("capital wav with parameter") << QByteArray("Audio/X-WAV; codecs=1") << "wav";
        QTest::newRow("mp4") << QByteArray("audio/mp4") << "m4a";
        QTest::newRow("html") << QByteArray("text/html") << "mp3";
        QTest::newRow("none") << QByteArray() << "mp3";
    }
    void oneMimeTableNamesTheFiles() {
        QFETCH(QByteArray, contentType);
        QFETCH(QString, extension);
        QCOMPARE(recording_files::extensionForMime(RecordingFetch::mimeTypeOf(contentType)), extension);
    }

    void saveNames_data() {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("name");
        // A name made only of forbidden characters and underscores leaves nothing usable, so it
        // becomes "record". In the next row the space turns into an underscore and the plus stays;
        // in the last, an ending that already fits is not added twice, whatever its case.
        QTest::newRow("forbidden only") << "_/:*?_"
                                        << "record.mp3";
        QTest::newRow("number") << "outbound_+971 50"
                                << "outbound_+971_50.mp3";
        QTest::newRow("keeps its ending") << "call.MP3"
                                          << "call.MP3";
    }
    void saveNames() {
        QFETCH(QString, suggested);
        QFETCH(QString, name);
        QCOMPARE(recording_files::saveName(suggested, QStringLiteral("mp3")), name);
    }

    // The desktop's light/dark switch with a list open: the header's title and chips, the toolbar's icons and date
    // button, and the rows in view take the colours of the theme now, and back again.
    void aThemeChangeRestylesAnOpenList_data() {
        QTest::addColumn<int>("section"); // a DashboardSection
        QTest::newRow("missed") << int(DashboardSection::missedCalls);
        QTest::newRow("answered") << int(DashboardSection::answeredCalls);
        QTest::newRow("outbound") << int(DashboardSection::outboundCalls);
    }
    void aThemeChangeRestylesAnOpenList() {
        QFETCH(int, section);
        // A check that fails returns at once, possibly with the dark theme on. The guard brings
        // the light theme back for the tests that follow.
        auto restore = qScopeGuard([] { ThemeApplier::apply(TAppTheme::lightTheme()); });
        auto window = host(DashboardSection(section));
        auto *page = loadedPage<CallListPage>(*window);
        QVERIFY(page && page->header());
        QTRY_VERIFY(page->rowsView()->itemWidget(0));
        // Dark first, as the page was built in the light theme. The second round switches back,
        // which finds widgets that take the new colours once but keep them afterwards.
        for (const bool dark : {true, false}) {
            ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
            // Taken from the page after the switch, so the colours expected below are those of the
            // current theme.
            const call_page::Palette now = call_page::Palette::of(page);
            QCOMPARE(now.dark, dark);
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            const QList<QLabel *> values = page->header()->findChildren<QLabel *>(QStringLiteral("statValue"));
            QVERIFY(!values.isEmpty());
            for (QLabel *value : values)
                QVERIFY2(sameDrawnColor(drawnTextColor(value), now.textPrimary), qPrintable(theme));
            const QList<QLabel *> captions = page->header()->findChildren<QLabel *>(QStringLiteral("statCaption"));
            QCOMPARE(captions.size(), values.size());
            for (QLabel *caption : captions)
                QVERIFY2(sameDrawnColor(drawnTextColor(caption), now.textSecondary), qPrintable(theme));
            for (const QAbstractButton *toggle : {page->tableButton(), page->cardsButton()})
                QVERIFY2(sameDrawnColor(drawnIconColor(toggle->icon()), now.textSecondary),
                         qPrintable(theme + QLatin1Char(' ') + drawnIconColor(toggle->icon()).name()));
            auto *title = page->header()->findChild<QLabel *>(QStringLiteral("pageTitle"));
            QCOMPARE(drawnTextColor(title), now.textPrimary);
            // No date filter: the date button is drawn in the muted text colour, its calendar too.
            auto *date = static_cast<QWidget *>(page->dateButton());
            // Style sheet colours enter a widget's palette only when it is polished, which Qt may
            // put off until it is shown. Without this the palette could still be the earlier one.
            date->ensurePolished();
            QVERIFY2(sameDrawnColor(date->palette().color(QPalette::ButtonText), now.textSecondary), qPrintable(theme));
            QVERIFY2(sameDrawnColor(drawnIconColor(page->dateButton()->icon()), now.textSecondary), qPrintable(theme));
            // The rows in view are made again: none keeps a text colour of the other theme.
            QWidget *row = nullptr;
            QTRY_VERIFY((row = page->rowsView()->itemWidget(0)));
            // The primary text colour of the theme that is not on: near-black 0F172A while dark is
            // on, white while light is on. A label still drawn in it was left over from before the
            // switch.
            const QColor otherPrimary = dark ? QColor(0x0F, 0x17, 0x2A) : QColor(Qt::white);
            bool primaryShown = false;
            for (QLabel *label : row->findChildren<QLabel *>()) {
                const QColor color = drawnTextColor(label);
                QVERIFY2(color != otherPrimary, qPrintable(theme + QLatin1Char(' ') + label->text()));
                primaryShown = primaryShown || color == now.textPrimary;
            }
            // The loop above would also pass for a row without any label in the main text colour.
            // At least one has to use it, so the comparison has something to work on.
            QVERIFY(primaryShown);
        }
    }

    // Cards are as tall as the width allows. At every window height, also those where they fit only without the
    // vertical bar, the cards are laid out once and stay: neither the bar nor the cards come and go again. The
    // list is one page, so that no next page ends the sweep early.
    void cardsSettleAtEveryHeight_data() {
        QTest::addColumn<int>("section"); // a DashboardSection
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        // Three sections, two languages and three widths make 18 rows, named like "missed en
        // 1000", so that a failure tells which layout is affected.
        for (const auto &[section, name] : {std::pair{DashboardSection::missedCalls, "missed"},
                                            std::pair{DashboardSection::answeredCalls, "answered"},
                                            std::pair{DashboardSection::outboundCalls, "outbound"}})
            for (const char *language : {"en", "ar"})
                for (int width : {1000, 1366, 1920})
                    QTest::addRow("%s %s %d", name, language, width)
                        << int(section) << QString::fromLatin1(language) << width;
    }
    void cardsSettleAtEveryHeight() {
        QFETCH(int, section);
        QFETCH(QString, language);
        QFETCH(int, width);
        // The answered calls are served under "inbound", the only one of the three whose address
        // differs from the name of its section.
        const QString endpoint = QStringLiteral("/api/reporting/") +
                                 (section == int(DashboardSection::missedCalls)     ? QStringLiteral("missed")
                                  : section == int(DashboardSection::answeredCalls) ? QStringLiteral("inbound")
                                                                                    : QStringLiteral("outbound"));
        HttpClient plain;
        plain.setDefaultHeader("Authorization",
                               "Bearer " + SharedPref::preferences().getString("accessToken")->toUtf8());
        Json answer =
            await(plain.get(QUrl(QStringLiteral("http://acme.localhost:%1%2").arg(crm_.port).arg(endpoint)))).json();
        // The page numbers can sit at the top or inside nested "data" objects, so this goes down
        // until it finds current_page. For {"data": {"current_page": 1, "data": [...]}} it takes
        // one step. It works by pointer, so the change below is made in the answer itself.
        Json *paging = &answer;
        while (paging->is_object() && !paging->contains("current_page") && paging->contains("data"))
            paging = &(*paging)["data"];
        QVERIFY(paging->is_object() && paging->contains("current_page"));
        (*paging)["last_page"] = (*paging)["current_page"];
        crm_.fault(endpoint, 200, QByteArray::fromStdString(answer.dump()));

        auto window = host(DashboardSection(section), {width, 700});
        LocalizationsScope::of(window.get())->setLocale(AppLocale::fromName(language));
        window->setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        auto *page = loadedPage<CallListPage>(*window);
        QVERIFY(page);
        QVERIFY(!page->listModel()->summary().hasMoreData);
        page->setViewMode(CallRowsView::Mode::cards);
        CallRowsView *rows = page->rowsView();
        QScrollBar *bar = rows->verticalScrollBar();
        // At 700 px the cards must overflow, because the sweep below is worked out from how far
        // the bar can scroll.
        QTRY_VERIFY(bar->maximum() > 0);
        for (int pass = 0; pass < 3; ++pass) { // the layout the loaded page asks for
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        // From the window height at which the view is as tall as the cards beside a bar up to past the height the
        // wider cards need without one (an 8 px bar takes about 3 px from each line of cards).
        const int withBar = window->height() + bar->maximum();
        for (int height = withBar - 8; height <= withBar + 40; height += 4) {
            window->resize(width, height);
            QCoreApplication::processEvents();
            // The state after one round of events is noted and compared after further rounds at
            // the same height. If the bar took width from the cards and the smaller cards then hid
            // the bar again, the two would differ.
            const bool shown = bar->isVisible();
            const int columns = rows->columns();
            QList<QPointer<QWidget>> cards;
            for (int row = 0; row < page->listModel()->rowCount(); ++row)
                if (QWidget *card = rows->itemWidget(row))
                    cards << card;
            QVERIFY(!cards.isEmpty());
            // Layout requests are posted events, and sending them explicitly makes a pending
            // relayout happen now. Events are processed once more afterwards for whatever that
            // relayout sets off.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            const QString at = QStringLiteral("at %1 px").arg(height);
            QVERIFY2(bar->isVisible() == shown, qPrintable(at));
            QVERIFY2(rows->columns() == columns, qPrintable(at));
            // Bar and columns can end as they began while the cards were torn down and rebuilt in
            // between. A null QPointer reveals that.
            for (const QPointer<QWidget> &card : cards)
                QVERIFY2(card, qPrintable(at + QStringLiteral(": a card was made again")));
        }
    }

    void screenshots() {
        if (qEnvironmentVariable("KIVORA_SCREENSHOT_DIR").isEmpty())
            QSKIP("no KIVORA_SCREENSHOT_DIR");
        for (const bool dark : {false, true}) {
            ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
            for (const char *language : {"en", "ar"}) {
                for (const auto &[section, name] : {std::pair{DashboardSection::missedCalls, "missed"},
                                                    std::pair{DashboardSection::answeredCalls, "answered"},
                                                    std::pair{DashboardSection::outboundCalls, "outbound"}}) {
                    auto window = host(section);
                    LocalizationsScope::of(window.get())->setLocale(AppLocale::fromName(QString::fromLatin1(language)));
                    window->setLayoutDirection(QLatin1String(language) == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
                    auto *page = window->findChild<CallListPage *>();
                    QTRY_VERIFY_WITH_TIMEOUT(page->listModel()->summary().status == CallListStatus::success, waitMs);
                    // Waits out the fade-in with some margin, so the picture does not show
                    // half-transparent rows.
                    QTest::qWait(CallListPage::fadeInMs + 300);
                    const QString suffix = QStringLiteral("_%1_%2").arg(dark ? "dark" : "light", language);
                    save(*window, QStringLiteral("page_") + name + QStringLiteral("_table") + suffix);
                    page->setViewMode(CallRowsView::Mode::cards);
                    QTest::qWait(50);
                    save(*window, QStringLiteral("page_") + name + QStringLiteral("_cards") + suffix);
                }
                // One dialog picture for each theme and language, taken after the three pages. The
                // catcher below is needed here too, as the dialog opens its recording when the
                // download ends.
                const QString url = firstListenUrl();
                QStringList played;
                PlayerCatcher catcher(&played);
                QWidget window;
                window.setLayoutDirection(QLatin1String(language) == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
                window.resize(900, 700);
                window.show();
                runDetached(CallListenDialog::show(&window, QStringLiteral("2026-11-05T09:05:07"), url,
                                                   QStringLiteral("1001"), QStringLiteral("00:01:05"),
                                                   QStringLiteral("+971500000001"), QStringLiteral("00:00:07"),
                                                   QStringLiteral("00:01:12")));
                auto *dialog = window.findChild<CallListenDialog *>();
                QTRY_COMPARE_WITH_TIMEOUT(dialog->progress(), 100, waitMs);
                QTest::qWait(300);
                save(window, QStringLiteral("listen_dialog_%1_%2").arg(dark ? "dark" : "light", language));
                dialog->close();
            }
        }
        // The theme is shared by the whole application and the loop ends in the dark one, so the
        // light theme set at the start is put back.
        ThemeApplier::apply(TAppTheme::lightTheme());
    }
};

// Creates the QApplication the widgets need and runs the private slots of the class as tests. The
// moc include after it is required because classes with Q_OBJECT are defined in a source file and
// not in a header.
QTEST_MAIN(CallPagesTest)
#include "test_call_pages.moc"

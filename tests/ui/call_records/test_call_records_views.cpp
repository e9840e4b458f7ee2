/*
 * Opens the date-range filter on a fixed clock, works it by mouse and keyboard, and compares the
 * start and end texts given to its apply callback with exact strings. Each filter test goes
 * through open, which starts the filter's coroutine and returns its panel; the callback fills
 * applied_, and closed_ turns true when the coroutine ends. Tests that read the applied range
 * first wait for the coroutine's end and the dialog's disappearance. All filter tests share one
 * window, so cleanup removes a leftover dialog and restores clock, direction and theme after each
 * row. The lists' loading, error and empty views are built directly, without the filter.
 */
#include "Features/crm_features/answerd_features/presentation/widgets/states/answered_calls_states.h"
#include "Features/crm_features/missed_display/presentation/widgets/states/missed_calls_states.h"
#include "Features/crm_features/outbound_features/presentation/widgets/states/outbound_calls_states.h"
#include "Features/crm_features/shared/presentation/date_range_filter.h"
#include "Features/crm_features/shared/presentation/date_range_pickers.h"
#include "core/app/app_environment.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/run_detached.h"
#include "core/widgets/modal_barrier.h"
#include "support/fake_clock.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest>

using Preset = DateRangeDraft::Preset;

namespace {

// What the apply callback last received. calls tells a close without applying from an apply, and
// would also show a callback that ran twice.
struct Applied {
    int calls = 0;
    QString start;
    QString end;
};

// Turns the end of a coroutine into a flag that QTRY_VERIFY can poll. The task is taken by value
// so that this coroutine's frame owns it while it waits; done must stay valid until the task ends.
// If the task throws, the flag stays false.
QCoro::Task<void> markDone(QCoro::Task<void> task, bool *done) {
    co_await std::move(task);
    *done = true;
}

} // namespace

// The date-range panel through its own buttons (opening, presets, calendar, times, apply and cancel) on a
// clock set to chosen days, and the three lists' state views; both in both themes and directions.
class CallRecordsViewsTest : public QObject {
    Q_OBJECT

    QWidget *window_ = nullptr;
    // Set by open and dropped in cleanup. No test calls open twice, so a new clock is never built
    // while an earlier one is alive.
    std::unique_ptr<FakeClock> clock_;
    Applied applied_;
    bool closed_ = false;
    // Where pictures are written; when empty they are still painted and checked, but not kept.
    QString saveDir_;

    // Starts the filter and returns its panel, or null when no dialog is found. The dialog is
    // looked up without turning the event loop first, so showDesktop has to create it before it
    // first suspends.
    DateRangeFilterPanel *open(const QDateTime &now, std::optional<QString> start = std::nullopt,
                               std::optional<QString> end = std::nullopt,
                               std::optional<QDateTime> maxDate = std::nullopt) {
        // The clock comes before the panel, because an empty filter takes its days from the
        // current date.
        clock_ = std::make_unique<FakeClock>(now);
        // Results of an earlier test must not satisfy this one's waits and comparisons.
        applied_ = {};
        closed_ = false;
        runDetached(markDone(DateRangeFilter::showDesktop(
                                 window_,
                                 [this](const QString &from, const QString &to) {
                                     ++applied_.calls;
                                     applied_.start = from;
                                     applied_.end = to;
                                 },
                                 QStringLiteral("Filter answered calls"), start, end, maxDate),
                             &closed_));
        DateRangeFilterDialog *dialog = DateRangeFilter::openDialog(window_);
        return dialog ? dialog->panel() : nullptr;
    }

    // Clicks the button with this object name. A failed QVERIFY here returns from press only: the
    // test is marked failed, but its caller carries on.
    void press(DateRangeFilterPanel *panel, const char *name) {
        auto *button = panel->findChild<QPushButton *>(QString::fromLatin1(name));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Applies, then waits for both the coroutine's end and the dialog's removal, which need not
    // happen in the same turn of the event loop. Read applied_ after this returns.
    void applyAndClose(DateRangeFilterPanel *panel) {
        press(panel, "applyButton");
        QTRY_VERIFY(closed_);
        QTRY_VERIFY(!DateRangeFilter::openDialog(window_));
    }

    // Grabs the widget even when no folder is set, so a plain run exercises the painting code too.
    void save(QWidget &widget, const QString &name) {
        const QImage picture = widget.grab().toImage();
        QVERIFY(!picture.isNull());
        if (!saveDir_.isEmpty())
            QVERIFY(picture.save(QDir(saveDir_).filePath(name + QStringLiteral(".png"))));
    }

private Q_SLOTS:
    void initTestCase() {
        AppEnvironment::set({QString::fromLocal8Bit(qgetenv("KIVORA_SOURCE_DIR")), {}, nullptr});
        saveDir_ = QString::fromLocal8Bit(qgetenv("KIVORA_SCREENSHOT_DIR"));
        ThemeApplier::apply(TAppTheme::lightTheme());
        // One window serves every filter test. It is shown and exposed before the first test
        // because the simulated clicks and the focus lookup need a visible window.
        window_ = new QWidget;
        window_->resize(1100, 860);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    void cleanupTestCase() { delete window_; }

    // Runs after each test and each data row, failed ones included. A dialog still open is deleted
    // at once, so the next open cannot find the old one, and the clock goes only after the dialog.
    void cleanup() {
        if (DateRangeFilterDialog *dialog = DateRangeFilter::openDialog(window_))
            delete dialog;
        clock_.reset();
        QApplication::setLayoutDirection(Qt::LeftToRight);
        ThemeApplier::apply(TAppTheme::lightTheme());
    }

    void openedEmptyItIsTodayAsWholeDay() {
        DateRangeFilterPanel *panel = open(QDateTime(QDate(2026, 3, 5), QTime(10, 30)));
        QVERIFY(panel);
        QVERIFY(!panel->draft().includeTime());
        QVERIFY(!panel->timeEditorsShown());
        QCOMPARE(panel->fromText(), QStringLiteral("Thu, Mar 5, 2026"));
        QCOMPARE(panel->toText(), QStringLiteral("Thu, Mar 5, 2026"));
        applyAndClose(panel);
        QCOMPARE(applied_.calls, 1);
        // Month and day are written without leading zeros, while the time is padded.
        QCOMPARE(applied_.start, QStringLiteral("2026-3-5 00:00:00"));
        QCOMPARE(applied_.end, QStringLiteral("2026-3-5 23:59:59"));
    }

    // The end time decides whether a range counts as whole days. Both first rows start at
    // midnight: an end of 23:59:00 leaves the times off, one of 23:58:59 switches them on and adds
    // "12:00 AM" to the start's text. A date without a time is accepted, and unreadable input
    // falls back to the clock's today, March 5.
    void theInitialTimesDecideTheSwitch_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("includeTime");
        QTest::addColumn<QString>("from");
        QTest::newRow("end at 23:59:00") << "2026-3-1 00:00:00"
                                         << "2026-3-2 23:59:00" << false << "Sun, Mar 1, 2026";
        QTest::newRow("end at 23:58:59") << "2026-3-1 00:00:00"
                                         << "2026-3-2 23:58:59" << true << "Sun, Mar 1, 2026 12:00 AM";
        QTest::newRow("a date alone") << "2026-03-01"
                                      << "2026-3-2 23:59:59" << false << "Sun, Mar 1, 2026";
        QTest::newRow("unreadable") << "soon"
                                    << "" << false << "Thu, Mar 5, 2026";
    }
    void theInitialTimesDecideTheSwitch() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, includeTime);
        QFETCH(QString, from);
        // The unreadable row's end is an empty string inside the optional, not a missing value.
        // This panel is never applied; cleanup deletes it.
        DateRangeFilterPanel *panel = open(QDateTime(QDate(2026, 3, 5), QTime(10, 30)), start, end);
        QCOMPARE(panel->draft().includeTime(), includeTime);
        QCOMPARE(panel->timeEditorsShown(), includeTime);
        QCOMPARE(panel->fromText(), from);
    }

    void presetsGiveTheirRanges_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("maxDate"); // invalid: none
        QTest::addColumn<int>("preset");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        const QDateTime leap(QDate(2024, 2, 10), QTime(15, 0));
        const QDateTime december(QDate(2025, 12, 3), QTime(8, 0));
        QTest::newRow("today") << leap << QDateTime() << int(Preset::today) << "2024-2-10 00:00:00"
                               << "2024-2-10 23:59:59";
        QTest::newRow("yesterday") << leap << QDateTime() << int(Preset::yesterday) << "2024-2-9 00:00:00"
                                   << "2024-2-9 23:59:59";
        // Today counts as one of the seven days: February 4 to 10.
        QTest::newRow("last 7 days") << leap << QDateTime() << int(Preset::last7) << "2024-2-4 00:00:00"
                                     << "2024-2-10 23:59:59";
        // Twenty days from January 12 to 31 and ten in February make thirty, today included.
        QTest::newRow("last 30 days") << leap << QDateTime() << int(Preset::last30) << "2024-1-12 00:00:00"
                                      << "2024-2-10 23:59:59";
        // Without a latest day the range runs to the month's end, past today: February 29 in a
        // leap year.
        QTest::newRow("this month, leap February")
            << leap << QDateTime() << int(Preset::thisMonth) << "2024-2-1 00:00:00"
            << "2024-2-29 23:59:59";
        QTest::newRow("this month, December")
            << december << QDateTime() << int(Preset::thisMonth) << "2025-12-1 00:00:00"
            << "2025-12-31 23:59:59";
        // The latest day limits the end to February 10 instead of 29. Only its date matters: the
        // end is 23:59:59, not the 15:00 passed in.
        QTest::newRow("this month, capped at today") << leap << leap << int(Preset::thisMonth) << "2024-2-1 00:00:00"
                                                     << "2024-2-10 23:59:59";
        // All time has a fixed first day and ends with today.
        QTest::newRow("all time") << december << QDateTime() << int(Preset::allTime) << "2023-4-1 00:00:00"
                                  << "2025-12-3 23:59:59";
        // Yesterday, February 9, lies wholly after the latest day, February 1, so both ends are
        // pulled back to the last second of that day. The start therefore loses its midnight, and
        // the 09:00 of the latest day plays no part.
        QTest::newRow("yesterday after the latest day")
            << leap << QDateTime(QDate(2024, 2, 1), QTime(9, 0)) << int(Preset::yesterday) << "2024-2-1 23:59:59"
            << "2024-2-1 23:59:59";
    }
    void presetsGiveTheirRanges() {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, maxDate);
        QFETCH(int, preset);
        QFETCH(QString, start);
        QFETCH(QString, end);
        DateRangeFilterPanel *panel =
            open(now, std::nullopt, std::nullopt, maxDate.isValid() ? std::optional<QDateTime>(maxDate) : std::nullopt);
        // A preset only changes the draft; nothing reaches the callback until Apply is pressed.
        QTest::mouseClick(panel->presetButton(Preset(preset)), Qt::LeftButton);
        applyAndClose(panel);
        QCOMPARE(applied_.start, start);
        QCOMPARE(applied_.end, end);
    }

    // With no latest day the calendar allows one day past the clock's March 5; with one, it stops
    // on that day.
    void theCalendarEndsOnTheLatestDay_data() {
        QTest::addColumn<bool>("capped");
        QTest::addColumn<QDate>("lastDay");
        QTest::newRow("without a latest day: tomorrow") << false << QDate(2026, 3, 6);
        QTest::newRow("latest day today") << true << QDate(2026, 3, 5);
    }
    void theCalendarEndsOnTheLatestDay() {
        QFETCH(bool, capped);
        QFETCH(QDate, lastDay);
        const QDateTime now(QDate(2026, 3, 5), QTime(10, 30));
        DateRangeFilterPanel *panel =
            open(now, std::nullopt, std::nullopt, capped ? std::optional<QDateTime>(now) : std::nullopt);
        RangeCalendarCard *calendar = panel->openCalendar();
        QCOMPARE(calendar->calendar()->minimumDate(), QDate(2023, 1, 1));
        QCOMPARE(calendar->calendar()->maximumDate(), lastDay);
        calendar->pick(QDate(2026, 2, 20));
        calendar->pick(QDate(2026, 2, 3)); // the later click may be the earlier day
        // Confirming hands the two picked days to the panel, which then applies them as whole days
        // in date order.
        QTest::mouseClick(calendar->findChild<QPushButton *>(QStringLiteral("rangeCardConfirm")), Qt::LeftButton);
        applyAndClose(panel);
        QCOMPARE(applied_.start, QStringLiteral("2026-2-3 00:00:00"));
        QCOMPARE(applied_.end, QStringLiteral("2026-2-20 23:59:59"));
    }

    // The start is set to 15:30 and the end to 9:15 on the same day. The start gets second 00 and
    // the end second 59 before the two are put in order, and the seconds stay with their times:
    // the applied range is 09:15:59 to 15:30:00.
    void swappedTimesAreOrderedOnApply() {
        DateRangeFilterPanel *panel = open(QDateTime(QDate(2026, 3, 5), QTime(10, 30)));
        panel->setIncludeTime(true);
        QTRY_VERIFY(panel->timeEditorsShown());
        // True picks the start time, false the end time.
        TimePickerCard *start = panel->pickTime(true);
        start->editor()->setTime(QTime(15, 30));
        QTest::mouseClick(start->findChild<QPushButton *>(QStringLiteral("rangeCardConfirm")), Qt::LeftButton);
        TimePickerCard *end = panel->pickTime(false);
        QCOMPARE(end->editor()->displayFormat(), QStringLiteral("h:mm AP"));
        end->editor()->setTime(QTime(9, 15));
        QTest::mouseClick(end->findChild<QPushButton *>(QStringLiteral("rangeCardConfirm")), Qt::LeftButton);
        // A cancelled card must leave the end at 9:15; the text checked below would otherwise read
        // 1:00 AM.
        TimePickerCard *cancelled = panel->pickTime(false);
        cancelled->editor()->setTime(QTime(1, 0));
        QTest::mouseClick(cancelled->findChild<QPushButton *>(QStringLiteral("rangeCardCancel")), Qt::LeftButton);
        QCOMPARE(panel->toText(), QStringLiteral("Thu, Mar 5, 2026 9:15 AM"));
        applyAndClose(panel);
        QCOMPARE(applied_.start, QStringLiteral("2026-3-5 09:15:59"));
        QCOMPARE(applied_.end, QStringLiteral("2026-3-5 15:30:00"));
    }

    // Switching times off keeps the days and drops the hours: 08:00:00 on March 1 becomes
    // 00:00:00, and 17:30:59 on March 4 becomes 23:59:59.
    void switchingTimesOffGoesBackToWholeDays() {
        DateRangeFilterPanel *panel = open(QDateTime(QDate(2026, 3, 5), QTime(10, 30)),
                                           QStringLiteral("2026-3-1 08:00:00"), QStringLiteral("2026-3-4 17:30:59"));
        // The given hours must have switched times on, or turning them off below would prove
        // nothing.
        QVERIFY(panel->draft().includeTime());
        panel->setIncludeTime(false);
        QTRY_VERIFY(!panel->timeEditorsShown());
        applyAndClose(panel);
        QCOMPARE(applied_.start, QStringLiteral("2026-3-1 00:00:00"));
        QCOMPARE(applied_.end, QStringLiteral("2026-3-4 23:59:59"));
    }

    void closingAnyOtherWayAppliesNothing_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("close button") << 1;
        QTest::newRow("barrier") << 2;
        QTest::newRow("Escape") << 3;
    }
    void closingAnyOtherWayAppliesNothing() {
        QFETCH(int, way);
        DateRangeFilterPanel *panel = open(QDateTime(QDate(2026, 3, 5), QTime(10, 30)));
        // Changes the draft first, so there is a choice that closing has to discard.
        QTest::mouseClick(panel->presetButton(Preset::last7), Qt::LeftButton);
        ModalBarrier *barrier = ModalBarrier::of(DateRangeFilter::openDialog(window_));
        QVERIFY(barrier);
        // Escape goes to whichever widget has the focus, not straight to the dialog, so it has to
        // take effect from there.
        if (way == 0)
            press(panel, "cancelButton");
        else if (way == 1)
            press(panel, "closeButton");
        else if (way == 2)
            QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(10, 10));
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The coroutine must end on these ways out too, or whoever awaits the filter would wait
        // forever.
        QTRY_VERIFY(closed_);
        QTRY_VERIFY(!DateRangeFilter::openDialog(window_));
        QCOMPARE(applied_.calls, 0);
    }

    void stateViewsShowTheirListsTexts() {
        int retries = 0;
        int clears = 0;
        // The three lists reuse class names, so the namespace tells which list a view belongs to,
        // not the class name: the loading view named for answered calls in outbound_features
        // speaks of outbound calls.
        missed_display::MissedCallsErrorState missed(QStringLiteral("Unexpected error: x"), [&] { ++retries; });
        answerd_features::MissedCallsErrorState answered(QStringLiteral("x"), {});
        outbound_features::MissedCallsErrorState outbound(QStringLiteral("x"), {});
        QCOMPARE(missed.title(), QStringLiteral("Something went wrong"));
        QCOMPARE(answered.title(), missed.title());
        QVERIFY(missed.messageIsBoxed() && answered.messageIsBoxed());
        QCOMPARE(outbound.title(), QStringLiteral("Error Loading Data"));
        QVERIFY(!outbound.messageIsBoxed());
        QTest::mouseClick(missed.retryButton(), Qt::LeftButton);
        QCOMPARE(retries, 1);

        // When no search is active the query is left out of the view and there is no button to
        // clear it, so clearSearchButton is null.
        const answerd_features::AnsweredCallsEmptyState plain(false, QStringLiteral("ignored"), {});
        QVERIFY(!plain.clearSearchButton());
        QCOMPARE(plain.title(), QStringLiteral("No answered calls"));
        outbound_features::OutboundCallsEmptyState searched(true, QStringLiteral("Omar"), [&] { ++clears; });
        QCOMPARE(searched.title(), QStringLiteral("No results found"));
        QCOMPARE(searched.message(), QStringLiteral("No outbound calls match \"Omar\""));
        QTest::mouseClick(searched.clearSearchButton(), Qt::LeftButton);
        QCOMPARE(clears, 1);
        // The text is compared exactly, with a capital A that the empty view's title does not
        // have.
        QCOMPARE(answerd_features::AnsweredCallsEmptyState(true, QStringLiteral("a"), {}).message(),
                 QStringLiteral("No Answered calls match \"a\""));
        QCOMPARE(outbound_features::AnsweredCallsLoadingState().text(), QStringLiteral("Loading outbound calls..."));
        QCOMPARE(missed_display::MissedCallsLoadingState().text(), QStringLiteral("Loading missed calls..."));
    }

    void paintsInBothThemesAndDirections_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("rtl light") << false << true;
        QTest::newRow("rtl dark") << true << true;
    }
    void paintsInBothThemesAndDirections() {
        QFETCH(bool, dark);
        QFETCH(bool, rightToLeft);
        // Makes the row's name fit for a file name: "rtl dark" becomes rtl_dark.
        const QString variant = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), '_');
        ThemeData theme = dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme();
        if (rightToLeft)
            theme = theme.withFontFamily(TAppTheme::arabicFontFamily);
        // Theme and direction are set before any widget of this row is built; cleanup puts both
        // back.
        ThemeApplier::apply(theme);
        QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);

        // Neither time is a whole-day bound, so the panel opens with its time editors in the
        // picture.
        DateRangeFilterPanel *panel = open(QDateTime(QDate(2026, 3, 5), QTime(10, 30)),
                                           QStringLiteral("2026-3-1 08:30:00"), QStringLiteral("2026-3-4 17:45:59"));
        DateRangeFilterDialog *dialog = DateRangeFilter::openDialog(window_);
        QVERIFY(dialog && ModalBarrier::of(dialog));
        // Turns the event loop for a moment so that pending layout and paint events run before the
        // picture is taken.
        QTest::qWait(50);
        save(*window_, QStringLiteral("date_range_panel_") + variant);
        panel->openCalendar();
        QTest::qWait(50);
        save(*window_, QStringLiteral("date_range_calendar_") + variant);
        // The sheet is looked up through the same window, so the desktop dialog has to be gone
        // first. panel goes with it and must not be used below.
        delete dialog;

        // The sheet form of the phone layout.
        bool sheetClosed = false;
        runDetached(markDone(DateRangeFilter::showMobile(window_, std::nullopt, std::nullopt, std::nullopt, {},
                                                         QStringLiteral("Filter performance")),
                             &sheetClosed));
        DateRangeFilterDialog *sheet = DateRangeFilter::openDialog(window_);
        QVERIFY(sheet && sheet->isSheet() && ModalBarrier::of(sheet));
        // Along the bottom edge, at the window's full width.
        QCOMPARE(sheet->geometry().bottom(), window_->rect().bottom());
        QCOMPARE(sheet->width(), window_->width());
        QTest::qWait(50);
        save(*window_, QStringLiteral("date_range_sheet_") + variant);
        // Deleted without Apply or Cancel, the sheet must still let its coroutine end. sheetClosed
        // is a local that markDone writes through a pointer, hence the wait.
        delete sheet;
        QTRY_VERIFY(sheetClosed);

        QWidget states;
        states.resize(1320, 760);
        states.setAutoFillBackground(true);
        // Installed on states, the grid makes the views added to it children of states, which
        // deletes them at the end of the test.
        auto *grid = new QGridLayout(&states);
        grid->addWidget(new missed_display::MissedCallsLoadingState, 0, 0);
        grid->addWidget(new missed_display::MissedCallsErrorState(
                            QStringLiteral("Unexpected error: Exception: Unexpected error occurred"), {}),
                        0, 1);
        grid->addWidget(new missed_display::MissedCallsEmptyState(false, {}, {}), 0, 2);
        // A search without results, shown beside the plain empty view to its left.
        grid->addWidget(new missed_display::MissedCallsEmptyState(true, QStringLiteral("+97150"), {}), 0, 3);
        grid->addWidget(new outbound_features::AnsweredCallsLoadingState, 1, 0);
        grid->addWidget(new outbound_features::MissedCallsErrorState(
                            QStringLiteral("Unexpected error: Exception: Unexpected error occurred"), {}),
                        1, 1);
        grid->addWidget(new outbound_features::OutboundCallsEmptyState(false, {}, {}), 1, 2);
        grid->addWidget(new answerd_features::AnsweredCallsEmptyState(true, QStringLiteral("Omar"), {}), 1, 3);
        states.show();
        QVERIFY(QTest::qWaitForWindowExposed(&states));
        QTest::qWait(50);
        save(states, QStringLiteral("call_list_states_") + variant);
    }
};

// The test class is declared in this .cpp, so its moc output is included below; without it the
// Q_OBJECT members would have no definitions.
QTEST_MAIN(CallRecordsViewsTest)
#include "test_call_records_views.moc"

// The dial panel's views over the process's controller, offscreen. Where a test sets the
// controller's state by hand (Cubit::emit), that stands in for the SIP events that would lead there;
// what is checked is only how the views render and route that state.

#include "Features/agent_status/presentation/compact_status_dropdown.h"
#include "Features/dial_features/dial_panel/logic/call_failure.h"
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/call_audio_marks.h"
#include "Features/dial_features/dial_panel/presentation/call_controls.h"
#include "Features/dial_features/dial_panel/presentation/call_controls_row.h"
#include "Features/dial_features/dial_panel/presentation/call_header.h"
#include "Features/dial_features/dial_panel/presentation/caller_info.h"
#include "Features/dial_features/dial_panel/presentation/desktop_dial_panel.h"
#include "Features/dial_features/dial_panel/presentation/dial_controls.h"
#include "Features/dial_features/dial_panel/presentation/dial_number_field.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_bar.h"
#include "Features/dial_features/dial_panel/presentation/dial_view.h"
#include "Features/dial_features/dial_panel/presentation/hangup_section.h"
#include "Features/dial_features/dial_panel/presentation/in_call_keypad.h"
#include "Features/dial_features/dial_panel/presentation/in_call_view.h"
#include "Features/dial_features/dial_panel/presentation/incoming_caller.h"
#include "Features/dial_features/dial_panel/presentation/keyboard_hint.h"
#include "Features/dial_features/dial_panel/presentation/number_display.h"
#include "Features/dial_features/dial_panel/presentation/number_entry_rules.h"
#include "Features/dial_features/dial_panel/presentation/windows_incoming_call_panel.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/layout/logic/current_permissions.h"
#include "Features/layout/logic/phone_panel_columns.h"
#include "Features/layout/presentation/phone_side_panel.h"
#include "core/app/app_environment.h"
#include "core/localization/localizations_scope.h"
#include "core/services/dialpad_service.h"
#include "core/services/shared_pref.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/permission_prompt_bar.h"
#include "services/error_log_service.h"
#include "support/bidi_check.h"
#include "support/drawn_text.h"
#include "support/fake_clock.h"
#include "support/glyph_check.h"
#include "support/shown_text.h"
#include "unit/server/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using kivora::sip::CallState;
using server_test::await;

// Lets a whole state be a column of test data, as audioMarksStayBesideTheControls_data() has it.
Q_DECLARE_METATYPE(DialPanelState)

namespace {

// Digits of the in-call strip that the far end took.
QList<DtmfDigit> dialViewsSentDigits(const QString &digits) {
    QList<DtmfDigit> sent;
    for (QChar digit : digits)
        sent << DtmfDigit{int(sent.size()) + 1, digit, DtmfDigitStatus::sent};
    return sent;
}

// A window in a language holding one dial panel over controller.
struct PanelWindow {
    QWidget window;
    DesktopDialPanel *panel = nullptr;

    // The language is set on the window before the panel is built inside it, so the panel's first
    // view already has its words in that language. A test that wants the panel to open on a
    // certain state sets that state on the controller before making this window.
    PanelWindow(DialPanelController &controller, const QString &language = QStringLiteral("en"),
                QSize size = {340, 720}) {
        (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(language));
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        panel = new DesktopDialPanel(controller, false, &window);
        window.layout()->addWidget(panel);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Both look at the view shown now and give null when it is of the other kind. A change of
    // state may replace the view, so a pointer kept from before should be fetched again.
    DialView *dial() const { return qobject_cast<DialView *>(panel->currentView()); }
    InCallView *call() const { return qobject_cast<InCallView *>(panel->currentView()); }
    // Needs the dial view on show: dial() is used without a check and is null during a call.
    DialNumberField *field() const { return dial()->numberDisplay()->field(); }
};

// The log belongs to the process and keeps entries of earlier tests, so callers take the count
// before and after and compare the two. The prefix is part of the stored message and is added
// here.
int crashEntries(const QString &message) {
    int count = 0;
    for (const LogEntry &entry : ErrorLogService::instance().recentEntries())
        count += entry.message == QStringLiteral("[CRASH] ") + message;
    return count;
}

// The base of most call tests: a call to 1002 that the agent dialled, confirmed, 1 minute 5
// seconds long, with numbers shown. The panel shows it as the inCallDial variant, not as inCall.
DialPanelState confirmedOutgoingCall() {
    DialPanelState state;
    state.showCid = true;
    state.isRegistered = true;
    state.isInCall = true;
    state.callConfirmed = true;
    state.callDirection = QStringLiteral("outgoing");
    state.currentCallState = CallState::Confirmed;
    state.callNum = QStringLiteral("1002");
    state.numberText = QStringLiteral("1002");
    state.callDuration = QStringLiteral("01:05");
    return state;
}

// showCid is not set here, so a test whose result depends on the number being shown or hidden must
// set it itself.
DialPanelState ringingIncomingCall() {
    DialPanelState state;
    state.isRegistered = true;
    state.isInCall = true;
    state.isRinging = true;
    state.callDirection = QStringLiteral("incoming");
    state.currentCallState = CallState::Progress;
    state.remoteIdentity = QStringLiteral("sip:0123@pbx.test");
    state.callNum = QStringLiteral("0123");
    return state;
}

// The moment after dialling: a call is being placed, but isInCall and currentCallState are left at
// their defaults.
DialPanelState placingOutgoingCall() {
    DialPanelState state;
    state.showCid = true;
    state.isRegistered = true;
    state.isPlacingCall = true;
    state.isConnecting = true;
    state.remoteIdentity = QStringLiteral("1003");
    return state;
}

// The ringing call once the agent answered it, as the call's events publish it.
DialPanelState answeredIncomingCall() {
    // Starts from the ringing state, so the direction, the number and isInCall stay as they were.
    // hasUserAcceptedCall together with the incoming direction leads to the inCall variant.
    DialPanelState state = ringingIncomingCall();
    state.isRinging = false;
    state.hasUserAcceptedCall = true;
    state.isConnecting = true;
    return state;
}

void clickControl(QWidget *control) { QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center()); }

// The control's full place in the panel's coordinates, even where a scroll area cuts it off;
// shownPlaceInDialPanel() gives the part that shows.
QRect placeInPanel(const QWidget *control, const DesktopDialPanel *panel) {
    return {control->mapTo(panel, QPoint(0, 0)), control->size()};
}

// What shows of a control in the panel: its place cut to every widget above it, a scrolled part's
// viewport among them.
QRect shownPlaceInDialPanel(const QWidget *control, const DesktopDialPanel *panel) {
    QRect place = control->rect();
    // Each step moves the rectangle into the parent's coordinates and then cuts it to the parent.
    // A button 40 px high at y 30 of a 50 px viewport keeps 20 px. The control must lie inside the
    // panel, since the loop ends only when it reaches it.
    for (const QWidget *w = control; w != panel; w = w->parentWidget()) {
        place.translate(w->pos());
        place &= w->parentWidget()->rect();
    }
    return place;
}

// Where the panel shows its view: the whole panel, or the room above a bar.
QRect dialPanelViewArea(const DesktopDialPanel *panel) {
    const auto *area = panel->findChild<QScrollArea *>(QStringLiteral("dialPanelScroll"));
    // An empty rectangle, should the scroll area not be found, makes the comparisons with the
    // panel's rectangle fail rather than crash.
    return area ? area->geometry() : QRect();
}

} // namespace

class DialPanelViewsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Made anew in init() and destroyed in cleanup(). The windows are local to the test functions,
    // so they are gone before the controller they use.
    std::unique_ptr<DialPanelController> controller_;

    void setState(const DialPanelState &state) { controller_->emit(state); }
    // An agent who could place a call but has none: the starting point for the dial view, and what
    // "the call ended" means in these tests.
    DialPanelState registered(bool showCid = true) const {
        DialPanelState state;
        state.isRegistered = true;
        state.showCid = showCid;
        return state;
    }

private Q_SLOTS:
    void initTestCase() {
        // The source folder comes from the environment and is set before the fonts and the theme
        // are installed, as both may need files from it.
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
        server_test::openFreshPreferences(dir_);
    }

    // Each row starts from the same ground. Some tests store preferences and some turn the
    // application's direction, both of which would otherwise carry over to the next row.
    void init() {
        await(SharedPref::preferences().clearPreferences());
        // An agent with the phone, as the workspace's permission poll would leave the rights.
        currentUserPermissions().setValue({QStringLiteral("phone")});
        // Made after the preferences are cleared and the rights are set, so whatever it reads at
        // the start is this row's and not the last one's.
        controller_ = std::make_unique<DialPanelController>();
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void cleanup() { controller_.reset(); }

    // The paste button and the keyboard's paste follow one rule.
    void pasteNormalisesTheNumber_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("byKeyboard");
        // Thirteen rows, each run by both ways of pasting, make 26 cases. For a mobile number +20
        // or 20 turns into one leading 0, so +201012345678 becomes 01012345678, while
        // 00201012345678 loses just its first 0. Text with a star or a hash keeps those signs, and
        // the number behind a star code is not rewritten: *67 +201012345678 loses only its space.
        const struct {
            const char *name;
            QString clipboard;
            QString expected;
        } rows[] = {
            {"plus 20 and a mobile number", QStringLiteral("+201012345678"), QStringLiteral("01012345678")},
            {"20 and a mobile number", QStringLiteral("201012345678"), QStringLiteral("01012345678")},
            {"ten digits without 0", QStringLiteral("1012345678"), QStringLiteral("01012345678")},
            {"0020 loses one 0", QStringLiteral("00201012345678"), QStringLiteral("0201012345678")},
            {"extension unchanged", QStringLiteral("12345"), QStringLiteral("12345")},
            {"Arabic-Indic digits", QString::fromUtf16(u"٠١٠١٢٣٤٥٦٧٨"), QStringLiteral("01012345678")},
            {"Arabic-Indic with +20", QString::fromUtf16(u"+٢٠١٠١٢٣٤٥٦٧٨"), QStringLiteral("01012345678")},
            {"spaces dashes brackets", QStringLiteral("(010) 1234-5678"), QStringLiteral("01012345678")},
            {"no digits changes nothing", QStringLiteral("call me"), QString()},
            {"feature code keeps star and hash", QStringLiteral("*72#"), QStringLiteral("*72#")},
            {"star code and a number", QStringLiteral("*67 1002"), QStringLiteral("*671002")},
            {"star code and a mobile number", QStringLiteral("*67 +201012345678"), QStringLiteral("*67+201012345678")},
            {"hash after an extension", QStringLiteral("1002#"), QStringLiteral("1002#")},
        };
        for (const auto &row : rows) {
            for (const bool byKeyboard : {false, true}) {
                QTest::addRow("%s, %s", row.name, byKeyboard ? "Ctrl+V" : "paste button")
                    << row.clipboard << row.expected << byKeyboard;
            }
        }
    }
    void pasteNormalisesTheNumber() {
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        QFETCH(bool, byKeyboard);
        // State first, then the window, so the dial view with its field is there when the paste
        // comes.
        setState(registered());
        PanelWindow w(*controller_);
        QGuiApplication::clipboard()->setText(clipboard);
        // The keyboard's way needs the focus in the field; the button's way must work without it.
        if (byKeyboard) {
            w.field()->setFocus();
            QTest::keyClick(w.field(), Qt::Key_V, Qt::ControlModifier);
        } else {
            auto *paste = w.panel->findChild<InlinePasteButton *>();
            QVERIFY(paste && paste->isVisible());
            clickControl(paste);
        }
        // The field is what the agent sees and numberText is what the controller holds, so both
        // must have the cleaned number. For "call me" both stay empty.
        QCOMPARE(w.field()->text(), expected);
        QCOMPARE(controller_->state().numberText, expected);
    }

    // A bar that comes while the panel is hidden (the window in the tray, the side panel closed)
    // shows once the panel is shown again.
    void barsWaitForThePanelToShow_data() {
        QTest::addColumn<bool>("hiddenFirst");
        QTest::newRow("panel shown") << false;
        QTest::newRow("panel hidden, then shown") << true;
    }
    // The same notice is raised in both rows; only the moment it may show differs.
    void barsWaitForThePanelToShow() {
        QFETCH(bool, hiddenFirst);
        setState(registered());
        PanelWindow w(*controller_);
        if (hiddenFirst)
            w.window.hide();
        controller_->placeCall(); // the field is empty
        auto *bar = w.panel->bar();
        // While the window is hidden the bar must not count as showing, or its time could run out
        // unseen.
        QCOMPARE(bar->isShowingBar(), !hiddenFirst);
        if (hiddenFirst) {
            w.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        }
        QVERIFY(bar->isShowingBar());
        QCOMPARE(bar->text(), QStringLiteral("Please enter a number"));
    }

    // A bar kept while the panel was hidden belongs to its call: another call that rings or is placed
    // drops it, and a bar about an action on the call goes when that call ends. Any other shows when
    // the panel is shown again.
    void aBarKeptWhileHiddenBelongsToItsCall_data() {
        QTest::addColumn<bool>("inCallFirst");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("meanwhile"); // "rings", "placed", "ends" or "nothing"
        QTest::addColumn<QString>("shown");     // the bar on showing; empty: none
        QTest::addColumn<int>("problem");       // CallProblem
        // The kinds and problems travel as int, a type test columns take without being declared,
        // and are cast back where the notice is sent.
        const int callFailed = int(DialPanelNoticeKind::callFailed);
        const int holdFailed = int(DialPanelNoticeKind::holdFailed);
        const int transferFailed = int(DialPanelNoticeKind::transferFailed);
        const int finishCall = int(DialPanelNoticeKind::finishCurrentCall);
        const QString busy = QStringLiteral("Busy Here");
        const int none = int(CallProblem::none);
        const int busyLine = int(CallProblem::busy);
        const int refused = int(CallProblem::notSupported);
        QTest::newRow("failed call, another rings")
            << false << callFailed << QString() << "rings" << QString() << busyLine;
        QTest::newRow("failed call, another is placed")
            << false << callFailed << QString() << "placed" << QString() << busyLine;
        QTest::newRow("failed call, nothing else") << false << callFailed << QString() << "nothing"
                                                   << "Call failed: the line is busy" << busyLine;
        // A failed call is told after the call has gone, so its bar outlives the end. The refused
        // hold, the failed transfer and the failed answer below are about something done to a call
        // that no longer exists, and go with it.
        QTest::newRow("call failing as it ends") << true << callFailed << QString() << "ends"
                                                 << "Call failed: the line is busy" << busyLine;
        QTest::newRow("refused hold, the call ends")
            << true << holdFailed << QString() << "ends" << QString() << refused;
        QTest::newRow("refused hold, the call goes on")
            << true << holdFailed << QString() << "nothing"
            << "Hold failed: the other phone does not support it. The customer still hears you." << refused;
        QTest::newRow("failed transfer, the call ends")
            << true << transferFailed << QString() << "ends" << QString() << busyLine;
        QTest::newRow("failed answer, the call ends")
            << true << int(DialPanelNoticeKind::answerFailed) << busy << "ends" << QString() << none;
        QTest::newRow("dial refused during the call, the call ends")
            << true << finishCall << QString() << "ends" << QString() << none;
        // A bar that belongs to no call is dropped by a ringing call too.
        QTest::newRow("empty number, a call rings")
            << false << int(DialPanelNoticeKind::emptyNumber) << QString() << "rings" << QString() << none;
    }
    void aBarKeptWhileHiddenBelongsToItsCall() {
        QFETCH(bool, inCallFirst);
        QFETCH(int, kind);
        QFETCH(QString, detail);
        QFETCH(QString, meanwhile);
        QFETCH(QString, shown);
        QFETCH(int, problem);
        // The panel is shown in this state before it is hidden, so it knows whether a call was on
        // when the notice comes.
        setState(inCallFirst ? confirmedOutgoingCall() : registered());
        PanelWindow w(*controller_);
        w.window.hide();
        // Sent while the window is hidden, and before the state changes: the order in which a bar
        // is kept and then judged by what follows.
        Q_EMIT controller_->notice({DialPanelNoticeKind(kind), detail, CallProblem(problem)});
        // "nothing" matches no branch and leaves the state as it is.
        if (meanwhile == u"rings")
            setState(ringingIncomingCall());
        else if (meanwhile == u"placed")
            setState(placingOutgoingCall());
        else if (meanwhile == u"ends")
            setState(registered());
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        DialPanelBar *bar = w.panel->bar();
        // No bar is compared as an empty text, so one column serves both the rows that expect a
        // bar and those that expect none.
        QCOMPARE(bar->isShowingBar() ? bar->text() : QString(), shown);
        // With the bar dropped, the ringing call's card must be what the reopened panel shows.
        if (meanwhile == u"rings")
            QVERIFY(qobject_cast<WindowsIncomingCallPanel *>(w.panel->currentView()));
    }

    // The microphone bar has its time like the other bars: 6 s after it shows, or at a click on it, it
    // leaves, and the call's view gets the room the bar took, so Hang-up is back in its place.
    void thePermissionBarLeavesAfterItsTime_data() {
        QTest::addColumn<bool>("clicked");
        QTest::newRow("6 seconds") << false;
        QTest::newRow("a click on it") << true;
    }
    void thePermissionBarLeavesAfterItsTime() {
        QFETCH(bool, clicked);
        // Stands in for real time and is made before the window, so the bar's timer runs by it and
        // the 6 seconds pass at once.
        FakeClock clock;
        setState(confirmedOutgoingCall());
        PanelWindow w(*controller_, QStringLiteral("en"), QSize(347, 720));
        QWidget *hangup = w.call()->hangupSection()->hangupButton();
        // The place without a bar, remembered to prove at the end that the view got exactly its
        // old layout back.
        const QRect inPlace = placeInPanel(hangup, w.panel);
        Q_EMIT controller_->notice({DialPanelNoticeKind::microphonePermission, {}});
        DialPanelBar *bar = w.panel->bar();
        QVERIFY(bar->isShowingBar());
        QCOMPARE(bar->text(), QStringLiteral("Microphone permission is required for making calls"));
        // While the bar shows, the whole button must end above the bar's top edge.
        QVERIFY(placeInPanel(hangup, w.panel).bottom() < bar->geometry().top());
        if (clicked) {
            QLabel *words = bar->findChild<QLabel *>();
            QVERIFY(words && words->isVisible());
            clock.advance(MessageBarArea::pressGrace); // a press sooner was meant for what lay beneath
            QTest::mouseClick(words, Qt::LeftButton, {}, words->rect().center());
        } else {
            // Both sides of the limit are checked: one millisecond before the end the bar still
            // shows, and with the last millisecond it is gone.
            clock.advance(PermissionPromptBar::duration - std::chrono::milliseconds(1));
            QVERIFY(bar->isShowingBar());
            clock.advance(std::chrono::milliseconds(1));
        }
        QVERIFY(!bar->isShowingBar());
        // The view fills the panel again, so no strip is left where the bar was.
        QCOMPARE(w.panel->currentView()->geometry(), w.panel->rect());
        QCOMPARE(placeInPanel(hangup, w.panel), inPlace);
    }

    // A double-click on Accept: its second click lands where Accept was, on whichever control of the
    // call's view took the card's place (Hold, in the side panel of a 1280x800 window). For a moment
    // after Accept the call's view takes no mouse presses, on any of its controls; then it takes them.
    void theSecondClickOnAcceptReachesNoControl() {
        // The time for which presses are held back runs by this clock, so the test can stop one
        // millisecond before its end.
        FakeClock clock;
        setState(ringingIncomingCall());
        PanelWindow w(*controller_, QStringLiteral("en"), QSize(347, 744));
        auto *card = qobject_cast<WindowsIncomingCallPanel *>(w.panel->currentView());
        QVERIFY(card);
        // The card slides in, and a place taken while it still moved would not be where Accept
        // comes to rest.
        QTRY_COMPARE(card->slideAnimation()->state(), QAbstractAnimation::Stopped);
        QWidget *accept = card->acceptButton();
        // Kept as a point of the window, because the card and its button may be gone when the
        // second click comes.
        const QPoint acceptAt = accept->mapTo(&w.window, accept->rect().center());
        clickControl(accept);
        // The view the answer brings (no call is placed here: the state stands in for its events).
        const DialPanelState answered = answeredIncomingCall();
        setState(answered);
        QVERIFY(w.call());
        QCOMPARE(w.call()->variant(), InCallView::Variant::inCall);
        // Whatever now lies under the pointer is asked for, rather than a control named in
        // advance, so the test still holds if the layout puts another control there.
        QWidget *there = w.window.childAt(acceptAt);
        QVERIFY(there);
        // The click goes to the same point of the window, expressed in the coordinates of the
        // widget now found there.
        QTest::mouseDClick(there, Qt::LeftButton, {}, there->mapFrom(&w.window, acceptAt));
        CallControlsRow *row = w.call()->controlsRow();
        const QList<QWidget *> controls{row->muteButton(), row->holdButton(), row->transferButton(),
                                        w.call()->hangupSection()->hangupButton()};
        // One millisecond before the hold ends, each control is still clicked in turn. None may
        // act: mute and hold would change the state, and transfer would raise a bar.
        clock.advance(DesktopDialPanel::pressHoldAfterAccept - std::chrono::milliseconds(1));
        for (QWidget *control : controls) {
            QVERIFY(control->isVisible());
            clickControl(control);
        }
        // The whole state is compared, so a change by any of the four controls is noticed.
        QVERIFY(controller_->state() == answered);
        QVERIFY(!w.panel->bar()->isShowingBar()); // Transfer without a call would say so

        // The last millisecond ends the hold. A click on Hold now has to work, which also proves
        // that the earlier clicks were held back and not aimed at dead controls.
        clock.advance(std::chrono::milliseconds(1));
        QWidget *hold = row->holdButton();
        clickControl(hold);
        QVERIFY(controller_->state().isOnHold);
    }

    void pasteGoesToTheCaretOrReplacesTheSelection_data() {
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionLength");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caret");
        // The field holds 123. Pasting 45 with the caret after the 1 gives 1 + 45 + 23 and leaves
        // the caret behind the pasted text, at 1 + 2 = 3. With all three digits selected, 45
        // replaces them and the caret stands at 2.
        QTest::newRow("caret after 1") << 1 << 0 << QStringLiteral("14523") << 3;
        QTest::newRow("all selected") << 0 << 3 << QStringLiteral("45") << 2;
    }
    void pasteGoesToTheCaretOrReplacesTheSelection() {
        QFETCH(int, selectionStart);
        QFETCH(int, selectionLength);
        QFETCH(QString, expected);
        QFETCH(int, caret);
        setState(registered());
        PanelWindow w(*controller_);
        QTest::keyClicks(w.field(), QStringLiteral("123"));
        w.field()->setSelection(selectionStart, selectionLength);
        // A length of 0 selects nothing, so the caret is put in its place explicitly.
        if (selectionLength == 0)
            w.field()->setCursorPosition(selectionStart);
        QGuiApplication::clipboard()->setText(QStringLiteral("45"));
        QTest::keyClick(w.field(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w.field()->text(), expected);
        QCOMPARE(w.field()->cursorPosition(), caret);
    }

    void backspaceButton_data() {
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("selectionLength");
        QTest::addColumn<bool>("deleteKeyClears");
        QTest::addColumn<QString>("expected");
        // The field holds 12345. With the caret at the start there is nothing before it, so the
        // last digit goes and 1234 is left. After the 3, the 3 goes: 1245. A selection of two from
        // position 1 covers 23 and leaves 145. With the preference stored, one press empties the
        // field wherever the caret is.
        QTest::newRow("caret at the start removes the last") << 0 << 0 << false << QStringLiteral("1234");
        QTest::newRow("caret after 3") << 3 << 0 << false << QStringLiteral("1245");
        QTest::newRow("selected range, from its start") << 1 << 2 << false << QStringLiteral("145");
        QTest::newRow("delete key clears") << 3 << 0 << true << QString();
    }
    void backspaceButton() {
        QFETCH(int, caret);
        QFETCH(int, selectionLength);
        QFETCH(bool, deleteKeyClears);
        QFETCH(QString, expected);
        // Stored before the panel is built, so it is in force whether the panel reads it when made
        // or at the press.
        if (deleteKeyClears)
            await(SharedPref::preferences().setBool(QStringLiteral("facility_delete_key_clear"), true));
        setState(registered());
        PanelWindow w(*controller_);
        QTest::keyClicks(w.field(), QStringLiteral("12345"));
        if (selectionLength > 0)
            w.field()->setSelection(caret, selectionLength); // anchored at its start
        else
            w.field()->setCursorPosition(caret);
        clickControl(w.panel->findChild<DialActionButton *>(QStringLiteral("backspaceButton")));
        QCOMPARE(w.field()->text(), expected);
        // The controller must follow the field, or a call would go to the number from before the
        // press.
        QCOMPARE(controller_->state().numberText, expected);
    }

    void typingTakesOnlyDialCharactersAndMasksWhileHidden() {
        // Numbers are hidden here: the field takes and keeps what is typed but draws it masked.
        setState(registered(false));
        PanelWindow w(*controller_);
        // The letters are refused and only 1 and 2 arrive.
        QTest::keyClicks(w.field(), QStringLiteral("a1b2"));
        // keyClicks() can send only Latin-1 characters, so the Arabic-Indic digit needs an event
        // made by hand. It is not entered when typed, while the same kind of digit is converted
        // when pasted.
        QKeyEvent arabicThree(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf16(u"٣"));
        QApplication::sendEvent(w.field(), &arabicThree);
        QTest::keyClicks(w.field(), QStringLiteral("#"));
        QCOMPARE(w.field()->text(), QStringLiteral("12#"));
        // One dot for each character, so three for 12#.
        QCOMPARE(w.field()->displayText(), QString::fromUtf16(u"•••"));
        // No copy of a hidden number.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // Both copy and cut are tried: neither may touch the clipboard, and cut must not remove
        // the text either.
        w.field()->selectAll();
        QTest::keyClick(w.field(), Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(w.field(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(w.field()->text(), QStringLiteral("12#"));
    }

    // After a call while numbers are hidden the call's name stands in for the number, until a key.
    void aKeypadKeyReplacesTheNameCardByTheMaskedNumber() {
        // The state a finished call leaves behind: no call, but the number and the name still
        // there, with numbers hidden.
        DialPanelState afterCall = registered(false);
        afterCall.numberText = QStringLiteral("0123");
        afterCall.callNum = afterCall.numberText;
        afterCall.callerDisplayName = QStringLiteral("Alpha Beta");
        setState(afterCall);
        PanelWindow w(*controller_);
        QVERIFY(w.dial()->numberDisplay()->showsNameCard());
        QVERIFY(!w.field()->isVisible());
        // The digit is added to the number the card stood for and does not start a new one: 0123
        // becomes 01235, drawn as five dots.
        clickControl(w.panel->findChild<DialKey *>(QStringLiteral("dialKey_5")));
        QVERIFY(!w.dial()->numberDisplay()->showsNameCard());
        QCOMPARE(w.field()->text(), QStringLiteral("01235"));
        QCOMPARE(w.field()->displayText(), QString::fromUtf16(u"•••••"));
    }

    void zeroLongPressEntersOnlyPlus() {
        setState(registered());
        PanelWindow w(*controller_);
        auto *zero = w.panel->findChild<DialKey *>(QStringLiteral("dialKey_0"));
        QTest::mousePress(zero, Qt::LeftButton, {}, zero->rect().center());
        // A real wait, 150 ms longer than a long press needs, so that a slow timer still fires
        // before the button is released.
        QTest::qWait(TapControl::longPressMs + 150);
        QTest::mouseRelease(zero, Qt::LeftButton, {}, zero->rect().center());
        // The release must not add the 0 as well; a short click afterwards gives the 0, which
        // makes "+0".
        QCOMPARE(w.field()->text(), QStringLiteral("+"));
        clickControl(zero);
        QCOMPARE(w.field()->text(), QStringLiteral("+0"));
    }

    void callButtonNeedsRegistrationAndANumber_data() {
        QTest::addColumn<bool>("isRegistered");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("registered, empty") << true << QString() << false;
        QTest::newRow("registered, a digit") << true << QStringLiteral("1") << true;
        QTest::newRow("not registered, a digit") << false << QStringLiteral("1") << false;
    }
    void callButtonNeedsRegistrationAndANumber() {
        QFETCH(bool, isRegistered);
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        // Registration is set in the state, while the number is typed by key, the way the button
        // must react to it.
        DialPanelState state = registered();
        state.isRegistered = isRegistered;
        setState(state);
        PanelWindow w(*controller_);
        // The field is empty at this point, so the button is off in all three rows, registered or
        // not.
        QVERIFY(!w.dial()->callButton()->isEnabled());
        QTest::keyClicks(w.field(), typed);
        // The first row types nothing, so its button has to stay off.
        QCOMPARE(w.dial()->callButton()->isEnabled(), enabled);
    }

    void narrowWidthsShortenTheHints_data() {
        QTest::addColumn<int>("panelWidth");
        QTest::addColumn<bool>("pasteShown");
        QTest::addColumn<QString>("fieldHint");
        QTest::addColumn<QString>("keyboardHint");
        const QString fullHint = QStringLiteral("Type • Click to edit • Use paste button");
        // The sizes are those of the whole panel. At 340 px everything is shown in full; at 300 px
        // the paste button goes and the field's hint no longer speaks of pasting; at 250 px the
        // line about the keyboard is shortened too.
        QTest::newRow("wide") << 340 << true << QStringLiteral("Tap to type or paste number") << fullHint;
        QTest::newRow("frame below 290") << 300 << false << QStringLiteral("Tap to type") << fullHint;
        QTest::newRow("hint below 230") << 250 << false << QStringLiteral("Tap to type")
                                        << QStringLiteral("Type or paste");
    }
    void narrowWidthsShortenTheHints() {
        QFETCH(int, panelWidth);
        QFETCH(bool, pasteShown);
        QFETCH(QString, fieldHint);
        QFETCH(QString, keyboardHint);
        setState(registered());
        PanelWindow w(*controller_, QStringLiteral("en"), QSize(panelWidth, 720));
        QCOMPARE(w.panel->findChild<InlinePasteButton *>()->isVisible(), pasteShown);
        QCOMPARE(w.field()->hint(), fieldHint);
        QCOMPARE(w.dial()->keyboardHint()->text(), keyboardHint);
    }

    void arabicTextsFollowTheLanguage() {
        setState(registered());
        PanelWindow w(*controller_, QStringLiteral("ar"));
        // A hint comes from the view, and the bar texts below come from notices, so both sources
        // of words are checked in Arabic.
        QCOMPARE(w.field()->hint(), QString::fromUtf16(u"اضغط للكتابة أو لصق الرقم"));
        Q_EMIT controller_->notice({DialPanelNoticeKind::emptyNumber, {}});
        QCOMPARE(w.panel->bar()->text(), QString::fromUtf16(u"يرجى إدخال رقم"));
        // The device's name is Latin text inside an Arabic sentence. The marks U+2068 and U+2069
        // around it isolate it, so its words keep their own order and do not disturb the sentence.
        Q_EMIT controller_->notice({DialPanelNoticeKind::microphoneStandIn, QStringLiteral("Built-in Audio")});
        QCOMPARE(w.panel->bar()->text(),
                 QString::fromUtf16(u"المكالمة تستخدم ميكروفوناً آخر: \u2068Built-in Audio\u2069"));
    }

    // The function that reads these rows stands further down, after holdShowsWhoseItIs().
    void noticesShowAsColouredBars_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("settingsAction");
        // Orange is for what the agent can put right or work around, red for what failed. The
        // microphone permission has a darker red of its own and is the one row whose bar offers an
        // action button.
        const QColor orange(0xFF, 0x98, 0x00);
        const QColor red(0xD3, 0x2F, 0x2F);
        QTest::newRow("empty number") << int(DialPanelNoticeKind::emptyNumber) << QString()
                                      << QStringLiteral("Please enter a number") << orange << false;
        // The reason is put behind fixed words, while the firewall's text below is shown alone, as
        // it was given.
        QTest::newRow("call failed") << int(DialPanelNoticeKind::callFailed) << QStringLiteral("timeout")
                                     << QStringLiteral("Call failed: timeout") << red << false;
        QTest::newRow("firewall as given") << int(DialPanelNoticeKind::firewall) << QStringLiteral("Port 5060 blocked")
                                           << QStringLiteral("Port 5060 blocked") << orange << false;
        QTest::newRow("microphone permission")
            << int(DialPanelNoticeKind::microphonePermission) << QString()
            << QStringLiteral("Microphone permission is required for making calls") << QColor(0xC6, 0x28, 0x28) << true;
        QTest::newRow("call ended by itself")
            << int(DialPanelNoticeKind::callEnded) << QStringLiteral("Session expired")
            << QStringLiteral("Call ended: Session expired") << red << false;
        QTest::newRow("sound server not answering")
            << int(DialPanelNoticeKind::soundServerNotAnswering) << QString()
            << QStringLiteral("The computer's sound service is not responding: no microphone or speaker can be used")
            << red << false;
        QTest::newRow("no sound server")
            << int(DialPanelNoticeKind::soundServerAbsent) << QString()
            << QStringLiteral("The computer's sound service is not running: no microphone or speaker can be used")
            << red << false;
        // A device's label is the sound server's text, kept in its own direction.
        QTest::newRow("call on another microphone")
            << int(DialPanelNoticeKind::microphoneStandIn) << QStringLiteral("Desk <b>Mic</b>")
            << QString::fromUtf16(u"The call uses another microphone: \u2068Desk <b>Mic</b>\u2069") << orange << false;
        // A reason in another part's words is shown as it came, never as markup.
        QTest::newRow("a reason with markup")
            << int(DialPanelNoticeKind::transferFailed) << QStringLiteral("<img src=\"file:///x.png\">")
            << QStringLiteral("Transfer failed: <img src=\"file:///x.png\">") << red << false;
    }

    // Where the far end or the network refused, the bar says what happened in words, in the panel's
    // language (a failed dial in English in both), and never the SIP status behind it.
    void barsSayWhatWasRefusedInWords_data() {
        using kivora::sip::CallStateEvent;
        using kivora::sip::Originator;
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("problem");
        QTest::addColumn<QString>("text");
        // Makes the event a call would publish, so the expected problem is worked out by the
        // program's own functions and not written down here by hand. The rows thus cover both
        // steps, from status to problem and from problem to words.
        const auto event = [](CallState state, Originator originator, int status, const char *cause) {
            CallStateEvent e;
            e.state = state;
            e.originator = originator;
            e.statusCode = status;
            e.cause = QString::fromLatin1(cause);
            return e;
        };
        const int hold = int(DialPanelNoticeKind::holdFailed);
        const int resume = int(DialPanelNoticeKind::resumeFailed);
        const int transfer = int(DialPanelNoticeKind::transferFailed);
        const int ended = int(DialPanelNoticeKind::callEnded);
        const int failed = int(DialPanelNoticeKind::callFailed);
        // The same function judges a refused hold and a refused resume; the kind of notice decides
        // which of the two sentences is used.
        const int refusedHold =
            int(holdRefusalProblem(event(CallState::HoldFailed, Originator::Remote, 488, "Not Acceptable Here")));
        // This refusal comes from the agent's own side, without a connection, and so has other
        // words than one sent by the far end.
        const int holdOffline = int(holdRefusalProblem(
            event(CallState::HoldFailed, Originator::System, 503, "No connection to the SIP server")));
        const int refusedResume =
            int(holdRefusalProblem(event(CallState::UnholdFailed, Originator::Remote, 500, "Server Internal Error")));
        // The notice is read without a check: both ends used here, 481 and 408, must yield one.
        const int callGone =
            int(callEndNotice(event(CallState::Ended, Originator::System, 481, "Call Does Not Exist"))->problem);
        const int stoppedAnswering =
            int(callEndNotice(event(CallState::Ended, Originator::System, 408, "Session expired"))->problem);
        const int busy =
            int(callFailureNotice(event(CallState::Failed, Originator::Remote, 486, "Busy Here"))->problem);
        const int notFound =
            int(callFailureNotice(event(CallState::Failed, Originator::Remote, 404, "Not Found"))->problem);
        // No event is made for the transfer; its problem is taken straight from the status 603.
        const int declined = int(callProblemOfStatus(603));
        QTest::newRow("hold refused")
            << "en" << hold << refusedHold
            << "Hold failed: the other phone does not support it. The customer still hears you.";
        QTest::newRow("hold refused, Arabic")
            << "ar" << hold << refusedHold
            << QString::fromUtf16(u"فشل وضع المكالمة في الانتظار: هاتف الطرف الآخر لا يدعم ذلك. ما زال العميل يسمعك.");
        QTest::newRow("hold without a connection")
            << "en" << hold << holdOffline
            << "Hold failed: no connection to the phone server. The customer still hears you.";
        QTest::newRow("resume refused")
            << "en" << resume << refusedResume
            << "Resume failed: the phone server could not do it. The customer is still on hold.";
        QTest::newRow("resume refused, Arabic")
            << "ar" << resume << refusedResume
            << QString::fromUtf16(u"فشل استئناف المكالمة: تعذر على خادم الهاتف تنفيذ ذلك. ما زال العميل في الانتظار.");
        QTest::newRow("transfer declined")
            << "en" << transfer << declined << "Transfer failed: the other side declined";
        QTest::newRow("transfer declined, Arabic")
            << "ar" << transfer << declined << QString::fromUtf16(u"فشل التحويل: رفض الطرف الآخر");
        QTest::newRow("call gone") << "en" << ended << callGone << "Call ended: the other side no longer has the call";
        QTest::newRow("call gone, Arabic")
            << "ar" << ended << callGone
            << QString::fromUtf16(u"انتهت المكالمة: لم تعد المكالمة قائمة لدى الطرف الآخر");
        QTest::newRow("far end went quiet")
            << "en" << ended << stoppedAnswering << "Call ended: the other side stopped answering";
        QTest::newRow("dialled a busy line") << "en" << failed << busy << "Call failed: the line is busy";
        // The text is the English one on purpose: a failed dial is told in English in an Arabic
        // panel too.
        QTest::newRow("dialled a busy line, Arabic") << "ar" << failed << busy << "Call failed: the line is busy";
        QTest::newRow("dialled no such number")
            << "en" << failed << notFound << "Call failed: the number does not exist";
    }
    void barsSayWhatWasRefusedInWords() {
        QFETCH(QString, language);
        QFETCH(int, kind);
        QFETCH(int, problem);
        QFETCH(QString, text);
        // The application's direction and the panel's language are two separate settings, and an
        // Arabic row needs both. init() puts the direction back.
        QApplication::setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        setState(confirmedOutgoingCall());
        PanelWindow w(*controller_, language);
        Q_EMIT controller_->notice({DialPanelNoticeKind(kind), QString(), CallProblem(problem)});
        QVERIFY(w.panel->bar()->isShowingBar());
        QCOMPARE(w.panel->bar()->text(), text);
        // No digit may appear at all, which rules out any status code, whatever its number. An
        // expected text for this test must therefore be free of digits.
        QVERIFY2(!w.panel->bar()->text().contains(QRegularExpression(QStringLiteral("\\d"))),
                 qPrintable(w.panel->bar()->text()));
    }

    // What the call's audio lacks stays beside its controls, in the panel's language, for as long as
    // the state says so, and leaves with it; the lines never run into the controls, the caller or the
    // hang-up button, down to the shortest panel a window can give.
    void audioMarksStayBesideTheControls_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("answered"); // the in-call view of an answered call, else the in-call dial view
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<DialPanelState>("call");
        QTest::addColumn<QStringList>("marks");
        // Each state adds one lack to a sound call, so a row shows one line and the combined
        // states show several.
        DialPanelState silent = confirmedOutgoingCall();
        silent.callAudio.microphone = CallAudio::Microphone::none;
        DialPanelState standIn = confirmedOutgoingCall();
        standIn.callAudio.microphone = CallAudio::Microphone::standIn;
        // The label holds markup on purpose: the line must show the signs themselves.
        standIn.callAudio.standInLabel = QStringLiteral("USB <b>Headset</b> Microphone");
        DialPanelState unheard = confirmedOutgoingCall();
        unheard.callAudio.farEndUnheard = true;
        DialPanelState everything = silent;
        everything.callAudio.farEndUnheard = true;
        everything.callAudio.refused = CallAudio::Refusal::hold;
        DialPanelState held = confirmedOutgoingCall();
        held.isOnHold = true;
        // On hold with the resume refused: the line says the customer hears nothing, the opposite
        // of what a refused hold says.
        held.callAudio.refused = CallAudio::Refusal::resume;
        // Keeps all the lacks of the state before and adds a silent sound server. The expected
        // rows show one line about the server in place of those about the microphone and the
        // speaker, while the line about the hold stays.
        DialPanelState noServer = everything;
        noServer.soundServer = kivora::media::SoundServerState::NotAnswering;
        // The answered call needs isConnecting off and callConfirmed on to be a running call. The
        // lacks are the same as in the dialled one, so both variants of the view are held to the
        // same lines.
        DialPanelState answered = answeredIncomingCall();
        answered.isConnecting = false;
        answered.callConfirmed = true;
        answered.callAudio = everything.callAudio;
        const QString fsi = QChar(0x2068);
        const QString pdi = QChar(0x2069);
        // Nine rows at each of two heights make 18. At 720 px all parts have room; at 440 px the
        // middle of the view may have to scroll.
        for (const int height : {720, 440}) {
            const QByteArray tall = height == 720 ? "tall" : "short";
            QTest::addRow("no microphone, %s", tall.constData())
                << "en" << height << false << false << silent
                << QStringList{QStringLiteral("No microphone: the customer hears nothing")};
            QTest::addRow("stand-in, %s", tall.constData())
                << "en" << height << false << false << standIn
                << QStringList{QStringLiteral("Another microphone: ") + fsi + "USB <b>Headset</b> Microphone" + pdi};
            QTest::addRow("customer unheard, %s", tall.constData())
                << "en" << height << false << false << unheard
                << QStringList{QStringLiteral("No speaker: you cannot hear the customer")};
            QTest::addRow("all at once, %s", tall.constData())
                << "en" << height << false << false << everything
                << QStringList{QStringLiteral("No microphone: the customer hears nothing"),
                               QStringLiteral("No speaker: you cannot hear the customer"),
                               QStringLiteral("Not on hold: the customer still hears you")};
            QTest::addRow("all at once, Arabic, %s", tall.constData())
                << "ar" << height << false << false << everything
                << QStringList{QString::fromUtf16(u"لا يوجد ميكروفون: العميل لا يسمع شيئاً"),
                               QString::fromUtf16(u"لا توجد سماعة: لا يمكنك سماع العميل"),
                               QString::fromUtf16(u"ليست في الانتظار: ما زال العميل يسمعك")};
            QTest::addRow("all at once, keypad open, %s", tall.constData())
                << "en" << height << false << true << everything
                << QStringList{QStringLiteral("No microphone: the customer hears nothing"),
                               QStringLiteral("No speaker: you cannot hear the customer"),
                               QStringLiteral("Not on hold: the customer still hears you")};
            QTest::addRow("answered call, all at once, %s", tall.constData())
                << "en" << height << true << false << answered
                << QStringList{QStringLiteral("No microphone: the customer hears nothing"),
                               QStringLiteral("No speaker: you cannot hear the customer"),
                               QStringLiteral("Not on hold: the customer still hears you")};
            QTest::addRow("resume refused, %s", tall.constData())
                << "en" << height << false << false << held
                << QStringList{QStringLiteral("Still on hold: the customer hears nothing")};
            QTest::addRow("sound server silent, %s", tall.constData())
                << "ar" << height << false << false << noServer
                << QStringList{QString::fromUtf16(u"خدمة الصوت لا تستجيب: لا صوت في المكالمة"),
                               QString::fromUtf16(u"ليست في الانتظار: ما زال العميل يسمعك")};
        }
    }
    void audioMarksStayBesideTheControls() {
        QFETCH(QString, language);
        QFETCH(int, height);
        QFETCH(bool, answered);
        QFETCH(bool, keypad);
        QFETCH(DialPanelState, call);
        QFETCH(QStringList, marks);
        QApplication::setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        // The keypad takes the place of the row of controls, so the checks below look at whichever
        // of the two is on show.
        call.showInCallKeypad = keypad;
        setState(call);
        // 300 px is narrow enough to make longer lines wrap, which is what the height check
        // further down is about.
        PanelWindow w(*controller_, language, QSize(300, height));
        InCallView *view = w.call();
        QVERIFY(view);
        // Guards the data: a state that led to the other variant would check the wrong view
        // without a word.
        QCOMPARE(view->variant(), answered ? InCallView::Variant::inCall : InCallView::Variant::inCallDial);
        CallAudioMarks *shown = view->audioMarks();
        QVERIFY(shown->isVisible());
        // The order counts as well: microphone, speaker, then hold.
        QCOMPARE(shown->texts(), marks);
        // Plain text is demanded of each visible line, since a device's label could otherwise be
        // read as markup. Hidden labels are spare and are left out.
        for (QLabel *line : shown->findChildren<QLabel *>(QStringLiteral("callAudioMarkText"))) {
            if (line->isVisible())
                QCOMPARE(line->textFormat(), Qt::PlainText);
        }
        // Every part of the view in the panel, none over another; the controls or the keypad whole on the
        // part of the view that scrolls where the panel is short.
        QWidget *controls = keypad ? static_cast<QWidget *>(view->keypad()) : view->controlsRow();
        const QList<std::pair<const char *, QWidget *>> parts{
            {"header", view->header()},
            {"caller", view->findChild<QWidget *>(QStringLiteral("callerArea"))},
            {"marks", shown},
            {"controls", controls},
            {"hang-up", view->hangupSection()->hangupButton()}};
        // Each pair is compared once, as j starts behind i. The places are cut to what shows, so a
        // part scrolled out of sight does not count as lying over its neighbour.
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QVERIFY2(parts[i].second->isVisible(), parts[i].first);
            const QRect area = shownPlaceInDialPanel(parts[i].second, w.panel);
            // The caller gives way first: it may be left no room at all.
            if (i != 1 || !area.isEmpty())
                QVERIFY2(!area.isEmpty() && w.panel->rect().contains(area), parts[i].first);
            for (qsizetype j = i + 1; j < parts.size(); ++j) {
                QVERIFY2(!area.intersects(shownPlaceInDialPanel(parts[j].second, w.panel)),
                         qPrintable(QStringLiteral("%1 over %2").arg(parts[i].first, parts[j].first)));
            }
        }
        // On a short panel the controls may be partly scrolled away, so three things are asked:
        // they are inside the scrolling middle, whole within it, and at least partly in sight.
        QWidget *middle = view->findChild<QWidget *>(QStringLiteral("callMiddle"));
        QVERIFY(middle && middle->isAncestorOf(controls));
        QVERIFY(middle->rect().contains(QRect(controls->mapTo(middle, QPoint(0, 0)), controls->size())));
        QVERIFY(!shownPlaceInDialPanel(controls, w.panel).isEmpty());
        // A wrapped line needs the height that its width asks for; anything less would cut its
        // last row of words.
        for (QLabel *line : shown->findChildren<QLabel *>(QStringLiteral("callAudioMarkText"))) {
            if (line->isVisible())
                QVERIFY2(line->height() >= line->heightForWidth(line->width()), qPrintable(line->text()));
        }
        // Its cause gone, the line goes; a call without any leaves no room for them.
        call.callAudio = CallAudio{};
        // Both causes have to go. In the row with the silent server that line comes from
        // soundServer, so clearing callAudio alone would leave it standing.
        call.soundServer = kivora::media::SoundServerState::Answering;
        setState(call);
        // The widget itself hides, since an empty one still visible would keep its room between
        // the caller and the controls.
        QVERIFY(!shown->isVisible());
        QCOMPARE(shown->texts(), QStringList());
    }

    // A call asked for while the agent is not registered: the warning's sign is an SVG icon before the
    // words, never a glyph that a desktop without an emoji font shows as an empty box.
    void registerFirstDrawsItsWarningSign_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << QStringLiteral("en") << QStringLiteral("Please register first!");
        QTest::newRow("Arabic") << QStringLiteral("ar") << QString::fromUtf16(u"يرجى التسجيل أولاً!");
    }
    void registerFirstDrawsItsWarningSign() {
        QFETCH(QString, language);
        QFETCH(QString, text);
        DialPanelState state = registered();
        // The one thing that differs from a ready agent; the request below would otherwise lead to
        // a call.
        state.isRegistered = false;
        setState(state);
        QApplication::setLayoutDirection(language == QStringLiteral("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        PanelWindow w(*controller_, language);
        // The request goes through the service that other parts of the program use to ask for a
        // call, and the panel's controller answers it with a notice. The wait below allows for an
        // answer that does not come at once.
        dialpadService().requestCall(QStringLiteral("01001234567"));
        DialPanelBar *bar = w.panel->bar();
        QTRY_VERIFY(bar->isShowingBar());
        QCOMPARE(bar->text(), text);
        QCOMPARE(bar->color(), QColor(0xFF, 0x98, 0x00));
        // Looks for signs drawn as characters in the bar's texts; the list must be empty because
        // the sign is a picture of its own.
        QCOMPARE(glyph_check::textIcons(bar), QStringList());
        auto *icon = bar->findChild<QLabel *>(QStringLiteral("messageBarIcon"));
        QVERIFY(icon && icon->isVisible());
        QCOMPARE(icon->property("symbolIcon").toString(), QStringLiteral("warning"));
        // The sign stands where the words start reading: left in English, right in Arabic.
        QLabel *words = bar->findChild<QLabel *>(); // the bar's first label
        // Two different labels are needed, or the comparison of their places below would compare a
        // label with itself.
        QVERIFY(words && words != icon);
        if (language == QStringLiteral("ar"))
            QVERIFY(icon->geometry().left() >= words->geometry().right());
        else
            QVERIFY(icon->geometry().right() <= words->geometry().left());

        // A notice without a sign leaves none behind from the bar before.
        Q_EMIT controller_->notice({DialPanelNoticeKind::emptyNumber, {}});
        // The bar is one widget used for one notice after another, so the icon of the last one has
        // to be hidden by the next.
        QVERIFY(!icon->isVisible());
    }

    // While calls cannot be made the status bar shows the offline card: its title whole, and its words clear
    // of the tile and of Retry, in both directions and at the panel's widths from a narrow window to 1920 px.
    void theOfflineCardKeepsItsWordsWholeAndClear_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("panelWidth");
        // Two languages and four widths make eight rows.
        for (const char *language : {"en", "ar"})
            for (const int width : {300, 360, 440, 620})
                QTest::addRow("%s, %d px", language, width) << QString::fromLatin1(language) << width;
    }
    void theOfflineCardKeepsItsWordsWholeAndClear() {
        QFETCH(QString, language);
        QFETCH(int, panelWidth);
        DialPanelState state = registered();
        state.isRegistered = false;
        setState(state);
        QApplication::setLayoutDirection(language == QStringLiteral("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        PanelWindow w(*controller_, language, QSize(panelWidth, 720));
        auto *card = w.panel->findChild<SipOfflineCard *>();
        QVERIFY(card);
        QTRY_VERIFY(card->isVisible());
        QVERIFY(card->isWide());
        // The card paints its words itself, so their places are taken from its layout and not from
        // child widgets. Retry is a real button and has a geometry.
        const SipOfflineCard::Layout layout = card->layoutNow();
        const QRectF retry = card->retryButton()->geometry();
        // The title is the same English text in both languages and must be uncut at each width.
        QCOMPARE(layout.titleText, QStringLiteral("SIP Offline"));
        // The reason is cut only in the narrowest panels.
        if (panelWidth >= 360)
            QCOMPARE(withoutIsolates(layout.messageText), QStringLiteral("Calls temporarily unavailable."));
        // The three areas of words are held against the button and the tile. An empty one was left
        // out for want of room and cannot lie over anything.
        for (const QRectF &words : {layout.title, layout.badge, layout.message}) {
            if (words.isEmpty())
                continue;
            QVERIFY2(!words.intersects(retry) && !words.intersects(layout.tile),
                     qPrintable(QStringLiteral("words %1-%2, Retry %3-%4, tile %5-%6")
                                    .arg(words.left())
                                    .arg(words.right())
                                    .arg(retry.left())
                                    .arg(retry.right())
                                    .arg(layout.tile.left())
                                    .arg(layout.tile.right())));
            QVERIFY(QRectF(card->rect()).contains(words));
        }
        // The tile leads where the page starts reading, Retry ends the card.
        const bool rtl = language == QStringLiteral("ar");
        // In Arabic the tile is on the right, so its centre has the larger x; in English it is on
        // the left. One comparison with rtl covers both.
        QCOMPARE(layout.tile.center().x() > retry.center().x(), rtl);
    }

    // "On Hold" names whoever holds the call; only the agent's own hold offers Resume.
    void holdShowsWhoseItIs_data() {
        QTest::addColumn<bool>("agentHolds");
        QTest::addColumn<bool>("farEndHolds");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("holdButton");
        // The header and the button answer different questions. With only the far end holding, the
        // header says "On Hold" while the button still says "Hold", because the agent has nothing
        // to resume.
        QTest::newRow("nobody") << false << false << "00:07"
                                << "Hold";
        QTest::newRow("the agent") << true << false << "On Hold"
                                   << "Resume";
        QTest::newRow("the far end") << false << true << "On Hold"
                                     << "Hold";
        QTest::newRow("both") << true << true << "On Hold"
                              << "Resume";
    }
    void holdShowsWhoseItIs() {
        QFETCH(bool, agentHolds);
        QFETCH(bool, farEndHolds);
        DialPanelState call = confirmedOutgoingCall();
        // A duration unlike the words "On Hold", so the header shows clearly which of the two it
        // chose.
        call.callDuration = QStringLiteral("00:07");
        call.isOnHold = agentHolds;
        call.isRemoteHold = farEndHolds;
        setState(call);
        PanelWindow w(*controller_);
        auto *header = w.panel->findChild<CallHeader *>();
        auto *hold = w.panel->findChild<CircleControlButton *>(QStringLiteral("holdControl"));
        QVERIFY(header && hold);
        // QTEST compares with the column of that name in the current row, so these two columns are
        // not fetched above.
        QTEST(header->label(), "header");
        QTEST(hold->label(), "holdButton");
    }
    // Reads the rows of noticesShowAsColouredBars_data() above. The notice is raised on an idle
    // dial view, as the look of a bar does not depend on a call.
    void noticesShowAsColouredBars() {
        QFETCH(int, kind);
        QFETCH(QString, detail);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        QFETCH(bool, settingsAction);
        setState(registered());
        PanelWindow w(*controller_);
        Q_EMIT controller_->notice({DialPanelNoticeKind(kind), detail});
        QVERIFY(w.panel->bar()->isVisible());
        QCOMPARE(w.panel->bar()->text(), text);
        // Some rows hold markup in their detail. The format is checked beside the text, because
        // text() returns the same string whether the label would draw it as plain or as rich text.
        QCOMPARE(w.panel->bar()->findChild<QLabel *>()->textFormat(), Qt::PlainText);
        QCOMPARE(w.panel->bar()->color(), color);
        // The button must be hidden where the row expects no action, not merely left without an
        // effect.
        QCOMPARE(w.panel->bar()->actionButton()->isVisible(), settingsAction);
    }

    // A bar never hides the view's last controls: the view is laid out above the bar while it shows,
    // and gets the whole panel back when it goes. A panel too short for that keeps its view whole.
    void aBarLeavesTheBottomControlsInSight_data() {
        QTest::addColumn<bool>("inCall");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("viewFitsAbove");
        // Long enough to take several lines in a panel 347 px wide, so the bar grows and the view
        // has to give up more room.
        const QString longReason =
            QStringLiteral("491 Request Pending: another offer of this dialog is still being negotiated by the far "
                           "end's media server, please try again in a few seconds");
        const int holdFailed = int(DialPanelNoticeKind::holdFailed);
        const int finishCall = int(DialPanelNoticeKind::finishCurrentCall);
        QTest::newRow("in a call, refused hold")
            << true << "en" << 720 << holdFailed << "488 Not Acceptable Here" << true;
        QTest::newRow("in a call, long reason") << true << "en" << 720 << holdFailed << longReason << true;
        QTest::newRow("in a call, Arabic") << true << "ar" << 720 << finishCall << QString() << true;
        QTest::newRow("in a call, tall panel") << true << "en" << 1024 << holdFailed << longReason << true;
        QTest::newRow("dial view, long reason")
            << false << "en" << 720 << int(DialPanelNoticeKind::callFailed) << longReason << true;
        // The one row whose panel cannot hold the view and the bar together.
        QTest::newRow("in a call, panel too short") << true << "en" << 300 << holdFailed << longReason << false;
    }
    void aBarLeavesTheBottomControlsInSight() {
        QFETCH(bool, inCall);
        QFETCH(QString, language);
        QFETCH(int, height);
        QFETCH(int, kind);
        QFETCH(QString, detail);
        QFETCH(bool, viewFitsAbove);
        QApplication::setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        setState(inCall ? confirmedOutgoingCall() : registered());
        PanelWindow w(*controller_, language, QSize(347, height));
        // The lowest control of the view in question: Hang-up in a call, the call button
        // otherwise. If this one is clear of the bar, those above it are too.
        QWidget *last = inCall ? static_cast<QWidget *>(w.call()->hangupSection()->hangupButton())
                               : static_cast<QWidget *>(w.dial()->callButton());
        QVERIFY(last && last->isVisible());
        Q_EMIT controller_->notice({DialPanelNoticeKind(kind), detail});
        DialPanelBar *bar = w.panel->bar();
        QVERIFY(bar->isShowingBar());
        // QRect::bottom() is the last row of pixels inside, hence the extra 1. In a panel 720 px
        // high, a margin of 10 would put it at 720 - 10 - 1 = 709.
        QCOMPARE(bar->geometry().bottom(), w.panel->height() - DialPanelBar::margin - 1);
        if (viewFitsAbove) {
            const QRect control(last->mapTo(w.panel, QPoint(0, 0)), last->size());
            QVERIFY2(!control.intersects(bar->geometry()),
                     qPrintable(QStringLiteral("control at y %1-%2, bar from y %3")
                                    .arg(control.top())
                                    .arg(control.bottom())
                                    .arg(bar->geometry().top())));
            QVERIFY(w.panel->rect().contains(control));
            // The view ends one margin above the bar, counted in the same way: with the bar's top
            // at 640 and a margin of 10, its last row would be 629.
            QCOMPARE(w.panel->currentView()->geometry().bottom(), bar->geometry().top() - DialPanelBar::margin - 1);
        } else {
            // Too short even for the view alone: it keeps the whole panel, which scrolls it rather than squeeze it.
            QCOMPARE(dialPanelViewArea(w.panel), w.panel->rect());
            // The view is kept at its least height or more and scrolls, since squeezing it would
            // push its controls into each other.
            QVERIFY(w.panel->currentView()->height() >= w.panel->currentView()->minimumSizeHint().height());
        }
        bar->dismiss();
        // The room returns with the dismissal itself, without a wait.
        QCOMPARE(dialPanelViewArea(w.panel), w.panel->rect());
    }

    // A dial asked for while a call is live (Enter in the field, a CRM view's call) is refused with
    // the red bar, in the panel's language.
    void dialDuringACallShowsTheRedBar_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << "en" << QStringLiteral("Finish the current call first");
        QTest::newRow("Arabic") << "ar" << QString::fromUtf16(u"أنهِ المكالمة الحالية أولاً");
    }
    void dialDuringACallShowsTheRedBar() {
        QFETCH(QString, language);
        QFETCH(QString, text);
        setState(confirmedOutgoingCall());
        PanelWindow w(*controller_, language);
        // Asked of the controller directly, the point where a dial from the field and one from a
        // CRM view meet.
        controller_->placeCallTo(QStringLiteral("1003"), std::nullopt);
        QVERIFY(w.panel->bar()->isVisible());
        QCOMPARE(w.panel->bar()->text(), text);
        QCOMPARE(w.panel->bar()->color(), QColor(0xD3, 0x2F, 0x2F));
        // The refusal must leave the running call untouched: still confirmed, and no new one
        // connecting.
        QVERIFY(controller_->state().callConfirmed && !controller_->state().isConnecting);
    }

    // As after collapsing and reopening the side panel during a call: the new panel shows the call.
    void aPanelBuiltDuringACallShowsIt() {
        // Uses the controller the panel finds for itself and not controller_, because the point is
        // that two panels built one after the other share it.
        PhoneAndHistoryPanel first(PhonePanelColumns{}, nullptr);
        auto *panel = first.findChild<DesktopDialPanel *>();
        QVERIFY(panel);
        DialPanelController &controller = panel->controller();
        // That controller belongs to the process and lives on after this test, so its state is put
        // back at the end.
        const DialPanelState before = controller.state();
        DialPanelState call = confirmedOutgoingCall();
        call.isMuted = true;
        controller.emit(call);

        // Built after the call's state was set: the panel must read the state it finds, as no
        // further change will come to tell it.
        auto reopened = std::make_unique<PhoneAndHistoryPanel>(PhonePanelColumns{}, nullptr);
        reopened->resize(360, 760);
        reopened->show();
        auto *again = reopened->findChild<DesktopDialPanel *>();
        // Were it another controller, the new panel would know nothing of the call.
        QCOMPARE(&again->controller(), &controller);
        auto *view = qobject_cast<InCallView *>(again->currentView());
        QVERIFY(view);
        QCOMPARE(view->variant(), InCallView::Variant::inCallDial);
        QCOMPARE(view->header()->label(), QStringLiteral("01:05"));
        // The muted state shows in two ways, in the button's words and in its active look, and
        // both must survive the reopening.
        QCOMPARE(view->controlsRow()->muteButton()->label(), QStringLiteral("Unmute"));
        QVERIFY(view->controlsRow()->muteButton()->isActive());
        // isVisibleTo() asks whether the button would show within its view, whatever the state of
        // the windows above.
        QVERIFY(view->hangupSection()->hangupButton()->isVisibleTo(view));
        controller.emit(before);
    }

    void typedKeysDuringACall() {
        DialPanelState call = confirmedOutgoingCall();
        // Three digits already taken by the far end, and the keypad open, so the strip has
        // something to remove.
        call.dtmfDigits = dialViewsSentDigits(QStringLiteral("12#"));
        call.showInCallKeypad = true;
        setState(call);
        PanelWindow w(*controller_);
        QVERIFY(w.call());
        w.call()->setFocus();
        QCOMPARE(w.call()->keypad()->digitsShown(), QStringLiteral("12#"));
        // Removes the last entry of the strip: 12# becomes 12.
        QTest::keyClick(w.call(), Qt::Key_Backspace);
        QCOMPARE(controller_->state().dtmfText(), QStringLiteral("12"));
        // A plus is no tone that a keypad can send, so the strip stays at 12.
        QTest::keyClick(w.call(), Qt::Key_Plus);
        QCOMPARE(controller_->state().dtmfText(), QStringLiteral("12"));
        // The first Escape closes the keypad and brings the row of controls back.
        QTest::keyClick(w.call(), Qt::Key_Escape);
        QVERIFY(!controller_->state().showInCallKeypad);
        QVERIFY(w.call()->controlsRow()->isVisible());
        QVERIFY(!w.call()->keypad()->isVisible());
        // With the keypad closed, handleKey() has to say that it did not use the key, which leaves
        // Escape free for whatever else listens to it. Calling it directly makes that answer
        // visible.
        const QKeyEvent escapeAgain(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QVERIFY(!w.call()->handleKey(escapeAgain));
        // A digit typed with the keypad closed opens it, so the agent sees what is sent.
        QTest::keyClick(w.call(), Qt::Key_5);
        QVERIFY(controller_->state().showInCallKeypad);
    }

    void hiddenNumbersNeverShowInACall() {
        DialPanelState call = confirmedOutgoingCall();
        call.showCid = false;
        setState(call);
        PanelWindow w(*controller_);
        CallerInfo *info = w.call()->callerInfo();
        // Three dots for a number of four digits: the headline has a fixed mask, so it does not
        // give away the length. The dial field, in contrast, draws one dot for each character.
        QCOMPARE(info->headline(), QString::fromUtf16(u"•••"));
        QCOMPARE(info->numberLine(), QString());
        // A chat needs the number, which would then be visible outside the panel.
        QVERIFY(!info->crmButtons().contains(QStringLiteral("WhatsApp")));
        // Once the name is known it takes the place of the dots, and the line for the number below
        // it stays empty.
        call.callerDisplayName = QStringLiteral("Alpha Beta");
        setState(call);
        QCOMPARE(withoutIsolates(info->headline()), QStringLiteral("Alpha Beta"));
        QCOMPARE(info->numberLine(), QString());
    }

    void crmButtonsFollowPermissionsAndRecordType_data() {
        QTest::addColumn<QString>("recordType");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("showCid");
        QTest::addColumn<QStringList>("buttons");
        // A customer gets one button for each right to create, and a lead gets "Edit Lead" without
        // any right. "WhatsApp" hangs on showCid alone.
        QTest::newRow("customer, may create") << "Customer" << QStringList{"leads.create", "calllogs.create"} << true
                                              << QStringList{"Create Lead", "Add Call Log", "WhatsApp"};
        QTest::newRow("customer, may not create")
            << "Customer" << QStringList{"calllogs.create"} << true << QStringList{"Add Call Log", "WhatsApp"};
        QTest::newRow("lead needs no permission")
            << "Lead" << QStringList{} << true << QStringList{"Edit Lead", "WhatsApp"};
        // One name differs by its capital letter and the other by a space in front, and neither
        // grants its button.
        QTest::newRow("names compared exactly")
            << "Customer" << QStringList{"Leads.create", " calllogs.create"} << true << QStringList{"WhatsApp"};
        QTest::newRow("hidden numbers: no chat") << "Lead" << QStringList{} << false << QStringList{"Edit Lead"};
    }
    void crmButtonsFollowPermissionsAndRecordType() {
        QFETCH(QString, recordType);
        QFETCH(QStringList, permissions);
        QFETCH(bool, showCid);
        QFETCH(QStringList, buttons);
        // A window made by hand instead of a PanelWindow, because the cubit with the rights has to
        // be in the window before the panel is built.
        QWidget window;
        BottomNavigationCubit::Options options;
        // An hour between polls means that no poll replaces the rights during the test. The two
        // callbacks do nothing, so neither the telephony nor the application's mode is touched.
        options.interval = std::chrono::hours(1);
        options.startSipRegistration = [] {};
        options.setAppMode = [](AppMode) {};
        // Owned by the window, which is also where the panel inside it can find the cubit.
        auto *permissionsCubit = new BottomNavigationCubit(options, &window);
        BottomNavigationBarState granted;
        granted.permissionStatus = PermissionStatus::loaded;
        granted.userPermissions = permissions;
        permissionsCubit->emit(granted);
        // The tenant's rule as a sign-in stores it, which a panel reads when it is built.
        await(SharedPref::preferences().setBool(QStringLiteral("showCid"), showCid));
        DialPanelState call = confirmedOutgoingCall();
        // Set in the state as well as in the stored rule, so the two agree whichever the panel
        // goes by.
        call.showCid = showCid;
        call.crmRecordType = recordType;
        setState(call);
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        auto *panel = new DesktopDialPanel(*controller_, false, &window);
        window.layout()->addWidget(panel);
        window.resize(340, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(qobject_cast<InCallView *>(panel->currentView())->callerInfo()->crmButtons(), buttons);
    }

    void incomingCardInitials_data() {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("number");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("initials");
        // A missing value and an empty one are different here: without a name and a number the
        // title is "Unknown", while an empty name is taken as given and shown as nothing, with "?"
        // for the initials.
        const std::optional<QString> none;
        QTest::newRow("number shown") << none << std::optional<QString>("0123") << "0123"
                                      << "0";
        QTest::newRow("lookup not answered") << none << none << "Unknown"
                                             << "U";
        QTest::newRow("two words") << std::optional<QString>("Alpha Beta") << none << "Alpha Beta"
                                   << "AB";
        QTest::newRow("Customer") << std::optional<QString>("Customer") << none << "Customer"
                                  << "C";
        // Empty pieces between the spaces are skipped, so the initials are G and D, while the
        // title keeps all its spaces.
        QTest::newRow("doubled spaces") << std::optional<QString>("  Gamma  Delta") << none << "  Gamma  Delta"
                                        << "GD";
        QTest::newRow("empty name, empty number") << std::optional<QString>("") << std::optional<QString>("") << ""
                                                  << "?";
        // The initials are put in capitals; the title stays in lower case.
        QTest::newRow("lower case") << std::optional<QString>("omar said") << none << "omar said"
                                    << "OS";
    }
    void incomingCardInitials() {
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, number);
        QFETCH(QString, title);
        QFETCH(QString, initials);
        // No window is needed: both answers come from the plain value that the card draws.
        const IncomingCaller caller{name, number, std::nullopt};
        QCOMPARE(caller.displayName(), title);
        QCOMPARE(caller.initials(), initials);
    }

    void ringingCallShowsTheCardWithoutTheNumberWhileHidden() {
        DialPanelState ringing = ringingIncomingCall();
        // The state does hold the number 0123; the card must not get it, neither as a title nor as
        // a number.
        ringing.showCid = false;
        setState(ringing);
        PanelWindow w(*controller_);
        auto *card = qobject_cast<WindowsIncomingCallPanel *>(w.panel->currentView());
        QVERIFY(card);
        QCOMPARE(card->caller().displayName(), QStringLiteral("Unknown"));
        QCOMPARE(card->caller().displayNumber(), QString());
        // The lookup answers: the same card, its slide-in not started again.
        QTest::qWait(WindowsIncomingCallPanel::slideMs + 100);
        // By now the slide-in is over, so an animation found running afterwards could only have
        // been started by the update.
        ringing.callerDisplayName = QStringLiteral("Alpha Beta");
        ringing.crmRecordType = QStringLiteral("Lead");
        setState(ringing);
        // The same object, not just the same kind: a new card would slide in again and take the
        // Accept button from under the pointer.
        QCOMPARE(w.panel->currentView(), card);
        QCOMPARE(card->caller().initials(), QStringLiteral("AB"));
        QCOMPARE(card->caller().type, std::optional<QString>(QStringLiteral("Lead")));
        QCOMPARE(card->slideAnimation()->state(), QAbstractAnimation::Stopped);
        // The ringing goes on through the update, since the call still rings.
        QCOMPARE(card->ringAnimation()->state(), QAbstractAnimation::Running);
    }

    // The incoming card paints the caller's name in the name's own direction: in an Arabic window a Latin name keeps
    // its closing mark at its own end.
    void aLatinCallerNameKeepsItsMarksAtItsEnd_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }
    void aLatinCallerNameKeepsItsMarksAtItsEnd() {
        QFETCH(Qt::LayoutDirection, direction);
        // The full stop at the end has no direction of its own. Without isolation, a right-to-left
        // line would draw it at the left, as ".Acme Ltd".
        const QString name = QStringLiteral("Acme Ltd.");
        QWidget window;
        window.setLayoutDirection(direction);
        // The card is built alone with callbacks that do nothing, as only its drawing is looked
        // at.
        auto *card = new WindowsIncomingCallPanel(
            IncomingCaller{name, std::nullopt, QStringLiteral("Lead")}, [] {}, [] {}, &window);
        window.resize(340, 720);
        card->resize(340, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *shownName = card->findChild<QWidget *>(QStringLiteral("incomingCallerName"));
        QVERIFY(shownName);
        // The pieces of text as they were drawn, with their places. A name may be drawn in several
        // pieces, so they have to be put together again.
        QList<drawn_text::DrawnRun> runs = drawn_text::runsOf(shownName);
        const auto named = std::find_if(runs.cbegin(), runs.cend(), [](const drawn_text::DrawnRun &run) {
            return run.text.contains(QStringLiteral("Acme"));
        });
        QVERIFY(named != runs.cend());
        // Only pieces whose middle lies within 4 px of the name's own line are kept, so other text
        // of the widget does not get into the comparison.
        const qreal line = named->box.center().y();
        runs.removeIf([line](const drawn_text::DrawnRun &run) { return std::abs(run.box.center().y() - line) > 4; });
        // From here on the order is the one on the screen, from left to right, not the one in
        // which the pieces were drawn.
        std::sort(runs.begin(), runs.end(), [](const auto &a, const auto &b) { return a.box.x() < b.box.x(); });
        QString leftToRight;
        for (const drawn_text::DrawnRun &run : std::as_const(runs)) {
            QString shown = withoutIsolates(run.text);
            // A right-to-left piece holds its characters in reading order, so it is turned round
            // to give them as they stand from left to right.
            if (run.rightToLeft)
                std::reverse(shown.begin(), shown.end());
            leftToRight += shown;
        }
        // Read from the left, the line must equal the name in both directions of the window.
        QCOMPARE(leftToRight, name);
    }

    void throwingAcceptIsLoggedOnceAndRetriedOnce() {
        // Counts the attempts. The first throws and the second succeeds, so one click must lead to
        // exactly two calls.
        int calls = 0;
        const int crashesBefore = crashEntries(QStringLiteral("CRASH in _handleAccept"));
        WindowsIncomingCallPanel card(
            IncomingCaller{std::nullopt, QStringLiteral("0123"), std::nullopt},
            [&calls] {
                if (++calls == 1)
                    throw std::runtime_error("answer failed");
            },
            [] {});
        card.resize(340, 720);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // The card itself has to be on show, as the fallback would have buttons of its own.
        QVERIFY(!card.isShowingFallback());
        clickControl(card.acceptButton());
        QCOMPARE(calls, 2);
        // Compared with the count from before, since the log may hold entries of other tests. One
        // entry is expected because only the first attempt failed.
        QCOMPARE(crashEntries(QStringLiteral("CRASH in _handleAccept")), crashesBefore + 1);
    }

    void aFailingBuildShowsThePlainViewAndTheNextStateRecovers() {
        setState(registered());
        PanelWindow w(*controller_);
        // The probe throws while the count is above 0 and lowers it each time: 1 makes the first
        // call view fail, and the next one finds 0 and is built.
        int failures = 1;
        w.panel->setBuildProbe([&failures](DialPanelViewKind kind) {
            if (kind == DialPanelViewKind::inCallDial && failures-- > 0)
                throw std::runtime_error("view failed");
        });
        const int crashesBefore = crashEntries(QStringLiteral("CRASH in _buildContent UI"));
        DialPanelState call = confirmedOutgoingCall();
        // The probe was set after the panel had built its dial view, so this change of state is
        // the first build it can stop.
        setState(call);
        QCOMPARE(crashEntries(QStringLiteral("CRASH in _buildContent UI")), crashesBefore + 1);
        // The exception must end inside the panel: it shows the plain view, and the state change
        // returns as usual.
        QCOMPARE(w.panel->currentView()->objectName(), QStringLiteral("dialPanelErrorView"));
        // The call can still be ended from it.
        QVERIFY(w.panel->currentView()->findChild<RoundCallButton *>(QStringLiteral("hangupButton")));
        // One second more on the clock is a new state, which makes the panel build its view again,
        // as it would in a running call.
        call.callDuration = QStringLiteral("01:06");
        setState(call);
        QVERIFY(w.call());
        QCOMPARE(w.call()->header()->label(), QStringLiteral("01:06"));
    }

    // A caller's name and number that look like markup show as they came, wherever the panel shows them.
    void callerTextShowsAsItCame_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("isNumber");
        QTest::newRow("in-call headline") << "call"
                                          << "callHeadline" << false;
        QTest::newRow("number under the name") << "call"
                                               << "callNumberLine" << true;
        QTest::newRow("name card") << "dial"
                                   << "nameCardName" << false;
        QTest::newRow("incoming fallback title") << "fallback"
                                                 << "fallbackTitle" << false;
        QTest::newRow("incoming fallback number") << "fallback"
                                                  << "fallbackNumber" << true;
        QTest::newRow("held caller in the transfer overlay") << "transfer"
                                                             << "transferHeldCaller" << false;
    }
    // One function serves six labels in four views. The view's name chooses the state, and the
    // label is then found by its object name.
    void callerTextShowsAsItCame() {
        QFETCH(QString, view);
        QFETCH(QString, label);
        QFETCH(bool, isNumber);
        const QString name = QStringLiteral("<b>x</b><img src=x>");
        const QString number = QStringLiteral("<i>1002</i>");
        DialPanelState state = registered();
        // A transfer is a call with more set on top, so both share this start.
        if (view == u"call" || view == u"transfer") {
            state = confirmedOutgoingCall();
            state.callNum = number;
        } else if (view == u"fallback") {
            state = ringingIncomingCall();
            state.showCid = true;
            state.callNum = number;
        }
        if (view == u"transfer") {
            state.isOnHold = true;
            state.isAttendedTransferActive = true;
            state.attendedTransferTarget = QStringLiteral("1003");
        }
        state.callerDisplayName = name;
        setState(registered());
        PanelWindow w(*controller_);
        // Only the ringing card is made to fail, which brings up the fallback that the "fallback"
        // rows look at. The other views are built as usual.
        w.panel->setBuildProbe([](DialPanelViewKind kind) {
            if (kind == DialPanelViewKind::incomingCall)
                throw std::runtime_error("card failed");
        });
        // Set after the probe, so the view under test is built with the probe in place.
        setState(state);
        auto *shown = w.panel->currentView()->findChild<QLabel *>(label);
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        // Compared as the label would show it: had the markup been read, the tags would be missing
        // from the result.
        QCOMPARE(shown_text::ofLabel(shown), isNumber ? number : name);
    }

    // In Arabic the caller's number reads left to right wherever the panel shows it, and what the agent
    // typed stays the plain number that is dialled.
    void numbersReadLeftToRightInArabic_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("name"); // the caller's name from the directory or the far end
        QTest::newRow("typed number") << "dial" << QString();
        QTest::newRow("in-call headline") << "call" << QString();
        QTest::newRow("number under the name") << "call" << QStringLiteral("Layla Saeed");
        QTest::newRow("a name that is a number") << "call" << QStringLiteral("+971556667788");
        QTest::newRow("incoming fallback card") << "fallback" << QString();
        QTest::newRow("attended transfer target and held caller") << "transfer" << QString();
    }
    void numbersReadLeftToRightInArabic() {
        QFETCH(QString, view);
        QFETCH(QString, name);
        // A number that begins with a plus shows the trouble best: a plus has no strong direction,
        // and in a right-to-left line it would move to the other end.
        const QString number = QStringLiteral("+971556667788");
        QApplication::setLayoutDirection(Qt::RightToLeft);
        DialPanelState state = registered();
        if (view == u"call" || view == u"transfer") {
            state = confirmedOutgoingCall();
            state.callNum = number;
            state.remoteIdentity = number;
        } else if (view == u"fallback") {
            state = ringingIncomingCall();
            state.showCid = true;
            state.callNum = number;
        }
        if (view == u"transfer") {
            state.isOnHold = true;
            state.isAttendedTransferActive = true;
            state.attendedTransferTarget = number;
        }
        // An empty name in the row means "none came", so the state keeps its default instead of
        // being given an empty name.
        if (!name.isEmpty())
            state.callerDisplayName = name;
        setState(registered());
        PanelWindow w(*controller_, QStringLiteral("ar"));
        w.panel->setBuildProbe([](DialPanelViewKind kind) {
            if (kind == DialPanelViewKind::incomingCall)
                throw std::runtime_error("card failed");
        });
        // The dial row types its number, because it is the field's own handling that is checked;
        // the others get theirs with the state.
        if (view == u"dial")
            QTest::keyClicks(w.field(), number);
        else
            setState(state);
        QVERIFY(w.window.isRightToLeft());
        // First the number must be found among the values that read left to right, or the next
        // check could pass merely because it is not shown.
        QVERIFY2(bidi_check::ltrReadingValues(&w.window).contains(number),
                 qPrintable(QStringList(bidi_check::ltrReadingValues(&w.window).values()).join(u' ')));
        // Then no such value may stand in the window without isolation; the failure message lists
        // those that do.
        const QStringList backwards = bidi_check::unisolatedLtrValues(&w.window);
        QVERIFY2(backwards.isEmpty(), qPrintable(backwards.join(u'\n')));
        // The isolating marks are for display alone. Neither the field's text nor the controller's
        // number may contain them, since that is what gets dialled.
        if (view == u"dial") {
            QCOMPARE(w.field()->text(), number);
            QCOMPARE(controller_->state().numberText, number);
        }
    }

    // The incoming-call card paints its caller: a number reads left to right, a name is left as it is.
    void theIncomingCardShowsNumbersLeftToRight() {
        const QString number = QStringLiteral("+971556667788");
        // Without a name the number stands in for it, so shownName() and shownNumber() give the
        // same isolated text.
        const IncomingCaller numbered{std::nullopt, number, std::nullopt};
        QCOMPARE(numbered.shownName(), ltrIsolated(number));
        QCOMPARE(numbered.shownNumber(), ltrIsolated(number));
        // The Arabic name comes back without any marks, and the missing number as an empty text
        // rather than as a pair of marks around nothing.
        const IncomingCaller named{QStringLiteral("ليلى سعيد"), std::nullopt, QStringLiteral("Lead")};
        QCOMPARE(named.shownName(), QStringLiteral("ليلى سعيد"));
        QCOMPARE(named.shownNumber(), QString());
    }

    void aFailingBuildWhileRingingStillOffersAnswerAndDecline() {
        setState(registered());
        PanelWindow w(*controller_);
        // Fails each time the card is built, not just once, so the fallback has to serve for the
        // whole call.
        w.panel->setBuildProbe([](DialPanelViewKind kind) {
            if (kind == DialPanelViewKind::incomingCall)
                throw std::runtime_error("card failed");
        });
        DialPanelState ringing = ringingIncomingCall();
        ringing.showCid = true;
        setState(ringing);
        QCOMPARE(w.panel->currentView()->objectName(), QStringLiteral("simpleIncomingCallFallback"));
        // Looked up by name, so the names of these two buttons are part of what the fallback has
        // to keep.
        QVERIFY(w.panel->currentView()->findChild<RoundCallButton *>(QStringLiteral("fallbackAcceptButton")));
        QVERIFY(w.panel->currentView()->findChild<RoundCallButton *>(QStringLiteral("fallbackDeclineButton")));
    }

    // Screenshots for a person to look at: KIVORA_DIAL_SHOTS=folder.
    void screenshots() {
        const QString folder = qEnvironmentVariable("KIVORA_DIAL_SHOTS");
        // In an ordinary run this is skipped, since it writes files and waits for each picture.
        if (folder.isEmpty())
            QSKIP("set KIVORA_DIAL_SHOTS to a folder to take screenshots");
        QDir().mkpath(folder);
        DialPanelState dial = registered();
        dial.numberText = QStringLiteral("0101234567");
        dial.callNum = dial.numberText;
        DialPanelState empty = registered();
        DialPanelState incoming = ringingIncomingCall();
        incoming.showCid = false;
        incoming.callerDisplayName = QStringLiteral("Alpha Beta");
        incoming.crmRecordType = QStringLiteral("Lead");
        DialPanelState inCall = confirmedOutgoingCall();
        inCall.crmRecordType = QStringLiteral("Lead");
        DialPanelState keypad = confirmedOutgoingCall();
        keypad.showInCallKeypad = true;
        keypad.dtmfDigits = dialViewsSentDigits(QStringLiteral("12#"));
        keypad.isOnHold = true;
        keypad.isMuted = true;
        // Digits as far as they got: two taken, two that could not go (the bar names them), one on its way.
        DialPanelState notSent = keypad;
        notSent.isOnHold = false;
        notSent.isMuted = false;
        // Five digits numbered from 1, changed by index from 0: indexes 2 and 3 are the digits 3
        // and 4, which did not go, and index 4 is the 5, still on its way. The notice sent below
        // names the same "34".
        notSent.dtmfDigits = dialViewsSentDigits(QStringLiteral("12345"));
        notSent.dtmfDigits[2].status = DtmfDigitStatus::notSent;
        notSent.dtmfDigits[3].status = DtmfDigitStatus::notSent;
        notSent.dtmfDigits[4].status = DtmfDigitStatus::pending;
        DialPanelState connecting = confirmedOutgoingCall();
        // A call that rings at the far end: the confirmed call taken back to its Progress state.
        connecting.callConfirmed = false;
        connecting.isConnecting = true;
        connecting.currentCallState = CallState::Progress;
        DialPanelState answered = confirmedOutgoingCall();
        answered.hasUserAcceptedCall = true;
        answered.callDirection = QStringLiteral("incoming");
        answered.showCid = false;
        answered.callerDisplayName = QStringLiteral("Customer");
        answered.crmRecordType = QStringLiteral("Customer");
        // A copy of the call above, so marks added here do not show in the plain picture of the
        // call.
        DialPanelState marked = inCall;
        marked.callAudio.microphone = CallAudio::Microphone::standIn;
        marked.callAudio.standInLabel = QStringLiteral("Built-in Audio Analog Stereo");
        marked.callAudio.farEndUnheard = true;
        marked.callAudio.refused = CallAudio::Refusal::hold;
        DialPanelState answeredMarked = answered;
        answeredMarked.callAudio.microphone = CallAudio::Microphone::none;
        DialPanelState noSoundServer = keypad;
        noSoundServer.soundServer = kivora::media::SoundServerState::NotAnswering;
        noSoundServer.callAudio.refused = CallAudio::Refusal::resume;
        // The last entry has a meaning: the loop sends the notice about unsent digits for
        // whichever state stands at the end. A new picture belongs before it.
        const std::pair<const char *, DialPanelState> shots[] = {
            {"dial_empty", empty},
            {"dial", dial},
            {"incoming", incoming},
            {"in_call", inCall},
            {"in_call_keypad", keypad},
            {"connecting", connecting},
            {"answered", answered},
            {"in_call_audio_marks", marked},
            {"answered_no_microphone", answeredMarked},
            {"keypad_no_sound_server", noSoundServer},
            {"in_call_digits_not_sent", notSent},
        };
        // Eleven states and two fallbacks, in two themes and two languages, make 52 files.
        for (const bool dark : {false, true}) {
            ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("ar")}) {
                QApplication::setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
                // Taken by reference, because the check below compares addresses within the array;
                // a copy would never match.
                for (const auto &[name, state] : shots) {
                    setState(state);
                    PanelWindow w(*controller_, language, QSize(340, 720));
                    if (&state == &shots[std::size(shots) - 1].second)
                        Q_EMIT controller_->notice(DialPanelNotice{DialPanelNoticeKind::digitsNotSent,
                                                                   QStringLiteral("34"), CallProblem::none,
                                                                   DtmfNotSentCause::slowAnswer});
                    // Gives slides and bars time to come to rest, so the picture does not catch
                    // them halfway.
                    QTest::qWait(700);
                    const QString file = QStringLiteral("%1/dial_%2_%3_%4.png")
                                             .arg(folder, QLatin1String(name), dark ? "dark" : "light", language);
                    QVERIFY(w.window.grab().save(file));
                }
                // The plain views that stand in for a view whose build failed.
                for (const auto &[name, state] :
                     {std::pair{"fallback_incoming", incoming}, {"fallback_call", inCall}}) {
                    // The window opens on the dial view, which the probe lets through, and only
                    // the change to the call meets the failure.
                    setState(registered());
                    PanelWindow w(*controller_, language, QSize(340, 720));
                    w.panel->setBuildProbe([](DialPanelViewKind kind) {
                        if (kind != DialPanelViewKind::dial)
                            throw std::runtime_error("drawing failed");
                    });
                    setState(state);
                    QTest::qWait(100);
                    const QString file = QStringLiteral("%1/dial_%2_%3_%4.png")
                                             .arg(folder, QLatin1String(name), dark ? "dark" : "light", language);
                    QVERIFY(w.window.grab().save(file));
                }
            }
        }
        // The theme is set once for all tests in initTestCase() and not again in init(), so it has
        // to be put back here.
        ThemeApplier::apply(TAppTheme::lightTheme());
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

QTEST_MAIN(DialPanelViewsTest)
#include "test_dial_panel_views.moc"

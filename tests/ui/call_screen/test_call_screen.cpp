// The call screen route and its attended-transfer page under the application's navigator, with a
// scripted call whose events the test hands to the screen's state holder, and a clock the test moves.

#include "Features/dial_features/call_feature/presentation/mobile/attended_transfer_screen.h"
#include "Features/dial_features/call_feature/presentation/mobile/call_screen.h"
#include "Features/dial_features/call_feature/presentation/widgets/call_controls.h"
#include "Features/dial_features/call_feature/presentation/widgets/status_dropdown.h"
#include "Features/layout/logic/mobile_call_tracker.h"
#include "Features/profile_features/presentation/profile_screen.h"
#include "core/localization/localizations_scope.h"
#include "core/platform/android_sip_service.h"
#include "core/platform/platform_channels.h"
#include "core/platform/sip_state_manager.h"
#include "core/routing/app_router.h"
#include "core/routing/navigation_service.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/manual_sip_entry_widget.h"
#include "core/widgets/message_bar_area.h"
#include "core/widgets/platform_utils.h"
#include "support/fake_clock.h"
#include "support/glyph_check.h"
#include "support/scripted_call.h"
#include "support/stdout_capture.h"
#include "unit/server/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace sip = kivora::sip;

namespace {

// A phone-sized window holding the application's navigator with a home page under the call screen.
struct CallScreenWindow {
    // Owns the whole tree: the navigator and the localization scope are created with it as parent
    // and go when it goes, so the raw navigator pointer below is valid exactly as long as this
    // struct lives.
    QWidget window;
    Navigator *navigator;

    // The language scope is set up before the navigator and its first page, so pages are built
    // under a window that already has its locale. Right-to-left layout is not set here; tests that
    // want it set the direction on the window themselves.
    explicit CallScreenWindow(const QString &language = QStringLiteral("en")) {
        (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(language));
        navigator = new Navigator(&window);
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        window.layout()->addWidget(navigator);
        // Code that navigates through the process-wide service now acts on this window's
        // navigator. Only one such window can be attached at a time, so a test should not keep two
        // of them alive.
        NavigationService::instance().attach(navigator, nullptr);
        // The home page is the bottom of the stack, depth 1. With the call screen on top the depth
        // is 2, and the tests tell that the screen has left by the depth returning to 1.
        navigator->pushReplacement(std::make_shared<Route>([] { return new QWidget; }, QStringLiteral("/home")));
        window.resize(400, 800);
        window.show();
    }
    // The destructor body runs before the members are destroyed, so the service lets go of the
    // navigator while it still exists. The service outlives the window and would otherwise keep a
    // dangling pointer for the next test.
    ~CallScreenWindow() { NavigationService::instance().attach(nullptr, nullptr); }

    // Opens the screen through the router, as the application does, and returns the widget inside
    // the new top page, or null if there is none. A null call is allowed: the argument is then
    // present but holds an empty pointer.
    CallScreenWidget *open(const std::shared_ptr<ScriptedCall> &call) {
        // std::any gives its value back only for the exact type stored, so the scripted call is
        // converted to sip::CallPtr first. Stored as a shared_ptr to ScriptedCall, it would not be
        // found by a cast to CallPtr.
        RouteArguments arguments{{QStringLiteral("call"), std::any(sip::CallPtr(call))}};
        // The task is dropped because nobody here waits for the page's result. The next line
        // relies on the page being on top as soon as push() returns.
        static_cast<void>(
            navigator->push(AppRouter::generateRoute({QStringLiteral("/callScreen"), arguments}, nullptr)));
        return navigator->topPage()->findChild<CallScreenWidget *>();
    }
};

// Delivers the event straight to the screen's state holder, without a user agent in between, so
// the tests read the screen right after it without running an event loop. Passing a call other
// than the screen's own imitates an event of another leg.
void report(CallScreenWidget *screen, const std::shared_ptr<ScriptedCall> &call, sip::CallState state) {
    call->report(*screen->cubit(), state, call);
}

// Every bar the agent saw, read as the screen has just shown it.
void recordBarsShown(CallScreenWidget *screen, QStringList &barsShown) {
    // Qt runs directly connected slots in the order they were connected. This one is added after
    // the screen was built, which lets it read the bar the screen has already updated for the same
    // change. The list is captured by reference and must live as long as the screen can report
    // changes.
    QObject::connect(screen->cubit(), &CubitBase::stateChanged, screen, [screen, &barsShown] {
        // No bar counts as empty text and is not recorded, and a text equal to the last one
        // recorded is skipped. Bars A, A, none, A therefore leave one entry, while A, B, A leave
        // three.
        const QString shown = screen->messageBars()->isShowingBar() ? screen->messageBars()->text() : QString();
        if (!shown.isEmpty() && (barsShown.isEmpty() || barsShown.last() != shown))
            barsShown << shown;
    });
}

// Pictures for a person to look at, only when KIVORA_CALL_SCREEN_SHOTS names a folder.
void shoot(QWidget &window, const QString &name) {
    // An unset variable and an empty one both read as an empty string, so an ordinary run writes
    // nothing to disk.
    const QString folder = qEnvironmentVariable("KIVORA_CALL_SCREEN_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // The result of save() is not checked: a picture that cannot be written does not fail the
    // test.
    window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

// QtTest runs each private slot as a test, with init() and cleanup() around every test and every
// data row; a slot ending in _data fills the rows of the test it is named after. The tests share
// one clock and work on process-wide singletons (theme, SIP state, transfer manager, platform
// channels), so a test that changes one of these has to think of the tests after it.
class CallScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once for the whole class, unlike init(), so the preferences are opened one time and are
    // not renewed between tests.
    void initTestCase() { server_test::openFreshPreferences(prefsDir_); }

    void init() {
        // Installed before a test builds its widgets, so that timers started by them run on the
        // test's clock. The clock object is shared and not set back here, so tests should rely on
        // time passed since an event, not on an absolute time.
        Clock::setInstance(&clock_);
        PlatformUtils::forceCompactScreens(true);
        ThemeApplier::apply(TAppTheme::lightTheme());
    }
    // QtTest calls this after a failed test as well, so a test left early by a failed check does
    // not pass its forced layout or the fake clock on to the next one.
    void cleanup() {
        PlatformUtils::forceCompactScreens(false);
        Clock::setInstance(nullptr);
    }

    void incomingCallRingsThenEndsAndLeaves() {
        CallScreenWindow window;
        auto call = std::make_shared<ScriptedCall>("c1", sip::CallDirection::Incoming, "1002");
        CallScreenWidget *screen = window.open(call);
        QVERIFY(screen);
        // A QPointer becomes null when its object is destroyed, so the end of the holder can still
        // be checked after the screen that gave access to it has gone.
        QPointer<CallCubit> holder(screen->cubit());
        // The compact layout forced in init() is what selects this view;
        // desktopLayoutIsCompactBelow500() turns it off and gets the other one.
        QCOMPARE(screen->objectName(), QStringLiteral("mobileCallView"));
        report(screen, call, sip::CallState::Progress);
        QCOMPARE(screen->buttons()->shownSet(), call_screen::ButtonSet::incoming);
        QCOMPARE(screen->callerInfo()->statusText(), QStringLiteral("Incoming call..."));
        shoot(window.window, QStringLiteral("call_screen_incoming"));

        report(screen, call, sip::CallState::Confirmed);
        QCOMPARE(screen->buttons()->shownSet(), call_screen::ButtonSet::inCall);
        // No fake time has passed since the call was confirmed, so three seconds on the clock read
        // as exactly 00:03.
        clock_.advance(std::chrono::seconds(3));
        QCOMPARE(screen->callerInfo()->statusText(), QStringLiteral("00:03"));
        shoot(window.window, QStringLiteral("call_screen_in_call"));

        // Another leg of the user agent (a consultation call) ending changes nothing here.
        auto consultation = std::make_shared<ScriptedCall>("c2", sip::CallDirection::Outgoing, "1003");
        // The event goes to the same holder but carries a different call object, so the holder has
        // to compare the call with its own before acting.
        report(screen, consultation, sip::CallState::Ended);
        QVERIFY(!screen->showsHangingUpPage());

        report(screen, call, sip::CallState::Ended);
        QVERIFY(screen->showsHangingUpPage());
        QCOMPARE(screen->hangingUpTitle(), QStringLiteral("Call ended"));
        shoot(window.window, QStringLiteral("call_screen_ended"));
        // The ended call does not close the screen at once: the closing page is shown first, with
        // the route still on the stack above the home page.
        QCOMPARE(window.navigator->depth(), 2);
        // This literal has to cover CallCubit::leaveDelay, which the other tests use by name. A
        // leave delay raised above 900 ms would make the next check fail.
        clock_.advance(std::chrono::milliseconds(900));
        QCOMPARE(window.navigator->depth(), 1);
        // The holder goes with its call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A deletion asked for with deleteLater() waits for an event loop, and this test runs
        // none. The line above delivers pending deletions by hand; without it the holder would
        // still be alive here.
        QVERIFY(!holder);
    }

    // Nothing will end a missing call: its holder leaves and goes as after an end.
    void holderWithoutCallReleasesItself() {
        CallScreenWindow window;
        // The route still gets its "call" argument, holding an empty pointer, so this covers a
        // null call rather than an argument left out.
        CallScreenWidget *screen = window.open(nullptr);
        QVERIFY(screen);
        QPointer<CallCubit> holder(screen->cubit());
        // No call event is reported in this test: the passing of the delay alone has to bring the
        // screen down. The extra 100 ms keeps the check off the exact moment the timer is due.
        clock_.advance(CallCubit::leaveDelay + std::chrono::milliseconds(100));
        QCOMPARE(window.navigator->depth(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!holder);
    }

    // The opener's notifiers may go while the screen is open (the home page rebuilt): the screen
    // then shows its own duration and shares its flags with nobody.
    void goneOpenerNotifiersReadAsAbsent() {
        CallScreenWindow window;
        auto call = std::make_shared<ScriptedCall>("c3", sip::CallDirection::Incoming, "1002");
        // Held by a unique_ptr so that the test can destroy the tracker, and the notifiers that
        // are its members, while the screen is still open.
        auto tracker = std::make_unique<MobileCallTracker>(nullptr);
        // A value the screen could not count by itself, since no fake time passes before it is
        // read. Seeing it in the status line proves that the text comes from the notifier.
        tracker->durationNotifier.setValue(QStringLiteral("07:07"));
        const RouteArguments arguments{{QStringLiteral("call"), std::any(sip::CallPtr(call))},
                                       {QStringLiteral("durationNotifier"), std::any(&tracker->durationNotifier)},
                                       {QStringLiteral("audioMutedNotifier"), std::any(&tracker->audioMutedNotifier)},
                                       {QStringLiteral("holdNotifier"), std::any(&tracker->holdNotifier)},
                                       {QStringLiteral("speakerNotifier"), std::any(&tracker->speakerNotifier)}};
        // Pushed by hand because open() passes only the call, without the notifiers.
        static_cast<void>(
            window.navigator->push(AppRouter::generateRoute({QStringLiteral("/callScreen"), arguments}, nullptr)));
        CallScreenWidget *screen = window.navigator->topPage()->findChild<CallScreenWidget *>();
        QVERIFY(screen);
        report(screen, call, sip::CallState::Confirmed);
        QCOMPARE(screen->callerInfo()->statusText(), QStringLiteral("07:07"));
        // The pointers in the route's arguments lose their targets here. The mute and hold events
        // that follow are the kind whose flags the notifiers carried, so they would touch freed
        // memory if the screen still used them.
        tracker.reset();
        report(screen, call, sip::CallState::Muted);
        report(screen, call, sip::CallState::Hold);
        report(screen, call, sip::CallState::Unhold);
        clock_.advance(std::chrono::seconds(2));
        // The clock has moved two seconds in all since the call was confirmed. The screen's own
        // count was therefore running from then on, although the opener's text was shown in its
        // place.
        QCOMPARE(screen->callerInfo()->statusText(), QStringLiteral("00:02"));
        report(screen, call, sip::CallState::Ended);
        clock_.advance(CallCubit::leaveDelay + std::chrono::milliseconds(100));
        QCOMPARE(window.navigator->depth(), 1);
    }

    // The call screen shows the agent's hold only once the far end has taken it; a refused hold or
    // resume leaves the call as it was with a bar saying why; the far end's hold shows as "On hold"
    // without an Unhold for the agent and without stopping the count.
    void holdShowsOnlyWhatTheFarEndTook_data() {
        // Enum values travel as int and are cast back in the test. QtTest matches the type of each
        // value with its column, so the casts in the rows are needed; plain string literals are
        // accepted for QString columns.
        QTest::addColumn<bool>("heldFirst"); // the agent's hold was taken before
        QTest::addColumn<int>("answer");     // the event after the agent pressed Hold / Unhold; None: not pressed
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("line");   // the status line after the answer; "" the running count
        QTest::addColumn<QString>("button"); // the hold control's label
        QTest::addColumn<QString>("bar");
        QTest::addColumn<bool>("counting");
        using S = sip::CallState;
        // Traced: the agent presses Hold, the call is asked once, and a local Hold event answers.
        // The line turns to "On hold", the control to "Unhold", and two more seconds leave the
        // time label as it was, hence counting is false.
        QTest::newRow("hold taken") << false << int(S::Hold) << false << "On hold"
                                    << "Unhold"
                                    << "" << false;
        QTest::newRow("hold refused")
            << false << int(S::HoldFailed) << false << ""
            << "Hold"
            << "Hold failed: the other phone does not support it. The customer still hears you." << true;
        QTest::newRow("resume taken") << true << int(S::Unhold) << false << ""
                                      << "Hold"
                                      << "" << true;
        // After a refused resume the call is still held, so line, control and stopped count are
        // the same as after a taken hold; only the bar tells the two apart.
        QTest::newRow("resume refused")
            << true << int(S::UnholdFailed) << false << "On hold"
            << "Unhold"
            << "Resume failed: the phone server could not do it. The customer is still on hold." << false;
        // The control stays "Hold" because the agent's own hold was never asked for: the agent can
        // still put the call on hold on top of the far end's.
        QTest::newRow("the far end holds") << false << int(S::Hold) << true << "On hold"
                                           << "Hold"
                                           << "" << true;
    }

    void holdShowsOnlyWhatTheFarEndTook() {
        QFETCH(bool, heldFirst);
        QFETCH(int, answer);
        QFETCH(bool, remote);
        QFETCH(QString, line);
        QFETCH(QString, button);
        QFETCH(QString, bar);
        QFETCH(bool, counting);
        using S = sip::CallState;
        CallScreenWindow window;
        auto call = std::make_shared<ScriptedCall>("r1", sip::CallDirection::Outgoing, "1005");
        CallScreenWidget *screen = window.open(call);
        report(screen, call, S::Confirmed);
        CallCubit *cubit = screen->cubit();
        // Stands for the answer from the network. The scripted call's own onHold flag is changed
        // before the event goes out, so whoever reads the call while handling the event finds it
        // already held or resumed. A remote hold and a refused request leave that flag alone.
        const auto feed = [&](S state, sip::Originator originator, int status = 0, const QString &cause = {}) {
            if (originator == sip::Originator::Local && (state == S::Hold || state == S::Unhold))
                call->onHold = state == S::Hold;
            cubit->callStateChanged(call, sip::CallStateEvent{state, originator, status, cause});
        };
        // The control is found by object name, which is its label, and changes with the state.
        // findChild() matches the whole name, so "Hold" does not find "Unhold"; an empty result
        // means that neither exists.
        const auto holdButton = [screen] {
            for (const QString &label : {QStringLiteral("Hold"), QStringLiteral("Unhold")})
                if (screen->buttons()->findChild<QWidget *>(label))
                    return label;
            return QString();
        };
        // Brings the call into the agent's hold by the same steps the test checks afterwards, a
        // press and then a local answer, so the resume rows start from a hold that was really
        // taken.
        if (heldFirst) {
            cubit->toggleHold();
            feed(S::Hold, sip::Originator::Local);
            QCOMPARE(screen->callerInfo()->statusText(), QStringLiteral("On hold"));
        }
        // In the far end's row the agent presses nothing, so the event comes without a request
        // before it.
        const bool agentAsks = !remote;
        if (agentAsks) {
            // With heldFirst the list already holds the earlier request, so the checks compare
            // with the count before this press and not with a fixed number.
            const int asked = int(call->asked.size());
            cubit->toggleHold();
            QCOMPARE(call->asked.size(), asked + 1);
            QCOMPARE(call->asked.last(), heldFirst ? QStringLiteral("unhold") : QStringLiteral("hold"));
            // Asked, not taken: the call still shows as it is.
            QCOMPARE(screen->callerInfo()->statusText() == QStringLiteral("On hold"), heldFirst);
            // The label follows the hold that was taken, not the one asked for: a pending resume
            // still offers "Unhold" and a pending hold still offers "Hold".
            QCOMPARE(holdButton(), heldFirst ? QStringLiteral("Unhold") : QStringLiteral("Hold"));
            // A second press while the first waits asks nothing more.
            cubit->toggleHold();
            QCOMPARE(call->asked.size(), asked + 1);
        }
        const S state = S(answer);
        const bool refused = state == S::HoldFailed || state == S::UnholdFailed;
        // Only a refusal carries a status and a phrase, 488 for the hold and 500 for the resume.
        // The bars expected in the rows show neither: the agent gets the reason in words. An
        // answer that was taken has status 0 and no cause.
        feed(state, remote ? sip::Originator::Remote : sip::Originator::Local,
             refused ? (state == S::HoldFailed ? 488 : 500) : 0,
             refused ? (state == S::HoldFailed ? QStringLiteral("Not Acceptable Here")
                                               : QStringLiteral("Server Internal Error"))
                     : QString());
        // The label is remembered after the answer was handled, so the comparison below sees only
        // what the clock does. Two seconds are enough to change a label that counts in whole
        // seconds.
        const QString before = cubit->state().timeLabel;
        clock_.advance(std::chrono::seconds(2));
        QCOMPARE(cubit->state().timeLabel != before, counting);
        // An empty line in the row means that the status shows the running count, so it is
        // compared with the state's own label. After a refused hold that is 00:02, the two seconds
        // just passed since the call was confirmed.
        QCOMPARE(screen->callerInfo()->statusText(), line.isEmpty() ? cubit->state().timeLabel : line);
        QCOMPARE(holdButton(), button);
        // A missing bar is read as empty text, so the rows with an empty bar also prove that no
        // bar is up.
        QCOMPARE(screen->messageBars()->isShowingBar() ? screen->messageBars()->text() : QString(), bar);
        // Ends the call and lets the leave delay pass, so the screen closes in the ordinary way
        // before the window is destroyed.
        report(screen, call, S::Ended);
        clock_.advance(CallCubit::leaveDelay + std::chrono::milliseconds(100));
    }

    // Digits pressed on the call screen's keypad count as sent only once the far end took them: the
    // log says so then. Those that did not go are named in one red bar with why in words; the status
    // behind it stays in the log. A digit that goes afterwards is not named again by a later failure.
    void keypadDigitsNotTakenAreNamed_data() {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<int>("failure"); // kivora::sip::DtmfFailure of every digit; 0: all taken
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("bar");
        using F = sip::DtmfFailure;
        // The expected digits go through ltrIsolated() as those in the bar do, since the bars are
        // compared character by character.
        const auto bar = [](const char *digits, const char *why) {
            return QStringLiteral("Digits not sent: ") + ltrIsolated(QString::fromLatin1(digits)) +
                   QStringLiteral(". ") + QString::fromLatin1(why);
        };
        // A failure of 0 makes the test build a successful result, so status and bar stay empty in
        // this row.
        QTest::newRow("taken") << "12#" << 0 << ""
                               << "";
        // The status text is expected in the log only; the bar has the words for the failure kind.
        // Six digits fail here, yet one bar naming all of them is expected.
        QTest::newRow("no connection") << "123459" << int(F::NoConnection) << "503 Service Unavailable"
                                       << bar("123459", "No connection to the phone server.");
        QTest::newRow("no answer") << "7" << int(F::NoAnswer) << "408 Request Timeout"
                                   << bar("7", "The other side did not answer.");
        QTest::newRow("refused") << "*0" << int(F::Refused) << "488 Not Acceptable Here"
                                 << bar("*0", "The other side did not accept them.");
        QTest::newRow("call over") << "8" << int(F::CallEnded) << "The call ended"
                                   << bar("8", "The call is not connected yet.");
        QTest::newRow("slow answer") << "45" << int(F::SlowAnswer)
                                     << "No final answer to the digit before it within 1000 ms"
                                     << bar("45", "The other side answered too slowly to send them in time.");
    }

    void keypadDigitsNotTakenAreNamed() {
        QFETCH(QString, pressed);
        QFETCH(int, failure);
        QFETCH(QString, status);
        QFETCH(QString, bar);
        CallScreenWindow window;
        auto call = std::make_shared<ScriptedCall>("d1", sip::CallDirection::Outgoing, "1005");
        CallScreenWidget *screen = window.open(call);
        report(screen, call, sip::CallState::Confirmed);
        QStringList barsShown;
        recordBarsShown(screen, barsShown);
        // A failed QVERIFY in here returns only from this lambda, not from the test. The caller
        // therefore has to ask QTest::currentTestFailed() after pressing, or it would go on with
        // keys that were never pressed.
        const auto press = [screen](const QString &keys) {
            for (QChar key : keys) {
                // The keypad has no meta-object of its own: found by its name.
                auto *numpad = screen->findChild<QWidget *>(QStringLiteral("NumpadWidget"));
                QVERIFY(numpad);
                QAbstractButton *button = nullptr;
                // The keys are told apart by accessible name, which has to equal the character
                // itself, such as "1" or "#".
                for (QAbstractButton *candidate : numpad->findChildren<QAbstractButton *>())
                    if (candidate->accessibleName() == QString(key))
                        button = candidate;
                QVERIFY(button);
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            }
        };
        // The keypad has to be opened from the call controls first, as press() looks for it and
        // fails if it is not there.
        auto *keypad = screen->buttons()->findChild<QWidget *>(QStringLiteral("Keypad"));
        QVERIFY(keypad);
        QTest::mouseClick(keypad, Qt::LeftButton, {}, keypad->rect().center());

        // Capturing starts before the first key, so a line claiming a digit was sent too early
        // would be caught as well.
        StdoutCapture console;
        press(pressed);
        if (QTest::currentTestFailed())
            return;
        // Runs the event loop until the call has been handed each digit, instead of expecting that
        // within the click. The call keeps one callback per digit in dtmfOutcomes, which the test
        // answers itself; this separates a digit asked for from a digit taken.
        QTRY_COMPARE(call->dtmfOutcomes.size(), std::size_t(pressed.size()));
        // Asked, not answered: nothing is said yet.
        QVERIFY(!console.text().contains(QStringLiteral("DTMF: Sent digit")));
        // The failure carries both the status text for the log and the kind as a number, from
        // which the words in the bar are chosen.
        const kivora::Result<> outcome =
            failure == 0 ? kivora::Result<>() : kivora::Result<>(kivora::Failure(status, failure));
        for (const sip::DtmfOutcome &settle : call->dtmfOutcomes) {
            QVERIFY(settle);
            settle(outcome);
        }
        // The bar is shown from a posted event. For "123459" all six failures have arrived before
        // this line, so they end up in one bar and barsShown has one entry, not six.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(barsShown, bar.isEmpty() ? QStringList() : QStringList{bar});
        const QString log = console.text();
        for (QChar digit : pressed) {
            // Holds in both directions: each digit has its "Sent" line when it was taken, and must
            // not have one when it failed.
            QCOMPARE(log.contains(QStringLiteral("DTMF: Sent digit %1 via SIP INFO").arg(digit)), failure == 0);
            if (failure != 0)
                QVERIFY2(log.contains(QStringLiteral("DTMF: Failed to send digit %1: %2").arg(digit).arg(status)),
                         qPrintable(log));
        }
        if (failure != 0)
            QVERIFY(screen->messageBars()->background() == QColor(0xE5, 0x39, 0x35));
        // The row's name becomes part of the file name with its spaces replaced, so "no
        // connection" gives call-screen-digits-no-connection.
        shoot(window.window,
              QStringLiteral("call-screen-digits-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));

        // One goes, then another fails: the bar names only the new one.
        press(QStringLiteral("5"));
        press(QStringLiteral("6"));
        if (QTest::currentTestFailed())
            return;
        // Answered callbacks stay in the list, so the two new ones follow the earlier ones. After
        // "12#" they are at positions 3 and 4, which is why the lines below index from
        // pressed.size().
        QTRY_COMPARE(call->dtmfOutcomes.size(), std::size_t(pressed.size() + 2));
        QVERIFY(call->dtmfOutcomes.at(pressed.size()) && call->dtmfOutcomes.at(pressed.size() + 1));
        // The digit 5 is taken first, which ends the earlier run of digits not sent. When 6 then
        // fails, the bar names 6 alone and not, for example, 1234596.
        call->dtmfOutcomes.at(pressed.size())(kivora::Result<>());
        call->dtmfOutcomes.at(pressed.size() + 1)(
            kivora::Failure(QStringLiteral("503 Service Unavailable"), int(sip::DtmfFailure::NoConnection)));
        QCoreApplication::sendPostedEvents();
        // In the row where all digits were taken this is the first bar; in the others it follows
        // the one for the earlier digits.
        QCOMPARE(barsShown.size(), bar.isEmpty() ? 1 : 2);
        QCOMPARE(barsShown.last(), QStringLiteral("Digits not sent: %1. No connection to the phone server.")
                                       .arg(ltrIsolated(QStringLiteral("6"))));
        report(screen, call, sip::CallState::Ended);
        clock_.advance(CallCubit::leaveDelay + std::chrono::milliseconds(100));
    }

    // Digits pressed behind one whose answer is slow fail before that answer comes: the digit taken
    // late does not silence the bar that names them, nor clear them from the state.
    void keypadDigitsFailedBehindASlowAnswerStayNamed() {
        CallScreenWindow window;
        auto call = std::make_shared<ScriptedCall>("d2", sip::CallDirection::Outgoing, "1005");
        CallScreenWidget *screen = window.open(call);
        report(screen, call, sip::CallState::Confirmed);
        QStringList barsShown;
        recordBarsShown(screen, barsShown);
        // Goes to the state holder directly, without the keypad, so the three requests are there
        // at once and can be counted without waiting.
        screen->cubit()->sendDtmf(QStringLiteral("123"));
        QCOMPARE(call->dtmfOutcomes.size(), std::size_t(3));
        const kivora::Result<> slow = ScriptedCall::slowDtmfAnswer();
        // The answers come out of order on purpose: positions 1 and 2, the digits 2 and 3, fail
        // first, and position 0, the digit 1, is taken last. A success clears the digits not sent
        // only if its digit was pressed after them, so "23" has to survive.
        call->dtmfOutcomes.at(1)(slow);
        call->dtmfOutcomes.at(2)(slow);
        call->dtmfOutcomes.at(0)(kivora::Result<>());
        // The bar's posted event is delivered only now, after the late success, so that success
        // had its chance to cancel it.
        QCoreApplication::sendPostedEvents();
        const QString named = QStringLiteral("Digits not sent: ") + ltrIsolated(QStringLiteral("23")) +
                              QStringLiteral(". The other side answered too slowly to send them in time.");
        QCOMPARE(barsShown, QStringList{named});
        // Checked before the next line reads through it, since the state holds digits only while
        // some are unsent.
        QVERIFY(screen->cubit()->state().digitsNotSent);
        QCOMPARE(screen->cubit()->state().digitsNotSent->digits, QStringLiteral("23"));

        // One pressed after them goes: their run is over.
        screen->cubit()->sendDtmf(QStringLiteral("4"));
        // Position 3 is the digit 4, pressed after the failed ones, so its success does clear
        // them. The state changes within the callback; no posted event has to run before the next
        // check.
        call->dtmfOutcomes.at(3)(kivora::Result<>());
        QVERIFY(!screen->cubit()->state().digitsNotSent);
        report(screen, call, sip::CallState::Ended);
        clock_.advance(CallCubit::leaveDelay + std::chrono::milliseconds(100));
    }

    // The compact phone layout's call tracking: its own call only, the timer from the confirmed call,
    // everything reset when it ends; the call screen is wanted only where the platform opens it.
    void mobileCallTrackerFollowsItsCall() {
        MobileCallTracker tracker(nullptr);
        QVERIFY(!tracker.opensCallScreen());
        QList<sip::CallPtr> wanted;
        // Collects the signal's calls, so the test can tell both that a call screen was asked for
        // and for which call.
        connect(&tracker, &MobileCallTracker::callScreenWanted, &tracker,
                [&wanted](const sip::CallPtr &call) { wanted.append(call); });
        // These events come from the far end. That makes no difference to the mute flag below but
        // decides about the hold flag, so the agent's own hold is sent separately, with a local
        // originator.
        const auto feed = [&tracker](const std::shared_ptr<ScriptedCall> &call, sip::CallState state) {
            tracker.callStateChanged(call, sip::CallStateEvent{state, sip::Originator::Remote, 0, {}});
        };
        auto call = std::make_shared<ScriptedCall>("h1", sip::CallDirection::Incoming, "1002");
        // The first event of a call is enough for the tracker to take it as its current one; the
        // timer waits for the confirmation.
        feed(call, sip::CallState::CallInitiation);
        QVERIFY(tracker.currentCall() == call);
        feed(call, sip::CallState::Confirmed);
        QVERIFY(tracker.isTimerRunning());
        // Just over a minute, so that the carry from seconds into minutes is seen: 61 seconds read
        // as 01:01.
        clock_.advance(std::chrono::seconds(61));
        QCOMPARE(tracker.durationNotifier.value(), QStringLiteral("01:01"));
        feed(call, sip::CallState::Muted);
        // The far end's hold is not the agent's: the shared hold flag (a command for the call screen)
        // stays as it is; the agent's own, taken by the far end, sets it.
        feed(call, sip::CallState::Hold);
        QVERIFY(tracker.audioMutedNotifier.value() && !tracker.holdNotifier.value());
        tracker.callStateChanged(call, sip::CallStateEvent{sip::CallState::Hold, sip::Originator::Local, 0, {}});
        QVERIFY(tracker.holdNotifier.value());
        auto other = std::make_shared<ScriptedCall>("h2", sip::CallDirection::Incoming, "1003");
        // A second call that starts while one is tracked does not replace it.
        feed(other, sip::CallState::CallInitiation);
        QVERIFY(tracker.currentCall() == call);
        // The end frees the tracker for the next call; without that the third call below would be
        // passed over like the second one.
        feed(call, sip::CallState::Ended);
        QVERIFY(!tracker.currentCall());
        QVERIFY(!tracker.isTimerRunning());
        QCOMPARE(tracker.durationNotifier.value(), QStringLiteral("00:00"));
        QVERIFY(!tracker.audioMutedNotifier.value() && !tracker.holdNotifier.value());
        QVERIFY(wanted.isEmpty());

        // The setting is off by default, which is why the first call raised no signal. Once it is
        // on, the signal comes with Connecting and not with the first event of the call.
        tracker.setOpensCallScreen(true);
        auto outgoing = std::make_shared<ScriptedCall>("h3", sip::CallDirection::Outgoing, "1004");
        feed(outgoing, sip::CallState::CallInitiation);
        QVERIFY(wanted.isEmpty());
        feed(outgoing, sip::CallState::Connecting);
        QCOMPARE(wanted.size(), 1);
        QVERIFY(wanted.first() == outgoing);
    }

    // The desktop layout shrinks below a page height of 500.
    void desktopLayoutIsCompactBelow500() {
        // Undoes what init() forced, and has to come before the screen is opened, since the view's
        // name is checked straight after opening.
        PlatformUtils::forceCompactScreens(false);
        CallScreenWindow window;
        auto call = std::make_shared<ScriptedCall>("c3", sip::CallDirection::Outgoing, "1004");
        CallScreenWidget *screen = window.open(call);
        QCOMPARE(screen->objectName(), QStringLiteral("windowsCallView"));
        // The screen itself is resized rather than the window, so its height is exactly the number
        // given. The two heights sit on both sides of the limit: 499 is compact, 500 no longer is.
        screen->resize(400, 499);
        QVERIFY(screen->isCompact());
        screen->resize(400, 500);
        QVERIFY(!screen->isCompact());
    }

    // Each row gives the states to report in order, the result the page closes with, and how often
    // the cancel callback may run. It runs once after a failure; when the transfer goes idle
    // without completing, the page closes as "cancelled" without calling it.
    void attendedTransferPageCloses_data() {
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("cancels");
        using S = AttendedTransferState;
        QTest::newRow("completed") << QList<int>{int(S::consultationConnected), int(S::completing), int(S::completed)}
                                   << "completed" << 0;
        QTest::newRow("failed resumes once")
            << QList<int>{int(S::dialingConsultation), int(S::failed)} << "failed" << 1;
        QTest::newRow("gone without completing")
            << QList<int>{int(S::consultationRinging), int(S::idle)} << "cancelled" << 0;
    }
    void attendedTransferPageCloses() {
        QFETCH(QList<int>, states);
        QFETCH(int, cancels);
        CallScreenWindow window;
        int cancelled = 0;
        QPointer<AttendedTransferScreen> page;
        // The page is created by the route's builder, so the pointer is set only once the route
        // has been pushed.
        auto route = std::make_shared<Route>([&] {
            page = new AttendedTransferScreen(
                false, "1003", QStringLiteral("1002"), [] {}, [&] { ++cancelled; });
            return page.data();
        });
        // Here the task is kept, because the page's result arrives through it when the route
        // closes.
        QCoro::Task<std::any> answered = window.navigator->push(route);
        QCOMPARE(page->statusText(), QStringLiteral("Initializing..."));
        for (int state : states) {
            // Qt signals are public, so the test can emit the manager's signal itself and drive
            // the page without a real transfer.
            Q_EMIT TransferManager::instance().stateStream(AttendedTransferState(state));
            if (AttendedTransferState(state) == AttendedTransferState::consultationConnected)
                shoot(window.window, QStringLiteral("attended_transfer_connected"));
        }
        // The page waits this long on the clock before it closes. Without this step it would never
        // close, and waitFor() below would not return.
        clock_.advance(AttendedTransferScreen::closeDelay);
        const std::any result = QCoro::waitFor(std::move(answered));
        // QTEST compares with the "result" column of the current row, which is why that column is
        // not fetched above. The cast throws if the page closed with something other than a
        // QString.
        QTEST(std::any_cast<QString>(result), "result");
        QCOMPARE(cancelled, cancels);
    }

    // "Complete Transfer" sends one REFER however often it is pressed before the page closes.
    void completeTransferPressedTwiceCompletesOnce() {
        CallScreenWindow window;
        int completes = 0;
        int cancels = 0;
        QPointer<AttendedTransferScreen> page;
        auto route = std::make_shared<Route>([&] {
            page = new AttendedTransferScreen(
                false, "1003", QStringLiteral("1002"), [&] { ++completes; }, [&] { ++cancels; });
            return page.data();
        });
        QCoro::Task<std::any> answered = window.navigator->push(route);
        // Completing is offered once the consultation is connected; until then the clicks below
        // would reach a disabled button.
        Q_EMIT TransferManager::instance().stateStream(AttendedTransferState::consultationConnected);
        QVERIFY(page->completeButton()->isEnabled());
        QTest::mouseClick(page->completeButton(), Qt::LeftButton);
        QTest::mouseClick(page->completeButton(), Qt::LeftButton);
        QCOMPARE(completes, 1);
        QVERIFY(!page->completeButton()->isEnabled() && !page->cancelButton()->isEnabled());
        // Cancelling is no longer possible once completing has begun; the count of cancels at the
        // end stays 0.
        QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
        // No further transfer state is reported: the page closes by itself after the delay and
        // gives "completed" because the button was pressed.
        clock_.advance(AttendedTransferScreen::closeDelay);
        const std::any result = QCoro::waitFor(std::move(answered));
        QCOMPARE(std::any_cast<QString>(result), QStringLiteral("completed"));
        QCOMPARE(completes, 1);
        QCOMPARE(cancels, 0);
        Q_EMIT TransferManager::instance().stateStream(AttendedTransferState::idle);
    }

    // Has no checks of its own: it builds and lays out the pages in the four combinations of theme
    // and language, and leaves the judging to whoever looks at the pictures.
    void screenshotsInBothThemesAndLanguages() {
        for (const bool dark : {false, true}) {
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("ar")}) {
                // Applied before the window is built, so the widgets are created under the theme
                // they are pictured in.
                ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
                CallScreenWindow window(language);
                // Set on the top window, from where child widgets inherit the direction.
                window.window.setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
                QPointer<AttendedTransferScreen> page;
                static_cast<void>(window.navigator->push(std::make_shared<Route>([&] {
                    page = new AttendedTransferScreen(
                        dark, "1003", std::nullopt, [] {}, [] {});
                    return page.data();
                })));
                Q_EMIT TransferManager::instance().stateStream(AttendedTransferState::consultationRinging);
                shoot(window.window, QStringLiteral("attended_transfer_%1_%2").arg(dark ? "dark" : "light", language));
                auto call = std::make_shared<ScriptedCall>("c9", sip::CallDirection::Outgoing, "1005");
                // The call screen is pushed on top of the transfer page, which stays on the stack
                // beneath it.
                CallScreenWidget *screen = window.open(call);
                report(screen, call, sip::CallState::Confirmed);
                screen->cubit()->toggleNumpad();
                // Lets the opened keypad be laid out before the picture is taken.
                QApplication::processEvents();
                shoot(window.window, QStringLiteral("call_screen_keypad_%1_%2").arg(dark ? "dark" : "light", language));
                Q_EMIT TransferManager::instance().stateStream(AttendedTransferState::idle);
            }
        }
        ThemeApplier::apply(TAppTheme::lightTheme());
    }

    // The presence card by connection and call state; the banner names the state on the desktop.
    void statusDropdownFollowsSipState() {
        // The SIP state is shared by the whole process, so the test starts from a known state and
        // puts it back at the end.
        sipStateManager().reset();
        StatusDropdown dropdown(false);
        QCOMPARE(dropdown.shown(), StatusDropdown::Shown::connectionCard);
        QCOMPARE(dropdown.connectionText(), QStringLiteral("Disconnected"));
        sipStateManager().updateConnectionStatus(SipConnectionStatus::failed, QStringLiteral("403 Forbidden"));
        QCOMPARE(dropdown.connectionText(), QStringLiteral("Connection Failed"));
        // The dropdown is never shown, so isVisible() would be false for its children.
        // isVisibleTo() asks whether the button would be seen if the dropdown were.
        QVERIFY(dropdown.reconnectButton()->isVisibleTo(&dropdown));
        sipStateManager().updateConnectionStatus(SipConnectionStatus::connected);
        QCOMPARE(dropdown.shown(), StatusDropdown::Shown::statusCard);
        // What is shown goes by precedence: without a connection the connection card, with one the
        // status card, and a call in progress puts its banner in place of that.
        sipStateManager().updateCallState(UnifiedCallState::onHold, CallDirection::incoming);
        QCOMPARE(dropdown.shown(), StatusDropdown::Shown::callBanner);
        QCOMPARE(dropdown.bannerTitle(), QStringLiteral("On Hold"));
        sipStateManager().reset();
    }

    void manualSipFormChecksAndRefusesOnDesktop() {
        ManualSipEntryWidget form;
        form.resize(400, 800);
        // With the form still empty the first failing check stops the attempt, so only the missing
        // URI is named.
        server_test::await(form.registerAccount());
        QCOMPARE(form.fieldError()->text(), QStringLiteral("Register URI is required"));
        form.registerUriField()->setText(QStringLiteral("sip:1001@pbx.example.com:5061;transport=tls"));
        form.extensionField()->setText(QStringLiteral("1001"));
        // A password of three spaces counts as filled in: the field error is gone afterwards and
        // the attempt goes ahead.
        form.passwordField()->setText(QStringLiteral("   "));
        server_test::await(form.registerAccount());
        QVERIFY(form.fieldError()->isHidden());
        // The desktop's SIP service is not the mobile one: the attempt fails and says so.
        QVERIFY(form.messageBars()->text().startsWith(QStringLiteral("Failed to register: ")));
        // A failed attempt has to clear the busy flag, or the form could not be used again.
        QVERIFY(!form.isBusy());
        // The scheme, the user part up to the @ and the parameters from the semicolon on are
        // dropped, while the port stays with the host.
        QCOMPARE(ManualSipEntryWidget::extractHost(QStringLiteral("sip:1001@pbx.example.com:5061;transport=tls")),
                 QStringLiteral("pbx.example.com:5061"));
    }

    // A permission answer that stops the registration shows in the form's bar as words, with its sign
    // (a refusal's warning, a failure's cross) drawn from the SVG icons rather than an emoji.
    void permissionBarsDrawTheirSignFromIcons_data() {
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("askerFails");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        QTest::newRow("refused") << false << false << "Microphone permission is required for SIP calls."
                                 << "warning";
        // The microphone value has no effect here, as the asker throws before it is read.
        QTest::newRow("failed") << true << true << "Error requesting permissions: no permission service"
                                << "cancel";
    }
    void permissionBarsDrawTheirSignFromIcons() {
        QFETCH(bool, microphone);
        QFETCH(bool, askerFails);
        QFETCH(QString, text);
        QFETCH(QString, icon);
        // The platform's side of the mobile engine does not run on the desktop: it answers appear-on-top.
        PlatformChannels::instance().setMethodHandler(
            WebrtcSipPlugin::methodChannel,
            [](QString, QVariantMap) -> QCoro::Task<QVariant> { co_return QVariant(true); });
        // Replaces the platform's permission question. The second permission follows the
        // microphone column; an exception thrown here reaches the awaiting side and ends up as the
        // error text of the answer.
        AndroidSipService::setPermissionAsker([=]() -> QCoro::Task<std::pair<RuntimePermission, RuntimePermission>> {
            if (askerFails)
                throw std::runtime_error("no permission service");
            co_return std::pair{RuntimePermission::granted,
                                microphone ? RuntimePermission::granted : RuntimePermission::denied};
        });
        const SipPermissionResult answer = server_test::await(AndroidSipService::instance().ensurePermissions());
        // A coroutine lambda keeps its captures in the lambda object, not in the coroutine, so it
        // is taken out only after the await has finished. The asker, the handler and the service
        // are all undone before the first check, so a failing check does not leave them behind.
        AndroidSipService::setPermissionAsker(nullptr);
        PlatformChannels::instance().setMethodHandler(WebrtcSipPlugin::methodChannel, nullptr);
        AndroidSipService::instance().dispose();

        ManualSipEntryWidget form;
        form.resize(400, 800);
        form.show();
        // The bar is built from the answer alone, so no registration has to be started to see it.
        form.messageBars()->showMessageBar(ManualSipEntryWidget::permissionBar(answer));
        QCOMPARE(form.messageBars()->text(), text);
        // Looks through the form for icons written as text; the sign has to come from the icon
        // label checked below.
        QCOMPARE(glyph_check::textIcons(&form), QStringList());
        auto *sign = form.messageBars()->findChild<QLabel *>(QStringLiteral("messageBarIcon"));
        QVERIFY(sign && sign->isVisibleTo(&form));
        QCOMPARE(sign->property("symbolIcon").toString(), icon);
    }

    void profileScreensInBothThemesAndLanguages() {
        for (const bool dark : {false, true}) {
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("ar")}) {
                ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
                CallScreenWindow window(language);
                window.window.setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
                static_cast<void>(window.navigator->push(
                    AppRouter::generateRoute({QStringLiteral("/profile"), std::nullopt}, nullptr)));
                // The compact layout forced in init() selects the mobile view, found here by its
                // object name.
                QVERIFY(window.navigator->topPage()->findChild<ProfileView *>(QStringLiteral("MobileProfileView")));
                QApplication::processEvents();
                shoot(window.window, QStringLiteral("profile_%1_%2").arg(dark ? "dark" : "light", language));
                auto *page = new QWidget;
                auto *column = new QVBoxLayout(page);
                // The state is set before the dropdown is created, so it has to show the active
                // call from the start and not only follow a later change.
                sipStateManager().updateConnectionStatus(SipConnectionStatus::connected);
                sipStateManager().updateCallState(UnifiedCallState::active, CallDirection::outgoing);
                column->addWidget(new StatusDropdown(dark, page));
                column->addWidget(new ManualSipEntryWidget(page), 1);
                // The page already exists, so the builder only hands it over. It can be used for a
                // single push.
                static_cast<void>(window.navigator->push(std::make_shared<Route>([page] { return page; })));
                QApplication::processEvents();
                shoot(window.window,
                      QStringLiteral("status_and_manual_sip_%1_%2").arg(dark ? "dark" : "light", language));
                sipStateManager().reset();
            }
        }
        ThemeApplier::apply(TAppTheme::lightTheme());
    }

private:
    // Moves only when a test advances it, which keeps the counts and delays exact and the tests
    // quick.
    FakeClock clock_;
    // The folder and the preferences in it are removed when the test object is destroyed.
    QTemporaryDir prefsDir_;
};

QTEST_MAIN(CallScreenTest)
#include "test_call_screen.moc"

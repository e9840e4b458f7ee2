// The transfer dialog, the attended-transfer overlay and the listen-in view as the dial panel builds
// them over a controller whose state the test sets (Cubit::emit stands in for the SIP events), and
// a clock the test moves. The overlay's states come on the manager's own stream.

#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/attended_transfer_overlay.h"
#include "Features/dial_features/dial_panel/presentation/desktop_dial_panel.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_bar.h"
#include "Features/dial_features/dial_panel/presentation/listen_in_view.h"
#include "Features/dial_features/dial_panel/presentation/transfer_dialog.h"
#include "Features/layout/logic/current_permissions.h"
#include "core/app/app_environment.h"
#include "core/localization/localizations_scope.h"
#include "core/theme/app_fonts.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/widgets/modal_barrier.h"
#include "support/fake_clock.h"
#include "support/scripted_call.h"
#include "unit/server/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <QtTest>

using State = AttendedTransferState;

namespace {

// One window holding one desktop dial panel over the caller's controller. The panel is a child of
// the window and goes with it, while the controller is only referenced and has to outlive the
// struct. Tests keep it as a local, so it is gone before cleanup() drops the controller.
struct TransferPanelWindow {
    QWidget window;
    DesktopDialPanel *panel = nullptr;

    // QVERIFY returns only from the function it stands in, here the constructor. A window that is
    // not exposed marks the test as failed, but the test body still runs on with a panel that is
    // already set.
    TransferPanelWindow(DialPanelController &controller, const QString &language = QStringLiteral("en")) {
        (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(language));
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        // The window has its locale and layout before this line, so the panel is built under a
        // parent that already carries the chosen language.
        panel = new DesktopDialPanel(controller, false, &window);
        window.layout()->addWidget(panel);
        window.resize(340, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Null when the panel shows some other view, which is how the tests tell that the overlay has
    // closed. The view is looked up anew on each call, so ask again after anything that may change
    // it instead of keeping the pointer.
    AttendedTransferOverlay *overlay() const { return qobject_cast<AttendedTransferOverlay *>(panel->currentView()); }
    ListenInView *listenIn() const { return qobject_cast<ListenInView *>(panel->currentView()); }
};

// An answered incoming call from 1002 that is held while an attended transfer to 1003 is under
// way. Emitted before the window is built, it makes the panel open straight on the overlay.
DialPanelState callInTransfer() {
    DialPanelState state;
    state.isRegistered = true;
    state.showCid = true;
    state.isInCall = true;
    state.callConfirmed = true;
    state.isOnHold = true;
    state.callDirection = QStringLiteral("incoming");
    state.hasUserAcceptedCall = true;
    state.remoteIdentity = QStringLiteral("1002");
    state.isAttendedTransferActive = true;
    state.attendedTransferTarget = QStringLiteral("1003");
    return state;
}

// A confirmed call in spy mode with its target set but no phase chosen. The tests fill in the
// phase, countdown and duration before emitting it, and the panel then shows the listen-in view.
DialPanelState listeningIn() {
    DialPanelState state;
    state.isRegistered = true;
    state.isSpyMode = true;
    state.isInCall = true;
    state.callConfirmed = true;
    state.spyTarget = SpyTarget{QStringLiteral("01001234567"), QStringLiteral("1005"), QStringLiteral("inbound"),
                                QStringLiteral("01001234567|1005|")};
    return state;
}

// Emits the manager's signal from outside, so listeners see the new state while the manager's own
// session stays as it was. Pending events are then processed so that the views can react before
// the next check.
void announce(State state) {
    Q_EMIT TransferManager::instance().stateStream(state);
    QCoreApplication::processEvents();
}

// Which edge of a field its text or hint keeps to, as the user sees it: -1 left, 1 right, 0 without ink.
int inkSide(QLineEdit *field) {
    // Works on the picture of the field, not on its alignment settings. It scans a band of 13
    // pixel rows around the middle and leaves out 6 pixels at either side, so that the frame does
    // not count as text.
    const QImage image = field->grab().toImage();
    const int top = image.height() / 2 - 6, bottom = image.height() / 2 + 6;
    QHash<QRgb, int> counts;
    for (int y = top; y <= bottom; ++y)
        for (int x = 6; x < image.width() - 6; ++x)
            ++counts[image.pixel(x, y)];
    // The commonest colour in the band is taken as the background, so the same code serves light
    // and dark fields without knowing their colours.
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    // These start values lie outside the picture on the wrong sides: the first ink pixel replaces
    // both, and right stays at -1 when there is none, which the check below relies on.
    int left = image.width(), right = -1;
    for (int y = top; y <= bottom; ++y)
        for (int x = 6; x < image.width() - 6; ++x)
            if (qAbs(qGray(image.pixel(x, y)) - qGray(background)) > 40) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
    if (right < 0)
        return 0;
    // Compares the free space on both sides of the ink. In a field 200 wide with ink from 10 to
    // 90, the left gap is 10 and the right gap 200 - 1 - 90 = 109, giving -1. Equal gaps give 1.
    return left < image.width() - 1 - right ? -1 : 1;
}

// Whether the characters of a field show in their order from left to right.
bool readsLeftToRight(QLineEdit *field) {
    // Walks the cursor through each position, the one after the last character included, so 11
    // digits give 12 positions. The cursor's x must grow at each step; an equal or smaller x means
    // that the display order departs from the text order. The cursor is left where the walk
    // stopped.
    int previous = -1;
    for (int position = 0; position <= field->text().size(); ++position) {
        field->setCursorPosition(position);
        const int x = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
        if (x <= previous)
            return false;
        previous = x;
    }
    return true;
}

} // namespace

// Fonts, base theme and preferences are set up once, but each test and each data row gets a new
// controller. The transfer manager is the process's single one and survives from row to row, so
// tests that start a session on it also see it end, and those that place calls install their own
// hooks first.
class TransferViewsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Made in init() and destroyed in cleanup(). Panels hold a reference to it, so none may live
    // past the test function.
    std::unique_ptr<DialPanelController> controller_;

    // Numbers the scripted calls and is not reset between tests, so each id is new within the run:
    // view-call-1, view-call-2 and so on.
    int callsMade_ = 0;
    // Holds the call that openDialog() makes for itself, so that it lives until cleanup().
    std::shared_ptr<ScriptedCall> tracked_;

    // A call the controller tracks, confirmed, as the user agent would report it.
    std::shared_ptr<ScriptedCall> confirmedCall(kivora::sip::CallDirection direction, const QString &remote) {
        namespace sip = kivora::sip;
        // The call is passed to its own report() below as a shared pointer, so the caller gets
        // back the same object that the controller was told about.
        auto call = std::make_shared<ScriptedCall>(QStringLiteral("view-call-%1").arg(++callsMade_), direction, remote);
        for (sip::CallState state :
             {sip::CallState::CallInitiation, sip::CallState::Progress, sip::CallState::Confirmed})
            call->report(*controller_, state, call);
        return call;
    }

    // The transfer dialog as the in-call views open it, for a call the controller tracks.
    TransferDialog *openDialog(TransferPanelWindow &w) {
        // A call that the controller already tracks is used as it is, which lets a test choose the
        // call the dialog belongs to. Otherwise an outgoing call to 1002 is made first.
        if (!controller_->currentCall())
            tracked_ = confirmedCall(kivora::sip::CallDirection::Outgoing, QStringLiteral("1002"));
        // The dialog is read from the panel right after this, so the request has to open it at
        // once. The result may be null, and callers check it before use.
        controller_->transferCall();
        TransferDialog *dialog = w.panel->transferDialog();
        if (dialog)
            (void)QTest::qWaitForWindowExposed(dialog);
        return dialog;
    }

    // The process's transfer manager with an empty microphone, placing `consultation` as its
    // consultation call, and attached to no user agent (the test reports the calls' events).
    static TransferManager &consultingThrough(const std::shared_ptr<ScriptedCall> &consultation) {
        // The hooks set here stay in the shared manager after the test ends, until another test
        // replaces them. They therefore capture nothing that lives on a test's stack.
        TransferManager &manager = TransferManager::instance();
        // A stream without tracks is handed out at once, so the transfer can go on without opening
        // an audio device.
        manager.setStreamOpener([]() -> QCoro::Task<kivora::Result<kivora::media::MediaStreamPtr>> {
            co_return std::make_shared<kivora::media::MediaStream>(QList<kivora::media::MediaStreamTrackPtr>{});
        });
        // The capture is a copy of the shared pointer, which keeps the consultation alive as long
        // as this placer is installed. Target and stream are ignored: whichever number is dialled,
        // the same call comes back.
        manager.setCallPlacer(
            [consultation](const QString &, const kivora::media::MediaStreamPtr &) { return consultation; });
        // With a hook that does nothing the manager hears no call events by itself, so tests have
        // to pass each one to callStateChanged().
        manager.setListenerHook([](kivora::sip::UserAgentListener *, bool) {});
        return manager;
    }

private Q_SLOTS:
    // Runs once for the whole class. The light theme applied here is the base state: init() does
    // not set the theme again, so tests that switch to dark put the light one back themselves.
    void initTestCase() {
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        ThemeApplier::apply(TAppTheme::lightTheme());
        server_test::openFreshPreferences(dir_);
    }

    // Runs before each data row as well as each plain test. The layout direction belongs to the
    // application and the Arabic rows leave it right to left, so it is set back here.
    void init() {
        // An agent with the phone, as the workspace's permission poll would leave the rights.
        currentUserPermissions().setValue({QStringLiteral("phone")});
        controller_ = std::make_unique<DialPanelController>();
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // The controller goes first, while the call it may still be tracking is held by tracked_; the
    // call is released after it.
    void cleanup() {
        controller_.reset();
        tracked_.reset();
    }

    // Only digits reach the number field, typed or pasted.
    void dialogTakesDigitsOnly_data() {
        // The rows keep the digits and drop the rest: "12a-3 " leaves 123, and "+20 (100) 555"
        // loses the plus sign, spaces and brackets and leaves 20100555.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("kept");
        QTest::newRow("typed") << "12a-3 " << false << "123";
        QTest::newRow("pasted") << "+20 (100) 555" << true << "20100555";
    }

    void dialogTakesDigitsOnly() {
        QFETCH(QString, typed);
        QFETCH(bool, paste);
        QFETCH(QString, kept);
        TransferPanelWindow w(*controller_);
        TransferDialog *dialog = openDialog(w);
        QVERIFY(dialog);
        // This also checks that the dialog opens with the cursor in the number field, without a
        // click.
        QTRY_VERIFY(dialog->numberField()->hasFocus());
        if (paste) {
            // The text travels over the application's real clipboard, so that paste() takes the
            // same way as a user's paste; what was on the clipboard before is replaced.
            QGuiApplication::clipboard()->setText(typed);
            dialog->numberField()->paste();
        } else {
            QTest::keyClicks(dialog->numberField(), typed);
        }
        QCOMPARE(dialog->numberField()->text(), kept);
        dialog->reject();
    }

    // An empty number keeps the dialog open with the orange message; a number goes to the chosen
    // kind's callback after the dialog closed, by the button or by Enter.
    void dialogSubmission_data() {
        QTest::addColumn<QString>("number");
        // 0 and 1 are the tab indexes for blind and attended. 2 is no index but stands for a visit
        // to the attended tab and back, which must end up as blind again.
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QString>("actionLabel");
        QTest::newRow("empty") << "" << 0 << false << "Blind";
        QTest::newRow("blind by button") << "1003" << 0 << false << "Blind";
        QTest::newRow("attended by Enter") << "1003" << 1 << true << "Start Consultation";
        QTest::newRow("attended and back to blind") << "1004" << 2 << false << "Blind";
    }

    void dialogSubmission() {
        QFETCH(QString, number);
        QFETCH(int, tab);
        QFETCH(bool, byEnter);
        QFETCH(QString, actionLabel);
        // Each callback writes to its own string, so the one that is filled shows which kind of
        // transfer was asked for, and both stay empty when nothing was submitted.
        QString blind, attended;
        TransferDialog dialog(
            false, [&](const QString &n) { blind = n; }, [&](const QString &n) { attended = n; });
        // The dialog lives on the stack and is examined after it has closed. If closing deleted
        // it, the checks below would read a dead object and it would be destroyed twice.
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (tab == 2) {
            dialog.tabs()->setCurrentIndex(1);
            dialog.tabs()->setCurrentIndex(0);
        } else {
            dialog.tabs()->setCurrentIndex(tab);
        }
        QCOMPARE(dialog.actionButton()->text(), actionLabel);
        dialog.numberField()->setText(number);
        if (byEnter)
            QTest::keyClick(dialog.numberField(), Qt::Key_Return);
        else
            QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        // Only the "empty" row enters here. The dialog has to stay open for another try, so the
        // row ends before the checks for a closed dialog.
        if (number.isEmpty()) {
            QVERIFY(dialog.isVisible());
            QVERIFY(dialog.messageBar()->isShowingBar());
            QCOMPARE(dialog.messageBar()->text(), QStringLiteral("Please enter a number"));
            QCOMPARE(dialog.messageBar()->color(), QColor(0xFF, 0x98, 0x00));
            QVERIFY(blind.isEmpty() && attended.isEmpty());
            return;
        }
        QVERIFY(!dialog.isVisible());
        // Only tab 1 expects the attended callback. For the there-and-back row tab is 2, so 1004
        // must arrive in the blind one.
        QCOMPARE(tab == 1 ? attended : blind, number);
        QVERIFY((tab == 1 ? blind : attended).isEmpty());
    }

    // The dialog dims and blocks the panel's window with an opaque card over it, in both themes and both
    // languages; its "Please enter a number" message floats clear of Cancel and the action button.
    void dialogHasABarrierAndItsMessageLeavesTheButtonsFree_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QColor>("card");
        QTest::newRow("light en") << false << "en" << QColor(Qt::white);
        QTest::newRow("dark en") << true << "en" << QColor(0x1E, 0x1E, 0x24);
        QTest::newRow("light ar") << false << "ar" << QColor(Qt::white);
        QTest::newRow("dark ar") << true << "ar" << QColor(0x1E, 0x1E, 0x24);
    }
    void dialogHasABarrierAndItsMessageLeavesTheButtonsFree() {
        QFETCH(bool, dark);
        QFETCH(QString, language);
        QFETCH(QColor, card);
        ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
        QApplication::setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        TransferPanelWindow w(*controller_, language);
        // Taken before the dialog opens, as the reference for how much the barrier darkens the
        // window.
        const QImage before = w.window.grab().toImage();
        TransferDialog *dialog = openDialog(w);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // The dialog is a widget inside the panel's window, not a window of its own. That is why
        // grabbing the window shows it together with the barrier.
        QVERIFY(!dialog->isWindow());
        QVERIFY(ModalBarrier::of(dialog));
        const QImage after = w.window.grab().toImage();

        // The card's place in window coordinates, the same ones that the pictures use.
        const QRect cardArea(dialog->mapTo(&w.window, QPoint(0, 0)), dialog->size());
        // Corners of the panel: nothing there moves between the two pictures (the call's timer does).
        for (const QPoint at : {QPoint(4, 4), QPoint(w.window.width() - 5, 4), QPoint(4, w.window.height() - 5)}) {
            // Each colour channel must have dropped to half, as under a half-transparent black
            // layer. White at 255 gives 127 in whole numbers, and the margin of 2 for rounding
            // accepts 125 to 129.
            const QColor was = before.pixelColor(at), now = after.pixelColor(at);
            QVERIFY2(std::abs(now.red() - was.red() / 2) <= 2 && std::abs(now.green() - was.green() / 2) <= 2 &&
                         std::abs(now.blue() - was.blue() / 2) <= 2,
                     qPrintable(now.name() + QStringLiteral(" over ") + was.name()));
        }
        // The sample lies 4 pixels below the card's top edge, in its middle. An opaque card shows
        // its plain colour there; had the dimmed panel shone through, the colour would differ.
        QCOMPARE(after.pixelColor(cardArea.center().x(), cardArea.top() + 4).name(), card.name());

        // The number is still empty, so this press brings up the message whose place is checked
        // next.
        QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
        QTRY_VERIFY(dialog->messageBar()->isShowingBar());
        QCOMPARE(dialog->messageBar()->text(),
                 language == u"ar" ? QStringLiteral("يرجى إدخال رقم") : QStringLiteral("Please enter a number"));
        // Message bar and buttons may have different parents, so their rectangles can be compared
        // only after both are mapped to the window.
        const auto inWindow = [&w](const QWidget *view) {
            return QRect(view->mapTo(&w.window, QPoint(0, 0)), view->size());
        };
        const QRect bar = inWindow(dialog->messageBar());
        QVERIFY2(w.window.rect().contains(bar), qPrintable(QStringLiteral("%1,%2 %3x%4 card %5,%6 %7x%8")
                                                               .arg(bar.x())
                                                               .arg(bar.y())
                                                               .arg(bar.width())
                                                               .arg(bar.height())
                                                               .arg(cardArea.x())
                                                               .arg(cardArea.y())
                                                               .arg(cardArea.width())
                                                               .arg(cardArea.height())));
        // The casts give both buttons the one type that the braced list needs.
        for (const QWidget *button :
             {static_cast<QWidget *>(dialog->cancelButton()), static_cast<QWidget *>(dialog->actionButton())})
            QVERIFY2(!bar.intersects(inWindow(button)), qPrintable(button->objectName()));
        if (!qEnvironmentVariableIsEmpty("KIVORA_SCREENSHOT_DIR"))
            QVERIFY(w.window.grab().save(
                QStringLiteral("%1/transfer_dialog_%2_%3.png")
                    .arg(qEnvironmentVariable("KIVORA_SCREENSHOT_DIR"), dark ? "dark" : "light", language)));
        dialog->reject();
        // init() sets the layout direction back but not the theme, so the dark rows have to undo
        // it here.
        ThemeApplier::apply(TAppTheme::lightTheme());
    }

    // The dialog belongs to the call it was opened for: it closes when that call is cleaned up, and a
    // submission after the call changed transfers nobody and says "No active call to transfer".
    void dialogIsTiedToItsCall_data() {
        QTest::addColumn<bool>("attended");
        QTest::addColumn<QString>("change"); // "none", "ended", or ended and "another" call answered
        // The first row is the control: the same call is still there, so the dialog stays and the
        // transfer is tried. In the other rows the dialog closes by itself and nothing may be
        // transferred, even when a new call has taken the old one's place.
        QTest::addColumn<bool>("dialogClosesItself");
        QTest::addColumn<bool>("transfers");
        QTest::newRow("blind, same call") << false << "none" << false << true;
        QTest::newRow("blind, call ended") << false << "ended" << true << false;
        QTest::newRow("blind, another call answered") << false << "another" << true << false;
        QTest::newRow("attended, call ended") << true << "ended" << true << false;
        QTest::newRow("attended, another call answered") << true << "another" << true << false;
    }

    void dialogIsTiedToItsCall() {
        namespace sip = kivora::sip;
        QFETCH(bool, attended);
        QFETCH(QString, change);
        QFETCH(bool, dialogClosesItself);
        QFETCH(bool, transfers);
        FakeClock clock;
        TransferManager &manager = TransferManager::instance();
        manager.setStreamOpener([]() -> QCoro::Task<kivora::Result<kivora::media::MediaStreamPtr>> {
            co_return std::make_shared<kivora::media::MediaStream>(QList<kivora::media::MediaStreamTrackPtr>{});
        });
        // Shared, not a plain local, because the placer below stays in the process's manager after
        // this function has returned and must not point into its stack.
        const auto placed = std::make_shared<QStringList>();
        manager.setCallPlacer([placed](const QString &target, const kivora::media::MediaStreamPtr &) {
            *placed << target;
            // The placer only notes the number and returns a null call, so no consultation comes
            // about even if one is asked for.
            return sip::CallPtr();
        });
        manager.setListenerHook([](sip::UserAgentListener *, bool) {});
        TransferPanelWindow w(*controller_);
        // Confirmed before openDialog(), which then finds a tracked call and ties the dialog to
        // this one instead of making its own.
        const std::shared_ptr<ScriptedCall> first = confirmedCall(sip::CallDirection::Incoming, QStringLiteral("1002"));
        TransferDialog *dialog = openDialog(w);
        QVERIFY(dialog);
        // The dialog may be deleted when it closes. The guarded pointer turns null then, where a
        // plain one would dangle in the checks below.
        QPointer<TransferDialog> watched(dialog);
        std::shared_ptr<ScriptedCall> second;
        if (change != QStringLiteral("none")) {
            // The first call ends before the second is answered, so "another" tests a replaced
            // call and not two calls at once.
            first->report(*controller_, sip::CallState::Ended, first);
            if (change == QStringLiteral("another"))
                second = confirmedCall(sip::CallDirection::Incoming, QStringLiteral("1005"));
        }
        QCoreApplication::processEvents();
        // A dialog that is deleted and one that is merely hidden both count as closed.
        QCOMPARE(!watched || !watched->isVisible(), dialogClosesItself);

        QList<DialPanelNoticeKind> notices;
        // The connection ends with this object. The controller lives until cleanup(), after
        // notices is gone, so without the context a late notice would write to a dead list.
        QObject context;
        connect(controller_.get(), &DialPanelController::notice, &context,
                [&notices](const DialPanelNotice &notice) { notices << notice.kind; });
        // What a dialog left open would hand back: the panel's own callback.
        controller_->transferFromDialog(QStringLiteral("1003"), attended);
        QCoreApplication::processEvents();
        if (transfers) {
            // The scripted call takes no REFER: the attempt reached it, and says so.
            QCOMPARE(notices, QList<DialPanelNoticeKind>{DialPanelNoticeKind::transferFailed});
        } else {
            QCOMPARE(notices, QList<DialPanelNoticeKind>{DialPanelNoticeKind::noCallToTransfer});
            QVERIFY(placed->isEmpty());
            QVERIFY(!manager.currentSession());
            QVERIFY(!controller_->state().isAttendedTransferActive);
            // Nobody may have been put on hold on the way to the refusal. In the rows where the
            // call just ended, second is null and is skipped.
            for (const auto &call : {first, second}) {
                if (call)
                    QVERIFY2(!call->asked.contains(QStringLiteral("hold")), qPrintable(call->asked.join(u',')));
            }
        }
        if (watched)
            watched->reject();
        if (second)
            second->report(*controller_, sip::CallState::Ended, second);
        // In the other rows the first call was already ended above; only here is it still up.
        if (change == QStringLiteral("none"))
            first->report(*controller_, sip::CallState::Ended, first);
    }

    // Before any state: "Preparing transfer..." and nothing can be pressed; once connected both can;
    // idle closes the overlay and the panel returns to the call.
    void overlayFollowsTheManager() {
        FakeClock clock;
        // The state has to be there before the window is built, because overlay() is read right
        // after it, with no wait.
        controller_->emit(callInTransfer());
        TransferPanelWindow w(*controller_);
        AttendedTransferOverlay *overlay = w.overlay();
        QVERIFY(overlay);
        QCOMPARE(overlay->statusMessage(), QStringLiteral("Preparing transfer..."));
        QVERIFY(!overlay->cancelButton()->isActive() && !overlay->completeButton()->isActive());

        announce(State::dialingConsultation);
        QCOMPARE(overlay->statusMessage(), QStringLiteral("Calling 1003..."));
        QVERIFY(overlay->cancelButton()->isActive() && !overlay->completeButton()->isActive());
        announce(State::consultationConnected);
        // The fake clock has not moved, so the count is exactly 00:00 however long the test really
        // takes.
        QCOMPARE(overlay->durationText(), QStringLiteral("00:00"));
        QVERIFY(overlay->cancelButton()->isActive() && overlay->completeButton()->isActive());

        announce(State::idle);
        // The close may need further turns of the event loop, hence the retry. The next check
        // makes sure that the controller's state was cleared too and not only the view changed.
        QTRY_VERIFY(!w.overlay());
        QVERIFY(!controller_->state().isAttendedTransferActive);
    }

    // After Complete or Cancel has been pressed, neither can be pressed again.
    void overlayButtonsLockAfterOnePress_data() {
        QTest::addColumn<bool>("complete");
        QTest::newRow("complete") << true;
        QTest::newRow("cancel") << false;
    }

    void overlayButtonsLockAfterOnePress() {
        QFETCH(bool, complete);
        FakeClock clock;
        int completes = 0, cancels = 0;
        // Built without a panel or manager session, with counters as callbacks, so that presses
        // can be counted directly.
        AttendedTransferOverlay overlay(
            false, QStringLiteral("1003"), std::nullopt, [&] { ++completes; }, [&] { ++cancels; });
        overlay.resize(340, 720);
        overlay.show();
        // Both buttons are active only in this state; before it the first press would have no
        // effect and the lock could not be tested.
        announce(State::consultationConnected);
        QTest::mouseClick(complete ? overlay.completeButton() : overlay.cancelButton(), Qt::LeftButton);
        QVERIFY(!overlay.cancelButton()->isActive() && !overlay.completeButton()->isActive());
        // Both buttons are clicked again after the lock. In the "complete" row the counts must
        // stay at 1 and 0, in the "cancel" row at 0 and 1.
        QTest::mouseClick(overlay.completeButton(), Qt::LeftButton);
        QTest::mouseClick(overlay.cancelButton(), Qt::LeftButton);
        QCOMPARE(completes, complete ? 1 : 0);
        QCOMPARE(cancels, complete ? 0 : 1);
    }

    // A completion that fails (no REFER could be sent) keeps the overlay with its error, the caller
    // held and Cancel offered again; Cancel then brings the caller back and closes the overlay.
    void overlayKeepsCancelAfterFailedCompletion() {
        FakeClock clock;
        namespace sip = kivora::sip;
        // Neither call is reported to the controller; only the manager knows them. The panel shows
        // the overlay because of the emitted state.
        const auto original = std::make_shared<ScriptedCall>(QStringLiteral("orig"), sip::CallDirection::Incoming,
                                                             QStringLiteral("1002"));
        const auto consultation = std::make_shared<ScriptedCall>(QStringLiteral("cons"), sip::CallDirection::Outgoing,
                                                                 QStringLiteral("1003"));
        TransferManager &manager = consultingThrough(consultation);
        controller_->emit(callInTransfer());
        TransferPanelWindow w(*controller_);
        // The coroutine gets the manager and the call as parameters, not as captures. The lambda
        // object dies at the end of this statement while the coroutine is still waiting for the
        // hold; parameters live on in the coroutine's frame, captures would not. The returned task
        // is dropped, and the coroutine goes on without it.
        [](TransferManager &m, sip::CallPtr call) -> QCoro::Task<> {
            co_await m.startAttendedTransfer(call, QStringLiteral("1003"));
        }(manager, original);
        // The far end takes the hold; then the consultation is dialled, and answered.
        manager.callStateChanged(original, sip::CallStateEvent{sip::CallState::Hold, sip::Originator::Local, 0, {}});
        // Opening the stream and placing the call happen in coroutines, so the consultation may
        // show up only after some turns of the event loop.
        QTRY_VERIFY(manager.currentSession() && manager.currentSession()->consultationCall == consultation);
        manager.callStateChanged(consultation, sip::CallStateEvent{sip::CallState::Confirmed, {}, 0, {}});
        QCoreApplication::processEvents();
        AttendedTransferOverlay *overlay = w.overlay();
        QVERIFY(overlay);
        QTRY_COMPARE(overlay->currentState(), State::consultationConnected);
        // The count is the consultation's own: an overlay built anew (another panel, a theme or
        // language change) carries on from it.
        clock.advance(std::chrono::seconds(5));
        QCOMPARE(overlay->durationText(), QStringLiteral("00:05"));
        {
            // A second panel over the same controller, in its own scope so that it is closed
            // before the completion is tried on the first one.
            TransferPanelWindow again(*controller_);
            QTRY_VERIFY(again.overlay());
            clock.advance(AttendedTransferOverlay::pollInterval); // it reads the session at its first poll
            QCOMPARE(again.overlay()->durationText(), QStringLiteral("00:05"));
        }

        overlay->completeButton()->press();
        QTRY_COMPARE(overlay->currentState(), State::failed);
        // Goes past the failure delay and one more poll. Comparing pointers afterwards shows that
        // the very same overlay stayed, not a new one in its place.
        clock.advance(AttendedTransferOverlay::failureCloseDelay + AttendedTransferOverlay::pollInterval);
        QCOMPARE(w.overlay(), overlay);
        QCOMPARE(overlay->statusMessage(), QStringLiteral("Transfer failed"));
        QVERIFY(overlay->cancelButton()->isActive() && !overlay->completeButton()->isActive());
        // The failure alone must not resume the caller; that has to wait for Cancel.
        QVERIFY(!original->asked.contains(QStringLiteral("unhold")));

        overlay->cancelButton()->press();
        QVERIFY(!overlay->cancelButton()->isActive());
        // Cancelling works in timed steps, so the fake clock is moved by two step delays before
        // the session is expected to end.
        clock.advance(TransferManager::cancelStepDelay * 2);
        QTRY_VERIFY(!manager.currentSession());
        QVERIFY(consultation->asked.contains(QStringLiteral("hangup:603")));
        // Being the last request matters as much as being made: no new hold may follow and leave
        // the caller waiting.
        QCOMPARE(original->asked.last(), QStringLiteral("unhold"));
        QTRY_VERIFY(!w.overlay());
        QVERIFY(!controller_->state().isAttendedTransferActive);
    }

    // The overlay says "On Hold" only once the far end has taken the hold of the original call (the
    // panel's confirmed hold): nothing while it is asked for, nothing after a refusal, nothing for the
    // far end's own hold.
    void overlayShowsHoldOnlyOnceTaken_data() {
        // Carries the call state as a plain number, which is cast back when the event is built.
        QTest::addColumn<int>("answer"); // the original call's event after the hold was asked for
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("onHold");
        namespace sip = kivora::sip;
        QTest::newRow("taken") << int(sip::CallState::Hold) << false << true;
        QTest::newRow("refused") << int(sip::CallState::HoldFailed) << false << false;
        QTest::newRow("the far end holds instead") << int(sip::CallState::Hold) << true << false;
    }

    void overlayShowsHoldOnlyOnceTaken() {
        QFETCH(int, answer);
        QFETCH(bool, remote);
        QFETCH(bool, onHold);
        namespace sip = kivora::sip;
        FakeClock clock;
        const auto consultation = std::make_shared<ScriptedCall>(QStringLiteral("cons-hold"),
                                                                 sip::CallDirection::Outgoing, QStringLiteral("1003"));
        TransferManager &manager = consultingThrough(consultation);
        TransferPanelWindow w(*controller_);
        // Unlike in the test before, this call is tracked by the controller, so the panel's own
        // hold state can follow the events. The manager gets the same call through
        // handleAttendedTransfer().
        const std::shared_ptr<ScriptedCall> original =
            confirmedCall(sip::CallDirection::Incoming, QStringLiteral("1002"));
        controller_->handleAttendedTransfer(QStringLiteral("1003"));
        QTRY_VERIFY(w.overlay());
        AttendedTransferOverlay *overlay = w.overlay();
        QVERIFY(original->asked.contains(QStringLiteral("hold")));
        // Searches the overlay's labels for the visible text instead of asking the state, since a
        // label can exist and yet be hidden. Visibility is taken relative to the overlay, whatever
        // the state of the window around it.
        const auto holdShown = [overlay] {
            for (QLabel *label : overlay->findChildren<QLabel *>())
                if (label->text() == QStringLiteral("On Hold") && label->isVisibleTo(overlay))
                    return true;
            return false;
        };
        // The hold has been asked for but not answered yet.
        QVERIFY(!holdShown());

        // Only the refused row carries a status and a cause, 488 with "Not Acceptable Here"; the
        // two hold rows send 0 and an empty cause and differ in the originator alone.
        const sip::CallStateEvent event{
            sip::CallState(answer), remote ? sip::Originator::Remote : sip::Originator::Local,
            answer == int(sip::CallState::HoldFailed) ? 488 : 0,
            answer == int(sip::CallState::HoldFailed) ? QStringLiteral("Not Acceptable Here") : QString()};
        // Set before the event goes out, so that anything reading the call's flag while handling
        // the event finds it up to date. It is true only in the "taken" row.
        original->onHold = !remote && answer == int(sip::CallState::Hold);
        original->report(*controller_, event.state, original, event.originator, event.statusCode, event.cause);
        // The controller and the manager are told separately, because the manager's listener hook
        // does nothing here.
        manager.callStateChanged(original, event);
        QCoreApplication::processEvents();
        // The overlay may have closed by now. That is accepted only in the rows that expect no
        // hold text; the "taken" row needs it to be still there.
        if (w.overlay())
            QCOMPARE(holdShown(), onHold);
        else
            QVERIFY(!onHold);

        // The caller hangs up: whatever this row left of the transfer stops with it.
        original->report(*controller_, sip::CallState::Ended, original);
        manager.callStateChanged(original, sip::CallStateEvent{sip::CallState::Ended, sip::Originator::Remote, 0, {}});
        // The manager is shared with the tests that follow, so the session has to be over before
        // this row ends.
        QTRY_VERIFY(!manager.currentSession());
    }

    // The listen-in view's phase line, send action and equalizer follow the state.
    void listenInViewFollowsState_data() {
        // Picks the state that the switch in the test builds: 0 dialing, 1 and 2 armed, 3
        // delivering, 4 live.
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("sendLabel");
        QTest::addColumn<bool>("sendActive");
        QTest::addColumn<bool>("live");
        QTest::newRow("dialing") << 0 << "ESTABLISHING SECURE LINK"
                                 << "INJECT NOW" << false << false;
        QTest::newRow("armed") << 1 << "INJECTING IN 5s"
                               << "INJECT NOW" << true << false;
        QTest::newRow("armed at 0") << 2 << "INJECTING…"
                                    << "INJECT NOW" << true << false;
        QTest::newRow("delivering") << 3 << "TRANSMITTING DTMF"
                                    << "INJECT NOW" << true << false;
        QTest::newRow("live") << 4 << "LIVE • 00:12"
                              << "RESEND" << true << true;
    }

    void listenInViewFollowsState() {
        QFETCH(int, step);
        QFETCH(QString, phase);
        QFETCH(QString, sendLabel);
        QFETCH(bool, sendActive);
        QFETCH(bool, live);
        DialPanelState state = listeningIn();
        // Set in all rows, though only the "live" row expects it in its phase line, so the others
        // also show that the duration stays out of theirs.
        state.callDuration = QStringLiteral("00:12");
        switch (step) {
        case 0:
            state.isConnecting = true;
            state.spyPhase = SpyPhase::dialing;
            break;
        case 1:
        case 2:
            state.spyPhase = SpyPhase::armed;
            // Both armed steps share the phase and differ in the countdown: 5 must read "INJECTING
            // IN 5s", while 0 must drop the number and read "INJECTING…".
            state.spyCountdown = step == 1 ? 5 : 0;
            break;
        case 3:
            state.spyPhase = SpyPhase::delivering;
            break;
        default:
            state.spyPhase = SpyPhase::active;
            state.spyDtmfSent = true;
        }
        controller_->emit(state);
        TransferPanelWindow w(*controller_);
        ListenInView *view = w.listenIn();
        QVERIFY(view);
        QCOMPARE(view->phaseText(), phase);
        QCOMPARE(view->sendButton()->label(), sendLabel);
        QCOMPARE(view->sendButton()->isActive(), sendActive);
        // Holds for each row: listening in can be ended in any of these phases, even while the
        // link is still being set up.
        QVERIFY(view->endButton()->isActive());
        QCOMPARE(view->equalizer()->isLive(), live);
    }

    // The number field starts where the page does, the hint in it too, and a number typed in it reads left to right.
    void numberFieldStartsWhereThePageDoes_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("ar") << QStringLiteral("ar");
    }
    void numberFieldStartsWhereThePageDoes() {
        QFETCH(QString, language);
        const bool arabic = language == u"ar";
        // The language chooses the texts and this the layout direction; the test sets both, as
        // neither is derived from the other here.
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        TransferPanelWindow w(*controller_, language);
        TransferDialog *dialog = openDialog(w);
        QVERIFY(dialog);
        dialog->tabs()->setCurrentIndex(1);
        QLineEdit *number = dialog->numberField();
        QTRY_VERIFY(number->isVisible());
        QCOMPARE(number->placeholderText(),
                 arabic ? QStringLiteral("أدخل رقم التحويل...") : QStringLiteral("Enter number to transfer to..."));
        QVERIFY(number->text().isEmpty());
        // Uses the values of inkSide(): the page starts at the right edge in Arabic, 1, and at the
        // left in English, -1.
        const int pageStart = arabic ? 1 : -1;
        // The text is empty, so the ink measured here is the hint's.
        QCOMPARE(inkSide(number), pageStart);
        QTest::keyClicks(number, QStringLiteral("01001234567"));
        QCOMPARE(number->text(), QStringLiteral("01001234567"));
        QCOMPARE(inkSide(number), pageStart);
        // In Arabic the number keeps to the right edge and still has to run from left to right, so
        // side and order are checked apart. This comes last because it moves the cursor.
        QVERIFY(readsLeftToRight(number));
        dialog->reject();
    }

    // Screenshots for a person to look at: KIVORA_TRANSFER_SHOTS=folder.
    void screenshots() {
        // Without the variable the test is skipped, so normal runs write no files.
        const QString folder = qEnvironmentVariable("KIVORA_TRANSFER_SHOTS");
        if (folder.isEmpty())
            QSKIP("set KIVORA_TRANSFER_SHOTS to a folder to take screenshots");
        QDir().mkpath(folder);
        FakeClock clock;
        for (const bool dark : {false, true}) {
            ThemeApplier::apply(dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme());
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("ar")}) {
                QApplication::setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
                // Joined to the view's name, as in overlay_dark_ar.png. Two themes, two languages
                // and three views make twelve pictures.
                const QString suffix = QStringLiteral("%1_%2.png").arg(dark ? "dark" : "light", language);
                {
                    controller_->emit(callInTransfer());
                    TransferPanelWindow w(*controller_, language);
                    // Sent after the window exists, since the overlay learns the state from the
                    // signal and would miss an earlier one.
                    announce(State::consultationConnected);
                    // Real time, not the fake clock: the window gets a moment to settle before its
                    // picture is taken.
                    QTest::qWait(600);
                    QVERIFY(w.window.grab().save(folder + QStringLiteral("/overlay_") + suffix));
                    // Ends the transfer for the controller too, so that the next block does not
                    // start from it.
                    announce(State::idle);
                }
                {
                    DialPanelState state = listeningIn();
                    state.spyPhase = SpyPhase::armed;
                    state.spyCountdown = 5;
                    controller_->emit(state);
                    TransferPanelWindow w(*controller_, language);
                    QTest::qWait(600);
                    QVERIFY(w.window.grab().save(folder + QStringLiteral("/listen_in_") + suffix));
                }
                {
                    // An empty state takes the panel out of the listen-in view; openDialog() then
                    // supplies a call if the controller tracks none.
                    controller_->emit(DialPanelState{});
                    TransferPanelWindow w(*controller_, language);
                    TransferDialog *dialog = openDialog(w);
                    QVERIFY(dialog);
                    dialog->tabs()->setCurrentIndex(1);
                    dialog->numberField()->setText(QStringLiteral("1003"));
                    QTest::qWait(300);
                    // Grabs the dialog alone, whereas the other two pictures show the whole
                    // window.
                    QVERIFY(dialog->grab().save(folder + QStringLiteral("/dialog_") + suffix));
                    dialog->reject();
                }
            }
        }
        // Theme and direction belong to the whole application and were changed by the loops above.
        ThemeApplier::apply(TAppTheme::lightTheme());
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include that follows is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TransferViewsTest)
#include "test_transfer_views.moc"

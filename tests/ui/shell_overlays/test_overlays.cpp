/*
 * Drives toasts, message dialogs, modal barriers and side panels on real windows by mouse,
 * keyboard and window destruction, and checks their placement, timing, focus and how their tasks
 * complete. Typically a test opens a window, starts an overlay, finds its view among the window's
 * direct children, acts on it and waits until it is gone. Where exact times matter, a FakeClock is
 * set up before the window and advanced by hand, while QTRY waits let transitions run on. Toasts
 * share one list across tests, so cleanup() waits for it to empty.
 */
#include "core/app/app_environment.h"
#include "core/utils/run_detached.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_dialog_view.h"
#include "core/widgets/app_toast.h"
#include "core/widgets/modal_barrier.h"
#include "core/widgets/progress_animation.h"
#include "core/widgets/side_panel_dialog.h"
#include "core/widgets/svg_image_widget.h"
#include "core/widgets/toast_countdown.h"
#include "core/widgets/toast_stack.h"
#include "support/fake_clock.h"
#include "ui/shell_overlays/overlay_test_support.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;
using overlay_test::Outcome;

namespace {

// The test owns the window, and the overlays on it are its children and go with it. QVERIFY cannot
// be used here because it returns without a value, so a window that is not exposed in time gives a
// warning and the test goes on.
std::unique_ptr<QWidget> openWindow(int width, int height = 700) {
    auto window = std::make_unique<QWidget>();
    window->resize(width, height);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    return window;
}

// Qt keeps child widgets in stacking order, so the last match is the topmost overlay, here the one
// opened last. The result is null when there is none.
template <typename T>
T *findOverlay(QWidget *window) {
    const auto all = window->findChildren<T *>(Qt::FindDirectChildrenOnly);
    return all.isEmpty() ? nullptr : all.last();
}

// The event goes straight to the view, so the test does not depend on where the real pointer is.
// sendEvent() delivers before it returns, which is why the events can live on the stack.
void hover(QWidget *view, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), view->mapToGlobal(QPointF(5, 5)), view->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(view, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(view, &leave);
    }
}

// The point is in the view's own coordinates and is rounded to whole pixels, so 20.5 becomes 21.
void clickAt(QWidget *view, QPointF point) { QTest::mouseClick(view, Qt::LeftButton, {}, point.toPoint()); }

// A caller that awaits the welcome dialog and then goes on, recording the order of events.
QCoro::Task<void> showWelcome(QWidget *window, QStringList *order, Outcome<bool> *outcome) {
    // The lambda and watch() write to the test's order and outcome through pointers, so both must
    // outlive this coroutine.
    QCoro::Task<void> shown =
        AppDialog::showSuccess(window, QStringLiteral("Welcome Back"), QStringLiteral("Signed in."),
                               QStringLiteral("Continue"), [order] { *order << QStringLiteral("confirm"); });
    QCoro::Task<void> watched = overlay_test::watch(std::move(shown), outcome);
    // Execution goes on past this line once watch() has filled the outcome, so "resumed" marks the
    // point where a real caller would carry on.
    co_await watched;
    *order << QStringLiteral("resumed");
}

} // namespace

class OverlaysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function and data row. The next test counts entries from zero, as
    // toastPlacement() does when it expects exactly one.
    void cleanup() { QTRY_VERIFY(AppToast::entries().empty()); }

    // Toasts --------------------------------------------------------------------------------

    void toastPlacement_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<AppToastPosition>("position");
        QTest::addColumn<QRect>("card");
        // The card is 420 px wide and keeps 16 px from the edge: 720 - 16 - 420 = 284. In the
        // centre (719 - 420) / 2 = 149.5 is rounded to 150. A narrow window leaves 400 - 2 * 16 =
        // 368; at 300 that would be 268, so the minimum of 280 applies and 10 px remain on either
        // side. The heights of 0 are not compared.
        QTest::newRow("720: top right") << 720 << AppToastPosition::topRight << QRect(284, 16, 420, 0);
        QTest::newRow("719: top centre") << 719 << AppToastPosition::topCenter << QRect(150, 16, 420, 0);
        QTest::newRow("1280: top right") << 1280 << AppToastPosition::topRight << QRect(844, 16, 420, 0);
        QTest::newRow("400: narrower card") << 400 << AppToastPosition::topCenter << QRect(16, 16, 368, 0);
        QTest::newRow("300: never below 280") << 300 << AppToastPosition::topCenter << QRect(10, 16, 280, 0);
    }

    void toastPlacement() {
        QFETCH(int, windowWidth);
        QFETCH(AppToastPosition, position);
        QFETCH(QRect, card);
        auto window = openWindow(windowWidth);
        AppToast::show(window.get(), 4s, QStringLiteral("Saved to /tmp/call.wav"), QStringLiteral("Recording saved"),
                       AppToastType::success);
        QCOMPARE(AppToast::entries().size(), size_t(1));
        QCOMPARE(AppToast::entries().front()->position, position);
        auto *toast = findOverlay<ToastStack>(window.get());
        QVERIFY(toast);
        // The toast slides in from an offset, so its position is read after the entrance has
        // ended.
        QTRY_COMPARE(toast->entrance()->status(), ProgressAnimation::Status::completed);
        QCOMPARE(toast->x(), card.x());
        QCOMPARE(toast->y(), card.y());
        QCOMPARE(toast->width(), card.width());
        // The place is chosen once: a narrower window later does not move the toast to the centre.
        window->resize(windowWidth - 100, 700);
        // The 720 px window is now 620 px wide, which for a new toast would mean the centre.
        QCOMPARE(AppToast::entries().front()->position, position);
        toast->dismiss();
    }

    void toastPositionRule() {
        QCOMPARE(toast_placement::positionForWidth(0), AppToastPosition::topCenter);
        // Centred across, (800 - 420) / 2 = 190; at the bottom, 600 - 80 - 16 = 504.
        QCOMPARE(toast_placement::restingTopLeft(AppToastPosition::bottomCenter, QSizeF(800, 600), QSizeF(420, 80)),
                 QPointF(190, 504));
        // The last argument is the progress of the entrance, and the offset shrinks as it grows.
        // At 0 the card on the right is moved by 1.05 times its width, 420 * 1.05 = 441, which is
        // more than the 436 px of card and margin and so puts it outside the window. A centred
        // card moves by 0.4 times its height, 80 * 0.4 = 32, upwards at the top and downwards at
        // the bottom, where half-way leaves 16.
        QCOMPARE(toast_placement::slideOffset(AppToastPosition::topRight, QSizeF(420, 80), 0), QPointF(441, 0));
        QCOMPARE(toast_placement::slideOffset(AppToastPosition::topCenter, QSizeF(420, 80), 0), QPointF(0, -32));
        QCOMPARE(toast_placement::slideOffset(AppToastPosition::bottomCenter, QSizeF(420, 80), 0.5), QPointF(0, 16));
    }

    void noWindowShowsNothing() {
        // A null window is accepted and adds no entry, so a caller need not check for one first.
        AppToast::show(nullptr, 4s, QStringLiteral("x"), QString(), AppToastType::error);
        QVERIFY(AppToast::entries().empty());
    }

    void toastHoverHoldsTheCountdown_data() {
        QTest::addColumn<int>("hoverAtMs");
        QTest::newRow("just before the end") << 3990;
        QTest::newRow("at the start") << 0;
        QTest::newRow("half-way") << 2000;
    }

    void toastHoverHoldsTheCountdown() {
        QFETCH(int, hoverAtMs);
        // Declared before the window and so destroyed after it: a toast still standing at the end
        // goes before the clock does.
        FakeClock clock;
        auto window = openWindow(1024);
        AppToast::success(window.get(), QStringLiteral("/home/agent/Recordings/call-1001.wav"));
        auto *toast = findOverlay<ToastStack>(window.get());
        QVERIFY(toast);
        clock.advance(std::chrono::milliseconds(hoverAtMs));
        hover(toast, true);
        QVERIFY(toast->isHovered());
        // A minute under the pointer is far more than the 4 s the toast has, yet the progress
        // stays where the hover began, for instance 3990 / 4000 = 0.9975.
        clock.advance(60s);
        QVERIFY(!toast->isLeaving());
        QCOMPARE(toast->countdown()->progress(), hoverAtMs / 4000.0);
        hover(toast, false);
        // Only the rest of the time remains, not the whole time again.
        clock.advance(std::chrono::milliseconds(4000 - hoverAtMs - 1));
        // A toast hovered at 3990 ms has 10 ms left: it still stands after 9 of them, and the
        // tenth starts its exit.
        QVERIFY(!toast->isLeaving());
        clock.advance(1ms);
        QVERIFY(toast->isLeaving());
        QTRY_VERIFY(AppToast::entries().empty());
    }

    void stackedToastsLeaveAfterTheirOwnTime() {
        FakeClock clock;
        auto window = openWindow(1024);
        // Counted before the first toast, as the measure for the last check of this test.
        const int viewsBefore = int(window->findChildren<QWidget *>().size());
        AppToast::success(window.get(), QStringLiteral("first"));                               // 4 s
        AppToast::error(window.get(), QStringLiteral("second"), QStringLiteral("Save failed")); // 5 s
        QCOMPARE(AppToast::entries().size(), size_t(2));
        auto *first = AppToast::entries()[0]->layer.data();
        auto *second = AppToast::entries()[1]->layer.data();
        // The entrance ends during this wait without an advance of the fake clock, so the steps
        // below still count the 4 s and 5 s from the start.
        QTRY_COMPARE(second->entrance()->status(), ProgressAnimation::Status::completed);
        QCOMPARE(first->pos(), second->pos()); // same anchor, the newer on top
        // The child list is in stacking order, so a higher index means drawn on top.
        const QObjectList children = window->children();
        QVERIFY(children.indexOf(second) > children.indexOf(first));

        clock.advance(4000ms);
        QVERIFY(first->isLeaving());
        QVERIFY(!second->isLeaving());
        // isLeaving() marks the start of an exit, and the entry is dropped later, hence the retry.
        // The title then tells that the second toast is the one left.
        QTRY_COMPARE(AppToast::entries().size(), size_t(1));
        QCOMPARE(AppToast::entries().front()->title, QStringLiteral("Save failed"));
        clock.advance(1000ms);
        QTRY_VERIFY(AppToast::entries().empty());
        // Nothing of either toast (card or shadow) is left on the window.
        QTRY_COMPARE(int(window->findChildren<QWidget *>().size()), viewsBefore);
    }

    void closeButtonStartsOneExit() {
        FakeClock clock;
        auto window = openWindow(1024);
        AppToast::show(window.get(), 4s, QStringLiteral("message only"), QString(), AppToastType::info);
        // A QPointer, because the test waits for the toast to be deleted and a raw pointer could
        // not show that.
        QPointer<ToastStack> toast = findOverlay<ToastStack>(window.get());
        QTRY_COMPARE(toast->entrance()->status(), ProgressAnimation::Status::completed);
        const QPointF close = toast->closeButtonRect().center();
        clickAt(toast, close);
        QVERIFY(toast->isLeaving());
        QCOMPARE(toast->entrance()->status(), ProgressAnimation::Status::reverse);
        // The exit runs the entrance backwards, so its value falls. If the second click started
        // the exit afresh, the value could rise above this reading.
        const qreal leavingFrom = toast->entrance()->value();
        clickAt(toast, close); // while leaving: no effect
        QVERIFY(toast->entrance()->value() <= leavingFrom);
        QCOMPARE(toast->entrance()->status(), ProgressAnimation::Status::reverse);
        QTRY_VERIFY(toast.isNull());
        QVERIFY(AppToast::entries().empty());
    }

    void toastGoesWithItsWindow() {
        auto window = openWindow(1024);
        AppToast::error(window.get(), QStringLiteral("x"), QStringLiteral("Save failed"));
        QCOMPARE(AppToast::entries().size(), size_t(1));
        // The entry has to go together with the window, without a turn of the event loop, so the
        // next check is made once and not retried.
        window.reset();
        QVERIFY(AppToast::entries().empty());
    }

    void emptyTitleAndLongMessage() {
        auto window = openWindow(1024);
        AppToast::show(window.get(), 4s, QStringLiteral("short"), QString(), AppToastType::success);
        AppToast::success(window.get(), QStringLiteral("/home/agent/Documents/Kivora/Recordings/2026/01/05/") +
                                            QStringLiteral("inbound-call-from-extension-1001-to-queue-support.wav"));
        auto *shortToast = AppToast::entries()[0]->layer.data();
        auto *longToast = AppToast::entries()[1]->layer.data();
        // The path has no spaces to break at, and still the card keeps the 420 px it has in a wide
        // window and grows downwards instead.
        QCOMPARE(longToast->width(), 420);
        QVERIFY(longToast->height() > shortToast->height() + 20); // wraps and grows
        shortToast->dismiss();
        longToast->dismiss();
    }

    // Message dialog ------------------------------------------------------------------------

    void dialogCompletesOnEveryWayOfClosing_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("confirmRuns");
        // The confirm callback runs for the button and for Enter. The other three ways skip it,
        // yet the awaiting caller resumes in all five, so resuming alone does not mean that the
        // user agreed.
        QTest::newRow("button") << "button" << true;
        QTest::newRow("Enter") << "enter" << true;
        QTest::newRow("click beside the card") << "barrier" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("window goes away") << "window" << false;
    }

    void dialogCompletesOnEveryWayOfClosing() {
        QFETCH(QString, way);
        QFETCH(bool, confirmRuns);
        auto window = openWindow(1024);
        QStringList order;
        Outcome<bool> outcome;
        // showWelcome() opens the dialog and suspends within this call; the rest of it runs when
        // the dialog closes.
        runDetached(showWelcome(window.get(), &order, &outcome));
        QPointer<AppDialogView> view = findOverlay<AppDialogView>(window.get());
        QVERIFY(view);
        QCOMPARE(view->closed().isCompleted(), false);
        // Turns the event loop for a moment, to show that the task does not complete while the
        // dialog stands.
        QTest::qWait(50);
        QVERIFY(!outcome.done);

        // The view reaches beyond its card, so (8, 8) hits the backdrop. Destroying the window
        // takes the view with it, and the task must complete even then, or the awaiting coroutine
        // would stay suspended.
        if (way == u"button")
            clickAt(view, view->buttonRect().center());
        else if (way == u"enter")
            QTest::keyClick(view, Qt::Key_Return);
        else if (way == u"barrier")
            clickAt(view, QPointF(8, 8));
        else if (way == u"escape")
            QTest::keyClick(view, Qt::Key_Escape);
        else
            window.reset();

        QTRY_VERIFY(outcome.done);
        // The callback comes before the caller goes on, so whatever it changes is in place when
        // the awaiting code continues.
        QCOMPARE(order, confirmRuns ? QStringList({"confirm", "resumed"}) : QStringList({"resumed"}));
        QTRY_VERIFY(view.isNull());
    }

    // Modal dialogs on their barrier ---------------------------------------------------------------

    void barrierKeepsTheKeyboardFromThePage_data() {
        QTest::addColumn<bool>("withButton");
        QTest::newRow("card with a button") << true;
        QTest::newRow("card without controls") << false;
    }

    // While a dialog stands on its barrier the keyboard is the card's: the focus leaves the page's field for the
    // card's first control (or the barrier), and neither typed keys nor the window's shortcuts (the function keys
    // that switch sections) reach the page. Escape closes the card and its barrier.
    void barrierKeepsTheKeyboardFromThePage() {
        QFETCH(bool, withButton);
        auto window = openWindow(1024);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto *field = new QLineEdit(window.get());
        field->show();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        int switches = 0;
        // A window shortcut acts wherever in its window the focus is, which makes it the probe for
        // keys that get past the overlay.
        auto *functionKey = new QShortcut(QKeySequence(Qt::Key_F2), window.get(), nullptr, nullptr, Qt::WindowShortcut);
        connect(functionKey, &QShortcut::activated, window.get(), [&switches] { ++switches; });
        QTest::keyClick(field, Qt::Key_F2);
        QCOMPARE(switches, 1); // the shortcut works while no dialog stands

        auto *dialog = new QDialog(window.get());
        dialog->setObjectName(QStringLiteral("cardUnderTest"));
        // Closing then deletes the dialog, which the QPointer below shows by turning null.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setMinimumSize(240, 120);
        // Stays null in the row without controls, where the focus has to be on the barrier or
        // somewhere inside it.
        QPointer<QPushButton> button;
        if (withButton) {
            button = new QPushButton(QStringLiteral("Close"));
            (new QVBoxLayout(dialog))->addWidget(button);
        }
        const QPointer<QDialog> open(dialog);
        QPointer<ModalBarrier> barrier = ModalBarrier::open(dialog, field);
        QVERIFY(barrier);
        // The keys below go to the widget that really has the focus, as typed ones would, and not
        // to one picked by the test.
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused == barrier || barrier->isAncestorOf(focused));
        if (withButton)
            QCOMPARE(focused, button.data());
        QTest::keyClick(focused, Qt::Key_F2);
        QTest::keyClicks(focused, QStringLiteral("abc"));
        // The count still stands at the 1 from before the dialog, so F2 did not reach the window's
        // shortcut, and the empty field shows the same for the letters.
        QCOMPARE(switches, 1);
        QCOMPARE(field->text(), QString());
        QTest::keyClick(focused, Qt::Key_Escape);
        QTRY_VERIFY(!open);
        QTRY_VERIFY(!barrier);
        QTest::keyClick(field, Qt::Key_F2);
        QCOMPARE(switches, 2); // and works again once the dialog is gone
    }

    void overlaysLeaveTheirViewsTheirOwnShortcuts_data() {
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QKeySequence>("key");
        // Four kinds on two overlays give eight rows, such as "a button's mnemonic on the
        // barrier".
        for (const char *overlay : {"barrier", "side panel"}) {
            const QString on = QStringLiteral(" on the ") + QLatin1String(overlay);
            // addRow() takes a printf format, so the finished name is passed as an argument to
            // "%s".
            QTest::addRow("%s", qPrintable(QStringLiteral("a button's mnemonic") + on))
                << overlay << QStringLiteral("mnemonic") << QKeySequence(Qt::ALT | Qt::Key_S);
            QTest::addRow("%s", qPrintable(QStringLiteral("a shortcut of the card") + on))
                << overlay << QStringLiteral("shortcut") << QKeySequence(Qt::CTRL | Qt::Key_R);
            QTest::addRow("%s", qPrintable(QStringLiteral("an action of the card") + on))
                << overlay << QStringLiteral("action") << QKeySequence(Qt::CTRL | Qt::Key_K);
            QTest::addRow("%s", qPrintable(QStringLiteral("a caption's mnemonic") + on))
                << overlay << QStringLiteral("caption") << QKeySequence(Qt::ALT | Qt::Key_N);
        }
    }

    // An overlay keeps the window's shortcuts from acting beneath it, not its own views': a button's mnemonic,
    // a shortcut or an action that lives in the card, and a caption's mnemonic that moves the focus to its
    // field act as they would in a window of their own, while the window's function key still does nothing.
    // The same holds on a dialog's barrier and on a side panel, which has none.
    void overlaysLeaveTheirViewsTheirOwnShortcuts() {
        QFETCH(QString, overlay);
        QFETCH(QString, kind);
        QFETCH(QKeySequence, key);
        auto window = openWindow(1024);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto *field = new QLineEdit(window.get());
        field->show();
        field->setFocus();
        int switches = 0;
        auto *functionKey = new QShortcut(QKeySequence(Qt::Key_F2), window.get(), nullptr, nullptr, Qt::WindowShortcut);
        connect(functionKey, &QShortcut::activated, window.get(), [&switches] { ++switches; });

        const bool onBarrier = overlay == u"barrier";
        // The barrier opens a dialog, while the side panel takes a plain widget without a parent.
        // The static_cast further down relies on this same flag.
        QWidget *card = onBarrier ? new QDialog(window.get()) : new QWidget;
        card->setObjectName(QStringLiteral("cardUnderTest"));
        auto *column = new QVBoxLayout(card);
        auto *first = new QPushButton(QStringLiteral("Close"));
        auto *save = new QPushButton(QStringLiteral("&Save"));
        auto *caption = new QLabel(QStringLiteral("&Name"));
        auto *name = new QLineEdit;
        // The & in a label works as a mnemonic only with a buddy, which then receives the focus.
        caption->setBuddy(name);
        for (QWidget *each : std::initializer_list<QWidget *>{first, save, caption, name})
            column->addWidget(each);
        int acted = 0;
        connect(save, &QPushButton::clicked, card, [&acted] { ++acted; });
        if (kind == u"shortcut") {
            // The shortcut belongs to Save while the key is sent to Close. With its default window
            // context it does not need the focus on its parent.
            auto *refresh = new QShortcut(QKeySequence(key), save);
            connect(refresh, &QShortcut::activated, card, [&acted] { ++acted; });
        } else if (kind == u"action") {
            auto *action = new QAction(card);
            action->setShortcut(QKeySequence(key));
            // Active while the focus is on the card or on a widget inside it, as it is with Close.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            card->addAction(action);
            connect(action, &QAction::triggered, card, [&acted] { ++acted; });
        }
        QPointer<OverlayLayer> layer;
        if (onBarrier) {
            auto *dialog = static_cast<QDialog *>(card);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            layer = ModalBarrier::open(dialog, field);
        } else {
            runDetached(overlay_test::ignoreResult(showWindowsSidePanelDialog(card, field, 480, true)));
            // The call above gives back a task and not the view, so the panel is looked up from
            // its content.
            layer = WindowsSidePanelDialog::of(card);
        }
        QVERIFY(layer);
        // Close is the first control in the column, so the focus must have moved there from the
        // page's field on either overlay.
        QCOMPARE(QApplication::focusWidget(), first);

        // The key goes to Close, which has no use for it itself, so an effect on Save or on the
        // name field proves that the shortcut was found.
        QTest::keyClick(first, key[0].key(), key[0].keyboardModifiers());
        if (kind == u"caption")
            QTRY_COMPARE(QApplication::focusWidget(), name);
        else
            QTRY_COMPARE(acted, 1); // a mnemonic clicks its button as a short animated press
        // In the caption row the focus has moved on to the name field, so F2 goes to whichever
        // widget holds it now.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QCOMPARE(switches, 0);
        QVERIFY(layer);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!layer);
        // F2 works again once the overlay is gone, so the zero above was the overlay's doing and
        // not a dead shortcut.
        QTest::keyClick(field, Qt::Key_F2);
        QCOMPARE(switches, 1);
    }

    void clickOnTheCardDoesNotClose() {
        auto window = openWindow(1024);
        Outcome<bool> outcome;
        runDetached(overlay_test::watch(AppDialog::showError(window.get(), QStringLiteral("Wrong password"), QString()),
                                        &outcome));
        auto *view = findOverlay<AppDialogView>(window.get());
        // 40 px in from the corner is on the card and not on the backdrop. The short wait after it
        // gives a close the time to show.
        clickAt(view, view->cardRect().topLeft() + QPointF(40, 40));
        QTest::qWait(20);
        QVERIFY(!view->isClosing());
        // The dialog is closed and awaited before the test returns, because the task writes to the
        // local outcome.
        QTest::keyClick(view, Qt::Key_Escape);
        QTRY_VERIFY(outcome.done);
    }

    void longMessageGrowsTheCard() {
        auto window = openWindow(1024, 900);
        runDetached(AppDialog::showError(window.get(), QStringLiteral("short"), QStringLiteral("Error")));
        // Sixty words of four letters with spaces between them make 299 characters, too many for
        // one line of a 420 px card.
        runDetached(AppDialog::showError(window.get(), QStringList(60, QStringLiteral("word")).join(' '), QString()));
        // The views come in child order, so views[0] is the short message opened first.
        const auto views = window->findChildren<AppDialogView *>();
        QCOMPARE(views.size(), 2);
        QCOMPARE(views[0]->cardRect().width(), 420.0);
        QCOMPARE(views[1]->cardRect().width(), 420.0);
        QVERIFY(views[1]->cardRect().height() > views[0]->cardRect().height() + 60);
        views[1]->dismiss();
        views[0]->dismiss();
    }

    void closingWithin150msNeverStartsTheIcon() {
        FakeClock clock;
        auto window = openWindow(1024);
        Outcome<bool> outcome;
        runDetached(overlay_test::watch(AppDialog::showError(window.get(), QStringLiteral("m"), QStringLiteral("t")),
                                        &outcome));
        QPointer<AppDialogView> view = findOverlay<AppDialogView>(window.get());
        // Belongs to the view, so it is read further down only while the view still exists; the
        // dismissal may have removed both by then.
        ProgressAnimation *icon = view->iconAnimation();
        clock.advance(100ms);
        view->dismiss();
        clock.advance(100ms); // past the 150 ms start
        if (view)
            QCOMPARE(icon->status(), ProgressAnimation::Status::dismissed);
        QTRY_VERIFY(outcome.done);
        QTRY_VERIFY(view.isNull());
    }

    void iconStartsAfter150ms() {
        FakeClock clock;
        auto window = openWindow(1024);
        runDetached(AppDialog::showError(window.get(), QStringLiteral("m"), QStringLiteral("t")));
        auto *view = findOverlay<AppDialogView>(window.get());
        // 149 ms and one more pin the boundary: the icon stands still until 150 ms have passed and
        // then runs forward, within the advance itself.
        clock.advance(149ms);
        QCOMPARE(view->iconAnimation()->status(), ProgressAnimation::Status::dismissed);
        clock.advance(1ms);
        QCOMPARE(view->iconAnimation()->status(), ProgressAnimation::Status::forward);
        view->dismiss();
    }

    void dialogKindsKeepTheirColours() {
        // of() is given the kind and nothing else, so these colours do not depend on the theme.
        QCOMPARE(DialogConfig::of(AppDialogType::error).accent, QColor("#EF4444"));
        QCOMPARE(DialogConfig::of(AppDialogType::success).accent, QColor("#10B981"));
        QCOMPARE(DialogConfig::of(AppDialogType::warning).accent, QColor("#F59E0B"));
        QCOMPARE(DialogConfig::of(AppDialogType::help).accent, QColor("#3B82F6"));
        QCOMPARE(ToastPalette::of(AppToastType::error).accent, QColor("#DC2626"));
        QCOMPARE(ToastPalette::of(AppToastType::success).tint, QColor("#DCFCE7"));
    }

    // Side panel ----------------------------------------------------------------------------

    void sidePanelWidth_data() {
        QTest::addColumn<qreal>("windowWidth");
        QTest::addColumn<qreal>("requested");
        QTest::addColumn<bool>("sidePanel");
        QTest::addColumn<qreal>("panelWidth");
        // Up to 900 px the panel fills the window. Up to 1100 it takes 60 %, 901 * 0.6 = 540.6; up
        // to 1400 half, 1101 / 2 = 550.5; beyond that the requested width. The last row asks for
        // 900 because 700 would hardly differ from half of 1401. The width of 0 in the first row
        // is not compared.
        QTest::newRow("900: full window") << 900.0 << 700.0 << false << 0.0;
        QTest::newRow("901: 60 %") << 901.0 << 700.0 << true << 540.6;
        QTest::newRow("1100: 60 %") << 1100.0 << 700.0 << true << 660.0;
        QTest::newRow("1101: half") << 1101.0 << 700.0 << true << 550.5;
        QTest::newRow("1400: half") << 1400.0 << 700.0 << true << 700.0;
        QTest::newRow("1401: requested") << 1401.0 << 900.0 << true << 900.0;
    }

    void sidePanelWidth() {
        QFETCH(qreal, windowWidth);
        QFETCH(qreal, requested);
        QFETCH(bool, sidePanel);
        QFETCH(qreal, panelWidth);
        QCOMPARE(side_panel_layout::showsSidePanel(windowWidth), sidePanel);
        if (sidePanel)
            QVERIFY(qFuzzyCompare(side_panel_layout::panelWidth(windowWidth, requested), panelWidth));

        // The open panel takes that place on a real window.
        auto window = openWindow(int(windowWidth));
        runDetached(overlay_test::ignoreResult(showWindowsSidePanelDialog(new QLineEdit, window.get(), requested)));
        auto *panel = findOverlay<WindowsSidePanelDialog>(window.get());
        QCOMPARE(panel->isSidePanel(), sidePanel);
        // The width is rounded before it is subtracted, so the panel ends exactly at the window's
        // right edge: in 901 px it is 541 wide from x = 360, in 1101 px it is 551 wide from x =
        // 550.
        const QRect expected =
            sidePanel ? QRect(int(windowWidth - std::lround(panelWidth)), 0, int(std::lround(panelWidth)), 700)
                      : QRect(0, 0, int(windowWidth), 700);
        // Compared before the transition has ended, so panelGeometry() has to name the resting
        // place. Where the content really lies is compared after the transition.
        QCOMPARE(panel->panelGeometry(), expected);
        QTRY_COMPARE(panel->transition()->status(), ProgressAnimation::Status::completed);
        QCOMPARE(panel->content()->window(), window.get());
        QCOMPARE(panel->content()->parentWidget()->geometry(), expected);
        panel->pop();
    }

    void resizingSwitchesTheForm() {
        auto window = openWindow(1200);
        runDetached(overlay_test::ignoreResult(showWindowsSidePanelDialog(new QLineEdit, window.get(), 700)));
        auto *panel = findOverlay<WindowsSidePanelDialog>(window.get());
        QTRY_COMPARE(panel->transition()->status(), ProgressAnimation::Status::completed);
        // 1200 px is in the range that gives half the window: 600 px from x = 600.
        QCOMPARE(panel->content()->parentWidget()->geometry(), QRect(600, 0, 600, 700));
        window->resize(900, 700);
        // The form has to change within resize() itself, so there is no wait before these checks.
        QVERIFY(!panel->isSidePanel());
        QCOMPARE(panel->content()->parentWidget()->geometry(), QRect(0, 0, 900, 700));
        window->resize(1500, 700);
        QVERIFY(panel->isSidePanel());
        // Above 1400 px the 700 px asked for at opening apply, so the request must survive the
        // full-window form: 1500 - 700 = 800.
        QCOMPARE(panel->content()->parentWidget()->geometry(), QRect(800, 0, 700, 700));
        panel->pop();
    }

    void sidePanelCompletes_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("barrierDismissible");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("result");
        QTest::newRow("content closes with a value") << "content" << true << true << "saved";
        QTest::newRow("backdrop") << "backdrop" << true << true << "";
        // barrierDismissible holds back Escape but not a click on the backdrop, which closes the
        // panel with either value.
        QTest::newRow("backdrop, not dismissible") << "backdrop" << false << true << "";
        QTest::newRow("Escape") << "escape" << true << true << "";
        QTest::newRow("Escape, not dismissible") << "escape" << false << false << "";
        QTest::newRow("window goes away") << "window" << false << true << "";
    }

    void sidePanelCompletes() {
        QFETCH(QString, way);
        QFETCH(bool, barrierDismissible);
        QFETCH(bool, closes);
        QFETCH(QString, result);
        auto window = openWindow(1280);
        auto *form = new QLineEdit;
        Outcome<std::any> outcome;
        runDetached(
            overlay_test::watch(showWindowsSidePanelDialog(form, window.get(), 700, barrierDismissible), &outcome));
        QPointer<WindowsSidePanelDialog> panel = findOverlay<WindowsSidePanelDialog>(window.get());
        QCOMPARE(WindowsSidePanelDialog::of(form), panel.data());
        QCOMPARE(window->focusWidget(), form); // the screen's first field takes the keys
        QTRY_COMPARE(panel->transition()->status(), ProgressAnimation::Status::completed);

        // At 1280 px the panel takes the right half, so x = 100 is on the backdrop. The value
        // given to pop() is what the awaiting task returns.
        if (way == u"content")
            WindowsSidePanelDialog::of(form)->pop(QStringLiteral("saved"));
        else if (way == u"backdrop")
            clickAt(panel, QPointF(100, 300));
        else if (way == u"escape")
            QTest::keyClick(form, Qt::Key_Escape);
        else
            window.reset();

        // This is the row with Escape on a panel that is not dismissible. The panel is popped by
        // hand afterwards, so that the task ends while the local outcome is still there.
        if (!closes) {
            QTest::qWait(50);
            QVERIFY(!outcome.done);
            QVERIFY(!panel->isClosing());
            panel->pop();
            QTRY_VERIFY(outcome.done);
            return;
        }
        QTRY_VERIFY(outcome.done);
        // The optional is filled whenever done is set. What can be empty is the std::any inside
        // it, which is how a close without a value is told.
        if (result.isEmpty())
            QVERIFY(!outcome.value->has_value());
        else
            QCOMPARE(std::any_cast<QString>(*outcome.value), result);
        QTRY_VERIFY(panel.isNull());
    }

    void clickInsideThePanelDoesNotClose() {
        auto window = openWindow(1280);
        runDetached(overlay_test::ignoreResult(showWindowsSidePanelDialog(new QWidget, window.get(), 700)));
        auto *panel = findOverlay<WindowsSidePanelDialog>(window.get());
        QTRY_COMPARE(panel->transition()->status(), ProgressAnimation::Status::completed);
        // The panel covers x from 640 to 1279 here, so this click lands on it.
        clickAt(panel, QPointF(1000, 300));
        QTest::qWait(20);
        QVERIFY(!panel->isClosing());
        panel->pop();
    }

    // No animation outlives its overlay -----------------------------------------------------

    void noTimerOutlivesItsOverlay_data() {
        QTest::addColumn<QString>("overlay");
        QTest::newRow("dialog") << "dialog";
        QTest::newRow("toast") << "toast";
        QTest::newRow("side panel") << "panel";
    }

    void noTimerOutlivesItsOverlay() {
        QFETCH(QString, overlay);
        auto window = openWindow(1280);
        QPointer<QWidget> view;
        if (overlay == u"dialog") {
            runDetached(AppDialog::showError(window.get(), QStringLiteral("m"), QStringLiteral("t")));
            view = findOverlay<AppDialogView>(window.get());
        } else if (overlay == u"toast") {
            AppToast::error(window.get(), QStringLiteral("m"), QStringLiteral("Save failed"));
            view = findOverlay<ToastStack>(window.get());
        } else {
            runDetached(overlay_test::ignoreResult(showWindowsSidePanelDialog(new QLineEdit, window.get(), 700)));
            view = findOverlay<WindowsSidePanelDialog>(window.get());
        }
        QVERIFY(view);
        QTest::qWait(200); // mid-way through its animations
        // QPointers do not keep their objects alive, so the list can be checked after the view is
        // gone.
        const auto timers = overlay_test::timersOf(view);
        // allGone() is true for an empty list, so the test first makes sure that there are timers
        // and that at least one animation is running.
        QVERIFY(!timers.isEmpty());
        QVERIFY(std::any_of(timers.begin(), timers.end(), [](const QPointer<QObject> &t) {
            auto *animation = qobject_cast<QAbstractAnimation *>(t.data());
            return animation && animation->state() == QAbstractAnimation::Running;
        }));
        if (auto *dialog = qobject_cast<AppDialogView *>(view))
            dialog->dismiss();
        else if (auto *toast = qobject_cast<ToastStack *>(view))
            toast->dismiss();
        else
            qobject_cast<WindowsSidePanelDialog *>(view)->pop();
        QTRY_VERIFY(view.isNull());
        // Checked without a retry: the timers must be gone by the time the view is, not some while
        // later.
        QVERIFY(overlay_test::allGone(timers));
    }

    // Icon view -----------------------------------------------------------------------------

    void svgIconTakesOneColour() {
        QTemporaryDir assets;
        // Opening a file for writing does not create missing directories, so they are made first.
        QDir(assets.path()).mkpath(QStringLiteral("assets/icons"));
        QFile svg(assets.filePath(QStringLiteral("assets/icons/half.svg")));
        QVERIFY(svg.open(QIODevice::WriteOnly));
        // Left half red and blue stripes, right half empty.
        svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\" viewBox=\"0 0 30 20\">"
                  "<rect x=\"0\" y=\"0\" width=\"15\" height=\"10\" fill=\"#ff0000\"/>"
                  "<rect x=\"0\" y=\"10\" width=\"15\" height=\"10\" fill=\"#0000ff\"/></svg>");
        // Closing flushes the text to disk before a widget reads the file.
        svg.close();
        AppEnvironment::set({assets.path(), {}, nullptr});

        // Without a width and height the widget takes the size given in the file, 30 by 20.
        SvgImageWidget ownSize(QStringLiteral("assets/icons/half.svg"), std::nullopt, std::nullopt, Qt::white);
        QVERIFY(ownSize.isValid());
        QCOMPARE(ownSize.size(), QSize(30, 20));

        const QColor green(0x5F, 0xB1, 0x41);
        SvgImageWidget icon(QStringLiteral("assets/icons/half.svg"), 60.0, 40.0, green);
        QCOMPARE(icon.size(), QSize(60, 40));
        // At twice the size the drawing fills x from 0 to 30. (10, 10) is in the red stripe and
        // (10, 30) in the blue one, and both must come out green, so the file's colours are
        // replaced. (50, 20) is in the empty half, where the transparent fill has to remain.
        QImage picture(icon.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        icon.render(&picture);
        QCOMPARE(picture.pixelColor(10, 10), green);
        QCOMPARE(picture.pixelColor(10, 30), green);
        QCOMPARE(picture.pixelColor(50, 20).alpha(), 0);

        // A file that is not there leaves the widget invalid but at the requested size, so it
        // still takes up its place in a layout.
        SvgImageWidget missing(QStringLiteral("assets/icons/none.svg"), 24.0, 24.0, Qt::white);
        QVERIFY(!missing.isValid());
        QCOMPARE(missing.size(), QSize(24, 24));
    }
};

QTEST_MAIN(OverlaysTest)
#include "test_overlays.moc"

/*
 * Draws one phone call from the state of a CallCubit and turns presses into calls on that cubit or
 * on the opener's callbacks. A state change enters at onSnapshot, which updates the opener's
 * notifiers, raises message bars or the transfer dialog, and then calls render. That picks the
 * hanging-up page or the call page, and renderControls replaces the buttons only when their
 * signature changed. Cubit and page can each outlive the other, so callbacks and coroutines hold
 * QPointers and test them before use.
 */
#include "Features/dial_features/call_feature/presentation/mobile/call_screen.h"

#include "Features/dial_features/call_feature/presentation/mobile/attended_transfer_screen.h"
#include "Features/dial_features/call_feature/presentation/widgets/call_controls.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"
#include "Features/dial_features/dial_panel/presentation/shrinking_area.h"
#include "Features/dial_features/dial_panel/presentation/transfer_dialog.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"

#include "core/routing/navigation_service.h"
#include "core/theme/t_helper_functions.h"
#include "core/utils/clock.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"
#include "core/widgets/custom_scaffold.h"
#include "core/widgets/find_above.h"
#include "core/widgets/message_bar_area.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

using kivora::sip::CallState;

namespace {

const QColor transferGreen(0xFF5FB141);
const QColor failureRed(0xE5, 0x39, 0x35);

// The pointer form of any_cast gives null instead of throwing when args.call is empty or holds
// another type, so the repository then receives a null CallPtr.
kivora::sip::CallPtr callOf(const CallScreenArguments &args) {
    if (const auto *call = std::any_cast<kivora::sip::CallPtr>(&args.call))
        return *call;
    return nullptr;
}

void paintCallGradient(QWidget *widget) {
    QPainter p(widget);
    QLinearGradient gradient(0, 0, 0, widget->height());
    gradient.setColorAt(0, QColor(0x1C, 0x1C, 0x24));
    gradient.setColorAt(1, QColor(0x05, 0x05, 0x08));
    p.fillRect(widget->rect(), gradient);
}

// The page shown once a hang-up was asked for or the call ended.
class HangingUpPage : public QWidget {
public:
    explicit HangingUpPage(QWidget *parent) : QWidget(parent) {
        auto *column = new QVBoxLayout(this);
        column->setAlignment(Qt::AlignCenter);
        circle_ = new QLabel(this);
        circle_->setAlignment(Qt::AlignCenter);
        title_ = new QLabel(this);
        title_->setObjectName(QStringLiteral("hangingUpTitle"));
        title_->setStyleSheet(QStringLiteral("color:white; font-size:20px; font-weight:600;"));
        identity_ = new QLabel(this);
        identity_->setTextFormat(Qt::PlainText); // the far end's identity as it sent it
        identity_->setStyleSheet(QStringLiteral("color:rgba(255,255,255,0.5);"));
        time_ = new QLabel(this);
        time_->setStyleSheet(QStringLiteral("color:rgba(255,255,255,0.4);"));
        spinner_ = new QProgressBar(this);
        spinner_->setRange(0, 0);
        spinner_->setFixedSize(28, 6);
        spinner_->setTextVisible(false);
        for (QWidget *w :
             {static_cast<QWidget *>(circle_), static_cast<QWidget *>(title_), static_cast<QWidget *>(identity_),
              static_cast<QWidget *>(time_), static_cast<QWidget *>(spinner_)})
            column->addWidget(w, 0, Qt::AlignHCenter);
    }

    // Only fills in the page, although it hides QWidget::show() by its name; the stacked layout
    // makes it visible. render() calls it again while the call hangs up, so "Ending call…" turns
    // into "Call ended" in place.
    void show(const CallStateModel &model) {
        const bool ended = model.status == CallStatus::ended || model.status == CallStatus::failed;
        QPixmap picture(88, 88);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ended ? QColor(229, 57, 53, 50) : QColor(255, 255, 255, 20));
        p.drawEllipse(0, 0, 88, 88);
        paintCallIcon(p, QRectF(24, 24, 40, 40), ended ? CallIcon::callEnd : CallIcon::phoneOff,
                      ended ? QColor(0xEF, 0x9A, 0x9A) : QColor(255, 255, 255, 178));
        p.end();
        circle_->setPixmap(picture);
        title_->setText(ended ? QStringLiteral("Call ended") : QStringLiteral("Ending call…"));
        identity_->setText(model.remoteIdentity.value_or(QString()));
        identity_->setVisible(model.remoteIdentity.has_value());
        time_->setText(model.timeLabel);
        // A label still at "00:00" is hidden, so a call without counted time shows no duration.
        time_->setVisible(model.timeLabel != u"00:00");
        spinner_->setVisible(!ended);
    }
    QString title() const { return title_->text(); }

protected:
    void paintEvent(QPaintEvent *) override { paintCallGradient(this); }

private:
    QLabel *circle_;
    QLabel *title_;
    QLabel *identity_;
    QLabel *time_;
    QProgressBar *spinner_;
};

} // namespace

// The cubit gets no parent, since it has to live until its call ends even if the page closes
// first. Order matters below: the cubit is given the opener's values, then the widgets are made,
// and only then is stateChanged connected, because onSnapshot uses those widgets.
CallScreenWidget::CallScreenWidget(const CallScreenArguments &arguments, bool desktopLayout, QWidget *parent)
    : QWidget(parent), args_(arguments), desktopLayout_(desktopLayout),
      cubit_(new CallCubit(new CallRepository(arguments.userAgent, callOf(arguments)))) {
    setObjectName(desktopLayout ? QStringLiteral("windowsCallView") : QStringLiteral("mobileCallView"));
    // The holder outlives the page: it ends itself when its call ends.
    QPointer<CallScreenWidget> self(this);
    cubit_->setLeaveScreen([self] {
        if (self)
            self->leaveScreen();
    });
    // The opener's present values seed the cubit before its changes are listened to. Otherwise the
    // first snapshot could write the cubit's starting values over the opener's notifiers.
    if (args_.audioMutedNotifier)
        cubit_->initializeAudioMuted(args_.audioMutedNotifier->value());
    if (args_.holdNotifier)
        cubit_->initializeHold(args_.holdNotifier->value());
    if (args_.speakerNotifier)
        cubit_->initializeSpeaker(args_.speakerNotifier->value());
    // Carries later changes of a notifier into the cubit; share() in onSnapshot carries them the
    // other way.
    const auto follow = [this](ValueNotifier<bool> *notifier, auto apply, auto current) {
        if (notifier)
            connect(notifier, &ValueNotifierBase::changed, this, [this, notifier, apply, current] {
                // The comparison ends the round trip. When the user mutes here, the state becomes
                // true, share() sets the notifier to true, its signal arrives here, both values
                // are equal and setMute is not called again.
                if (cubit_ && notifier->value() != (cubit_->state().*current))
                    (cubit_.data()->*apply)(notifier->value());
            });
    };
    follow(args_.audioMutedNotifier, &CallCubit::setMute, &CallStateModel::audioMuted);
    follow(args_.holdNotifier, &CallCubit::setHold, &CallStateModel::hold);
    follow(args_.speakerNotifier, &CallCubit::setSpeaker, &CallStateModel::speakerOn);

    pages_ = new QStackedLayout(this);
    // The page keeps at least the height of its controls and scrolls where the window is shorter (the
    // keypad): squeezed, the controls would be drawn over one another.
    callPage_ = new QWidget;
    callPage_->setObjectName(QStringLiteral("callPage"));
    callScroll_ = new QScrollArea(this);
    callScroll_->setObjectName(QStringLiteral("callPageScroll"));
    callScroll_->setFrameShape(QFrame::NoFrame);
    callScroll_->setWidgetResizable(true);
    callScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    callScroll_->setFocusPolicy(Qt::NoFocus);
    callScroll_->viewport()->setAutoFillBackground(false);
    callScroll_->setWidget(callPage_);
    // Has to come after setWidget(), which switches the fill on for the widget it takes. With
    // viewport and page unfilled, the gradient from paintEvent shows through.
    callPage_->setAutoFillBackground(false);
    callLayout_ = new QVBoxLayout(callPage_);
    auto *top = new QHBoxLayout;
    auto *minimize = new CallActionButton(
        CallIcon::minimize, QString(),
        [this] {
            if (Navigator *navigator = NavigationService::instance().navigator(); navigator && navigator->canPop())
                navigator->pop();
        },
        {Qt::transparent, Qt::white, 40, 32, 0, 10}, callPage_);
    minimize->setObjectName(QStringLiteral("minimizeCall"));
    top->addWidget(minimize);
    top->addStretch();
    callLayout_->addLayout(top);
    // The caller takes what the controls leave, and scrolls where that is too little.
    callerInfo_ = new CallerInfoWidget;
    callerArea_ = new ShrinkingArea(QStringLiteral("callerArea"), callerInfo_, callPage_);
    // Starts at 2 to 1 against the controls; renderControls makes it 1 to 1 when compact, giving
    // the buttons a larger share of a low window.
    callLayout_->addWidget(callerArea_, 2);
    callLayout_->addSpacing(26);
    controlsHost_ = new QWidget(callPage_);
    controlsLayout_ = new QVBoxLayout(controlsHost_);
    controlsLayout_->setContentsMargins(0, 0, 0, 0);
    callLayout_->addWidget(controlsHost_, 1);
    hangingUpPage_ = new HangingUpPage(this);
    pages_->addWidget(callScroll_);
    pages_->addWidget(hangingUpPage_);
    messageBars_ = new MessageBarArea(this);

    connect(cubit_, &CubitBase::stateChanged, this, &CallScreenWidget::onSnapshot);
    if (args_.durationNotifier)
        connect(args_.durationNotifier, &ValueNotifierBase::changed, this, &CallScreenWidget::render);
    printLine(
        QStringLiteral(
            "CallScreen build - Navigation: isActiveCall: %1, isIncomingCall: %2, isOutgoingCall: %3, callState: %4")
            .arg(args_.isActiveCall)
            .arg(args_.isIncomingCall)
            .arg(args_.isOutgoingCall)
            .arg(args_.callState.value_or(QStringLiteral("null"))));
    // The first drawing bypasses onSnapshot, so nothing is reported to the opener and lastStatus_
    // stays empty until the cubit's first change.
    render();
}

CallScreenWidget::~CallScreenWidget() = default;

bool CallScreenWidget::isCompact() const { return desktopLayout_ && call_screen::isCompactHeight(height()); }

bool CallScreenWidget::showsHangingUpPage() const { return pages_->currentWidget() == hangingUpPage_; }

QString CallScreenWidget::hangingUpTitle() const { return static_cast<HangingUpPage *>(hangingUpPage_)->title(); }

// Runs on each change of the cubit's state. The last... members exist to pick one-time events out
// of repeated snapshots: a refusal, undelivered digits or a new status is acted on when it differs
// from the previous one.
void CallScreenWidget::onSnapshot() {
    const CallStateModel &model = cubit_->state();
    // Acts only on a difference, so an unchanged value is not reported again. The callback depends
    // on the notifier: without one, tell is not called.
    const auto share = [](ValueNotifier<bool> *notifier, const std::function<void(bool)> &tell, bool value) {
        if (notifier && notifier->value() != value) {
            notifier->setValue(value);
            if (tell)
                tell(value);
        }
    };
    share(args_.audioMutedNotifier, args_.updateMute, model.audioMuted);
    share(args_.holdNotifier, args_.updateHold, model.hold);
    share(args_.speakerNotifier, args_.updateSpeaker, model.speakerOn);
    // A refused hold or resume: the controls already show the call as it still is; the bar says why.
    if (model.holdRefusal && model.holdRefusal != lastHoldRefusal_)
        showBar(
            call_screen::holdRefusalText(
                *model.holdRefusal, QString::fromUtf16(dial_texts::problemWords(model.holdRefusal->problem).english)),
            failureRed);
    // Stored even when empty: an unchanged refusal raises no second bar, while one that was
    // cleared in between and comes again counts as new.
    lastHoldRefusal_ = model.holdRefusal;
    // Digits the far end did not get: named with why, in English as the screen's other bars.
    if (model.digitsNotSent && model.digitsNotSent != lastDigitsNotSent_)
        showBar(dial_texts::digitsNotSentText(model.digitsNotSent->digits, model.digitsNotSent->cause, true),
                failureRed);
    lastDigitsNotSent_ = model.digitsNotSent;
    // lastStatus_ starts empty, so the first snapshot counts as a change. The transfer dialog
    // opens on entering refer, not again on further snapshots with that status.
    if (lastStatus_ != model.status) {
        printLine(QStringLiteral("CallScreen state change - Status: ") + toText(model.status) +
                  QStringLiteral(", Direction: ") + model.direction);
        lastStatus_ = model.status;
        if (model.status == CallStatus::refer)
            showTransferDialog();
    }
    render();
}

// Once the cubit has deleted itself there is no state to read, and the page keeps what it last
// showed.
void CallScreenWidget::render() {
    if (!cubit_)
        return;
    const CallStateModel &model = cubit_->state();
    const CallScreenHints hints = args_.hints();
    if (model.isHangingUp) {
        static_cast<HangingUpPage *>(hangingUpPage_)->show(model);
        pages_->setCurrentWidget(hangingUpPage_);
        return;
    }
    pages_->setCurrentWidget(callScroll_);
    ownDuration_.setValue(model.timeLabel);
    // "On hold" for the agent's confirmed hold and for the far end's; only the agent's offers Unhold.
    callerInfo_->update(model.remoteIdentity, model.hold || model.remoteHold,
                        call_screen::effectiveCallState(model, hints), call_screen::effectiveDirection(model, hints),
                        args_.durationNotifier ? args_.durationNotifier.data() : &ownDuration_);
    renderControls();
}

// Called by render() and also by resizeEvent(), since a new height can switch the compact layout
// on or off without any change of state.
void CallScreenWidget::renderControls() {
    if (!cubit_)
        return;
    const CallStateModel &model = cubit_->state();
    const CallScreenHints hints = args_.hints();
    const CallState state = call_screen::effectiveCallState(model, hints);
    const QString direction = call_screen::effectiveDirection(model, hints);
    const bool compact = isCompact();
    // Holds the values the controls are built from: a new input has to be added here too, or the
    // buttons go stale when it changes. The four joined digits are hold, mute, speaker and keypad,
    // so a call that is only muted reads 0100 there. With the running time included, each tick
    // would replace the buttons.
    const QString signature = QStringLiteral("%1|%2|%3%4%5%6|%7|%8%9")
                                  .arg(int(state))
                                  .arg(direction)
                                  .arg(model.hold)
                                  .arg(model.audioMuted)
                                  .arg(model.speakerOn)
                                  .arg(model.showNumPad)
                                  .arg(compact)
                                  .arg(hasPermission(QStringLiteral("calllogs.create")))
                                  .arg(hasPermission(QStringLiteral("leads.create")));
    if (signature == controlsSignature_)
        return;
    controlsSignature_ = signature;
    callLayout_->setStretchFactor(callerArea_, compact ? 1 : 2);
    callLayout_->setContentsMargins(compact ? 4 : 8, compact ? 4 : 8, compact ? 4 : 8, compact ? 4 : 8);
    // The layout item is deleted at once, but its widget through deleteLater: a button whose click
    // led here must still exist when its handler returns. Hiding it keeps old and new controls
    // from showing together.
    while (QLayoutItem *item = controlsLayout_->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    buttons_ = nullptr;
    QPointer<CallCubit> cubit(cubit_);
    // The keypad replaces the whole button set, hang-up included, and its Hide key calls
    // toggleNumpad to return. buttons() gives null meanwhile.
    if (model.showNumPad) {
        controlsLayout_->addWidget(new NumpadWidget(
            [cubit](const QString &key) {
                if (cubit)
                    cubit->sendDtmf(key);
            },
            [cubit] {
                if (cubit)
                    cubit->toggleNumpad();
            },
            controlsHost_));
        return;
    }
    CallButtonsInput input;
    input.callState = state;
    input.direction = direction;
    input.hold = model.hold;
    input.audioMuted = model.audioMuted;
    input.speakerOn = model.speakerOn;
    input.canCreateCallLog = hasPermission(QStringLiteral("calllogs.create"));
    input.canCreateLead = hasPermission(QStringLiteral("leads.create"));
    input.desktopLayout = desktopLayout_;
    input.compact = compact;
    input.onHangup = hangupCallback();
    input.onAccept = acceptCallback();
    input.onMute = [cubit] {
        if (cubit)
            cubit->toggleMute();
    };
    input.onKeypad = [cubit] {
        if (cubit)
            cubit->toggleNumpad();
    };
    input.onSpeaker = [cubit] {
        if (cubit)
            cubit->toggleSpeaker();
    };
    input.onHold = [cubit] {
        if (cubit)
            cubit->toggleHold();
    };
    input.onCallLog = [] {};
    input.onLead = [] {};
    QPointer<CallScreenWidget> self(this);
    input.onTransfer = [self] {
        if (self)
            self->showTransferDialog();
    };
    input.onCallEnded = [] {
        if (Navigator *navigator = NavigationService::instance().navigator(); navigator && navigator->canPop())
            navigator->pop();
    };
    buttons_ = new CallButtonsWidget(input, controlsHost_);
    controlsLayout_->addWidget(buttons_, 0, Qt::AlignBottom);
}

// Without a BottomNavigationCubit above this widget the answer is no. The answers are part of the
// controls signature, so a permission that appears later shows at the next render or resize.
bool CallScreenWidget::hasPermission(const QString &name) const {
    const BottomNavigationCubit *permissions = findAbove<BottomNavigationCubit>(this);
    return permissions && permissions->state().hasPermission(name);
}

// The opener's callback is used only if it also marked the call as incoming; otherwise the cubit
// answers, in a detached task that nobody waits for.
std::function<void()> CallScreenWidget::acceptCallback() {
    QPointer<CallCubit> cubit(cubit_);
    if (args_.isIncomingCall && args_.acceptCall)
        return [accept = args_.acceptCall] {
            printLine(QStringLiteral("CallScreen: Executing external accept callback"));
            accept();
        };
    return [cubit] {
        printLine(QStringLiteral("CallScreen: Executing internal accept callback"));
        if (cubit)
            runDetached(cubit->acceptCall());
    };
}

// An opener's callback also pops the page right after it ran, while the cubit's hangUp leaves the
// page open until the cubit asks it to leave. Needs a live cubit_, which renderControls has
// tested.
std::function<void()> CallScreenWidget::hangupCallback() {
    const CallStateModel &model = cubit_->state();
    const CallScreenHints hints = args_.hints();
    const bool incomingRinging =
        hints.isIncomingCall && call_screen::effectiveCallState(model, hints) == CallState::Progress;
    // There is no fallback from one callback to the other: a ringing incoming call whose opener
    // gave no declineCall is ended through the cubit, even if endCall is set.
    std::function<void()> external = call_screen::isCallActive(model, hints) ? args_.endCall
                                     : incomingRinging                       ? args_.declineCall
                                                                             : args_.endCall;
    QPointer<CallCubit> cubit(cubit_);
    if (external)
        return [external] {
            printLine(QStringLiteral("CallScreen: Executing external callback"));
            external();
            if (Navigator *navigator = NavigationService::instance().navigator(); navigator && navigator->canPop())
                navigator->pop();
        };
    return [cubit] {
        printLine(QStringLiteral("CallScreen: Executing internal callback"));
        if (cubit)
            runDetached(cubit->hangUp());
    };
}

// Pops only if the top page is this widget or contains it; the route's page is normally the
// CallScreen around it. Without that test, a call ending under another page, such as the transfer
// page, would close that one instead.
void CallScreenWidget::leaveScreen() {
    Navigator *navigator = NavigationService::instance().navigator();
    if (!navigator) {
        printLine(QStringLiteral("CallCubit: Navigator state is null, skipping pop"));
        return;
    }
    const bool onTop =
        navigator->topPage() && (navigator->topPage() == this || navigator->topPage()->isAncestorOf(this));
    if (onTop && navigator->canPop()) {
        printLine(QStringLiteral("CallCubit: Popping navigation"));
        navigator->pop();
    } else {
        printLine(QStringLiteral("CallCubit: Cannot pop - likely compact/phone-only mode, skipping"));
    }
}

void CallScreenWidget::showBar(const QString &text, const QColor &color) {
    MessageBarRequest request;
    request.text = text;
    request.background = color;
    messageBars_->showMessageBar(request);
}

// Opened by the Transfer button and on entering refer. The chosen number starts one of the two
// coroutines below, detached.
void CallScreenWidget::showTransferDialog() {
    QPointer<CallScreenWidget> self(this);
    auto *dialog = new TransferDialog(
        THelperFunctions::isDarkMode(this),
        [self](const QString &number) {
            if (self)
                runDetached(self->handleBlindTransfer(number));
        },
        [self](const QString &number) {
            if (self)
                runDetached(self->handleAttendedTransfer(number));
        },
        this);
    dialog->setObjectName(QStringLiteral("callScreenTransferDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->openOver(this);
}

// target is taken by value: the coroutine outlives the callback that started it, so a reference
// could dangle after the wait.
QCoro::Task<void> CallScreenWidget::handleBlindTransfer(QString target) {
    QPointer<CallScreenWidget> self(this);
    if (!cubit_)
        co_return;
    const bool done = co_await cubit_->blindTransfer(target);
    // self is tested first, because after the wait the page may be destroyed and desktopLayout_
    // with it. The desktop layout raises no bar here.
    if (!self || desktopLayout_)
        co_return;
    if (done)
        showBar(QStringLiteral("Transferring to ") + target + QStringLiteral("..."), transferGreen);
    else
        showBar(QStringLiteral("Transfer failed"), failureRed);
}

// Opens the transfer page, starts the consultation call while that page is up, and only then waits
// for the page's result. In this order a failed start can close the page and still arrive below as
// its result, "error".
QCoro::Task<void> CallScreenWidget::handleAttendedTransfer(QString target) {
    QPointer<CallScreenWidget> self(this);
    QPointer<CallCubit> cubit(cubit_);
    Navigator *navigator = NavigationService::instance().navigator();
    if (!navigator || !cubit)
        co_return;
    const bool dark = THelperFunctions::isDarkMode(this);
    const std::optional<QString> caller = cubit_->state().remoteIdentity;
    QPointer<QWidget> transferPage;
    // The builder writes the page into transferPage, which is read right after push(). That relies
    // on push building the page before it returns; with a null page, a failed start pops nothing.
    auto route = std::make_shared<Route>(
        [&transferPage, dark, target, caller, cubit]() -> QWidget * {
            auto *page = new AttendedTransferScreen(
                dark, target, caller,
                [cubit] {
                    // The pointer is passed as a parameter because a coroutine copies its
                    // parameters into its own frame. A capture would live in the temporary lambda,
                    // which is gone while the coroutine is still suspended.
                    if (cubit)
                        runDetached([](QPointer<CallCubit> c) -> QCoro::Task<void> {
                            co_await c->completeAttendedTransfer();
                        }(cubit));
                },
                [cubit] {
                    if (cubit)
                        runDetached([](QPointer<CallCubit> c) -> QCoro::Task<void> {
                            co_await c->cancelAttendedTransfer();
                        }(cubit));
                });
            transferPage = page;
            return page;
        },
        QString(), QStringLiteral("MaterialPageRoute<AttendedTransferScreen>"));
    QCoro::Task<std::any> answered = navigator->push(route);
    QPointer<QWidget> page = transferPage;
    if (cubit) {
        // The user may close the page during this wait, so it is popped only while it is still on
        // top; an unconditional pop could close the call screen.
        const bool started = co_await cubit->startAttendedTransfer(target);
        // An "error" closes the transfer page only: the call screen stays while its call is up.
        if (!started && self && navigator->topPage() == page.data() && page)
            navigator->pop(std::any(QStringLiteral("error")));
    }
    const std::any result = co_await std::move(answered);
    if (!self)
        co_return;
    const QString *text = std::any_cast<QString>(&result);
    if (!text)
        co_return;
    printLine(QStringLiteral("CallScreen: AttendedTransferScreen returned with result: ") + *text);
    const call_screen::TransferOutcome outcome = call_screen::attendedTransferOutcome(*text, desktopLayout_);
    if (!outcome.message.isEmpty())
        showBar(outcome.message, outcome.success ? transferGreen : failureRed);
    // The bar just raised is part of this page, so leaving at once would remove it before it could
    // be read.
    if (outcome.leave)
        timers::singleShot(this, std::chrono::milliseconds(400), [self] {
            if (self)
                self->leaveScreen();
        });
}

// The bar strip sits 8 px in from the sides and ends 12 px above the lower edge: at 400 x 700 it
// is 384 wide and runs from y = 636 to 688. The controls follow, as height decides whether they
// are compact.
void CallScreenWidget::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    messageBars_->setGeometry(8, height() - 64, width() - 16, 52);
    renderControls();
}

void CallScreenWidget::paintEvent(QPaintEvent *) { paintCallGradient(this); }

// Hands the scaffold one builder per layout. Each CallScreenWidget it builds makes its own
// CallCubit from a copy of the same arguments.
CallScreen::CallScreen(CallScreenArguments arguments, QWidget *parent)
    : QWidget(parent), arguments_(std::move(arguments)) {
    setObjectName(QStringLiteral("CallScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const CallScreenArguments args = arguments_;
    layout->addWidget(
        new CustomScaffold({nullptr, [args](QWidget *parent) { return new CallScreenWidget(args, false, parent); },
                            [args](QWidget *parent) { return new CallScreenWidget(args, true, parent); }},
                           this));
}

CallScreenWidget *CallScreen::screen() const { return findChild<CallScreenWidget *>(); }

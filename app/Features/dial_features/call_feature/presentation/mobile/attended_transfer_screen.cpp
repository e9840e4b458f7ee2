/*
 * Shows the page of an attended transfer, mirroring the state of TransferManager's current
 * session. The manager's signal and a periodic check both lead to onStateChanged, which stores the
 * state, redraws through render and closes the page on a final state. The buttons run the opener's
 * callbacks and then close too. Every closing goes through safeClose, which lets only the first
 * result count and, after a delay, pops the page with that result as a string for the opener.
 */
#include "Features/dial_features/call_feature/presentation/mobile/attended_transfer_screen.h"

#include "core/routing/navigation_service.h"
#include "core/theme/c_colors.h"
#include "core/utils/clock.h"
#include "core/utils/print_line.h"
#include "core/widgets/symbol_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Bare declarations without a selector, each ended by a semicolon, so the text works as a widget's
// whole style sheet and can also be placed inside a QPushButton{...} rule, as the Cancel button
// does.
QString cardStyle(bool dark) {
    return dark ? QStringLiteral("background:#333333; border-radius:12px;")
                : QStringLiteral("background:#F5F5F5; border-radius:12px;");
}

} // namespace

// The switch has no default, so a compiler that checks enum switches can point out a newly added
// state that lacks a text. The final return covers values outside the enum.
QString AttendedTransferScreen::statusTextOf(AttendedTransferState state) {
    switch (state) {
    case AttendedTransferState::idle:
        return QStringLiteral("Initializing...");
    case AttendedTransferState::holdingOriginal:
        return QStringLiteral("Holding original call...");
    case AttendedTransferState::dialingConsultation:
        return QStringLiteral("Dialing...");
    case AttendedTransferState::consultationRinging:
        return QStringLiteral("Ringing...");
    case AttendedTransferState::consultationConnected:
        return QStringLiteral("Connected");
    case AttendedTransferState::completing:
        return QStringLiteral("Completing transfer...");
    case AttendedTransferState::cancelling:
        return QStringLiteral("Cancelling...");
    case AttendedTransferState::completed:
        return QStringLiteral("Transfer completed");
    case AttendedTransferState::failed:
        return QStringLiteral("Call failed");
    }
    return {};
}

// Builds the widgets first, then subscribes, then reads the session. The order matters because
// render, which each of those later steps can trigger, uses the labels and buttons without null
// checks. Either callback may be empty; both are tested before they are called.
AttendedTransferScreen::AttendedTransferScreen(bool isDark, QString targetNumber, std::optional<QString> originalCaller,
                                               std::function<void()> onComplete, std::function<void()> onCancel,
                                               QWidget *parent)
    : QWidget(parent), isDark_(isDark), onComplete_(std::move(onComplete)), onCancel_(std::move(onCancel)) {
    setObjectName(QStringLiteral("AttendedTransferScreen"));
    // A QWidget subclass paints a style-sheet background only with this attribute. The object name
    // in the selector keeps the background from spreading to the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(isDark ? QStringLiteral("#AttendedTransferScreen{background:#232323;}")
                         : QStringLiteral("#AttendedTransferScreen{background:white;}"));
    const QString mainText = isDark ? QStringLiteral("white") : QStringLiteral("#1A1A1A");
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    auto *bar = new QWidget(this);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(
        QStringLiteral("background:%1;").arg(isDark ? QStringLiteral("#272727") : CColors::primary.name()));
    auto *barRow = new QHBoxLayout(bar);
    auto *close = new QPushButton(bar);
    close->setObjectName(QStringLiteral("transferClose"));
    close->setIcon(symbol_icon::icon(SymbolIcon::close, Qt::white, close, 18));
    close->setFlat(true);
    close->setStyleSheet(QStringLiteral("color:white; font-size:18px; border:none;"));
    connect(close, &QPushButton::clicked, this, &AttendedTransferScreen::handleCancel);
    auto *title = new QLabel(QStringLiteral("Attended Transfer"), bar);
    title->setStyleSheet(QStringLiteral("color:white; font-size:18px; font-weight:600;"));
    barRow->addWidget(close);
    barRow->addWidget(title, 1);
    column->addWidget(bar);

    // Adds one card: caption, main value and a status line the caller made beforehand. It captures
    // locals by reference, so it may be used only inside the constructor. The box's style has no
    // selector and therefore also reaches its children, which is why the labels set a transparent
    // background.
    const auto card = [&](const QString &label, const QString &main, QLabel *line) {
        auto *box = new QWidget(this);
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(cardStyle(isDark));
        auto *rows = new QVBoxLayout(box);
        auto *caption = new QLabel(label, box);
        caption->setStyleSheet(QStringLiteral("color:#939393; font-size:12px; background:transparent;"));
        auto *value = new QLabel(main, box);
        value->setTextFormat(Qt::PlainText); // the held caller's name, the number typed
        value->setStyleSheet(
            QStringLiteral("color:%1; font-size:18px; font-weight:bold; background:transparent;").arg(mainText));
        rows->addWidget(caption);
        rows->addWidget(value);
        // The line label is created without a parent; from here the box owns and deletes it, while
        // held_ or status_ keeps pointing to it for render.
        line->setParent(box);
        rows->addWidget(line);
        auto *margin = new QHBoxLayout;
        margin->setContentsMargins(16, 12, 16, 0);
        margin->addWidget(box);
        column->addLayout(margin);
    };
    held_ = new QLabel;
    held_->setObjectName(QStringLiteral("originalHeld"));
    held_->setStyleSheet(QStringLiteral("color:#939393; font-size:14px; background:transparent;"));
    card(QStringLiteral("Original Call"), originalCaller.value_or(QStringLiteral("Unknown")), held_);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("transferStatus"));
    status_->setTextFormat(Qt::PlainText); // may carry the far end's reason
    card(QStringLiteral("Consultation Call"), targetNumber, status_);
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    const QString green = QStringLiteral("QPushButton{background:%1; color:white; border-radius:10px; padding:12px;}"
                                         "QPushButton:disabled{background:rgba(95,177,65,0.5);}")
                              .arg(CColors::primary.name());
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setStyleSheet(QStringLiteral("QPushButton{%1 color:%2; padding:12px;}").arg(cardStyle(isDark), mainText));
    connect(cancel_, &QPushButton::clicked, this, &AttendedTransferScreen::handleCancel);
    complete_ = new QPushButton(QStringLiteral("Complete Transfer"), this);
    complete_->setStyleSheet(green);
    connect(complete_, &QPushButton::clicked, this, [this] {
        // One press sends the REFER: a second one, before the state moves on, must not send another.
        if (isClosing_ || currentState_ != AttendedTransferState::consultationConnected)
            return;
        if (onComplete_)
            onComplete_();
        // The page closes as soon as onComplete_ returns, without waiting for a later state. If
        // the callback already led to a closing through onStateChanged, that earlier result stands
        // and this call does nothing.
        safeClose(QStringLiteral("completed"));
    });
    back_ = new QPushButton(QStringLiteral("Back to Original Call"), this);
    back_->setStyleSheet(green);
    connect(back_, &QPushButton::clicked, this, &AttendedTransferScreen::handleCancel);
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(complete_, 1);
    buttons->addWidget(back_, 1);
    column->addLayout(buttons);

    TransferManager &manager = TransferManager::instance();
    // Connections with this page as receiver end when it is destroyed, so the longer-lived manager
    // does not call into a deleted page.
    connect(&manager, &TransferManager::stateStream, this, &AttendedTransferScreen::onStateChanged);
    // The far end's answer to the hold of the original call.
    connect(&manager, &TransferManager::originalHoldSettled, this, &AttendedTransferScreen::render);
    connect(&manager, &TransferManager::changed, this, &AttendedTransferScreen::render);
    printLine(QStringLiteral("----- AttendedTransferScreen: Subscribed to stateStream"));
    // A state reached before the subscription sends no signal any more, so it is fetched once
    // here. The periodic check then catches changes that arrive without a signal, such as a
    // session that has gone.
    checkCurrentSessionState();
    timers::periodic(this, pollInterval, [this] { checkCurrentSessionState(); });
    // Needed for the first picture: with no session yet, or one still idle, the check above
    // changes nothing and would leave the labels empty and all three buttons visible.
    render();
}

QString AttendedTransferScreen::statusText() const { return status_->text(); }

// Reads the answer from the label, which render fills only while the original call is held; the
// text must stay empty otherwise.
bool AttendedTransferScreen::showsOriginalOnHold() const { return !held_->text().isEmpty(); }

// Redraws everything from the session, currentState_ and isClosing_, so it can be called at any
// time and as often as needed. A change to one of these two members shows only after another call.
void AttendedTransferScreen::render() {
    // "On hold" once the far end has taken the hold; nothing about it while it is asked for.
    const auto &session = TransferManager::instance().currentSession();
    // Both pointers are tested because a session may be absent or have no original call; either
    // case counts as not held.
    const bool held = session && session->originalCall && session->originalCall->isOnHold();
    held_->setText(held ? QStringLiteral("On hold") : QString());
    held_->setVisible(held);
    status_->setText(statusTextOf(currentState_));
    const QString color = currentState_ == AttendedTransferState::consultationConnected ? QStringLiteral("#43A047")
                          : currentState_ == AttendedTransferState::completed           ? CColors::primary.name()
                          : currentState_ == AttendedTransferState::failed              ? QStringLiteral("#E53935")
                                                                                        : QStringLiteral("#939393");
    status_->setStyleSheet(QStringLiteral("color:%1; font-size:14px; background:transparent;").arg(color));
    // Failure swaps the button row: the way back replaces Cancel and Complete. Complete is enabled
    // only while the consultation call is connected, and closing disables all three.
    const bool failed = currentState_ == AttendedTransferState::failed;
    back_->setVisible(failed);
    cancel_->setVisible(!failed);
    complete_->setVisible(!failed);
    complete_->setEnabled(!isClosing_ && currentState_ == AttendedTransferState::consultationConnected);
    cancel_->setEnabled(!isClosing_);
    back_->setEnabled(!isClosing_);
}

// Passes on differences only, so repeated polling does not run a state's actions twice. A missing
// session counts as idle: if the page was at consultationConnected and the session is gone,
// onStateChanged(idle) closes it as "cancelled". Before any session exists the page is idle as
// well, so nothing happens and it keeps waiting.
void AttendedTransferScreen::checkCurrentSessionState() {
    if (hasPopped_ || isClosing_)
        return;
    const auto &session = TransferManager::instance().currentSession();
    if (session && session->state != currentState_)
        onStateChanged(session->state);
    else if (!session && currentState_ != AttendedTransferState::idle)
        onStateChanged(AttendedTransferState::idle);
}

// Ignored once closing has begun, so a late signal cannot change the picture or the result during
// the delay.
void AttendedTransferScreen::onStateChanged(AttendedTransferState state) {
    if (hasPopped_ || isClosing_)
        return;
    // Idle is both the starting state and the one after a transfer is over. The previous state
    // tells them apart: idle after idle keeps the page open, idle after dialingConsultation closes
    // it.
    const AttendedTransferState previous = currentState_;
    currentState_ = state;
    render();
    switch (state) {
    case AttendedTransferState::idle:
        if (previous != AttendedTransferState::idle)
            safeClose(QStringLiteral("cancelled"));
        break;
    case AttendedTransferState::completed:
        printLine(QStringLiteral("----- AttendedTransferScreen: COMPLETED state detected!"));
        safeClose(QStringLiteral("completed"));
        break;
    // A failure runs the same callback as the Cancel button before the page closes, so the opener
    // gets its cancel call without a press.
    case AttendedTransferState::failed:
        if (onCancel_)
            onCancel_();
        safeClose(QStringLiteral("failed"));
        break;
    default:
        break;
    }
}

// The first caller decides the result. The flags are set before the delay starts, so during it
// further presses, signals and polls are turned away, and render shows the buttons disabled.
void AttendedTransferScreen::safeClose(const QString &result) {
    if (hasPopped_ || isClosing_)
        return;
    isClosing_ = true;
    hasPopped_ = true;
    render();
    // The page may be destroyed during the delay; the guarded pointer then turns null. The result
    // is captured by value because the reference parameter does not outlive this call.
    QPointer<AttendedTransferScreen> self(this);
    timers::singleShot(this, closeDelay, [self, result] {
        Navigator *navigator = NavigationService::instance().navigator();
        // The pop removes whatever page is on top, so it is done only when that is this page;
        // otherwise another page opened meanwhile would be closed with this result. The any holds
        // a QString, and the receiver must read it as exactly that type.
        if (self && navigator && navigator->canPop() && navigator->topPage() == self.data())
            navigator->pop(std::any(result));
        else
            printLine(QStringLiteral("----- AttendedTransferScreen: CANNOT POP - mounted: ") +
                      (self ? QStringLiteral("true") : QStringLiteral("false")));
    });
}

// Serves the close icon, Cancel and the way back after a failure. If onCancel_ brings the manager
// to idle at once, onStateChanged has already closed the page with the same "cancelled" and the
// call below does nothing.
void AttendedTransferScreen::handleCancel() {
    if (isClosing_)
        return;
    if (onCancel_)
        onCancel_();
    safeClose(QStringLiteral("cancelled"));
}

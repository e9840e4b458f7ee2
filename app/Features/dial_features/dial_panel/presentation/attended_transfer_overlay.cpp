/*
 * Covers the dial panel while an attended transfer runs and shows its state, the target, the
 * consultation time and the held caller above a Cancel and a Complete button. States arrive by two
 * paths, TransferManager's stateStream signal and a periodic look at its current session, and both
 * end in handleStateChange, which stores the state, starts or stops the duration timer and calls
 * render. Render sets the badge, texts and buttons from the stored members alone. The overlay does
 * not steer the transfer itself: the buttons call the callbacks passed to the constructor, and the
 * cancel callback also serves as the request to close the overlay.
 */
#include "Features/dial_features/dial_panel/presentation/attended_transfer_overlay.h"

#include "Features/dial_features/dial_panel/presentation/dial_panel_icons.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"
#include "Features/dial_features/dial_panel/presentation/shrinking_area.h"
#include "core/utils/bidi_text.h"
#include "core/utils/clock.h"
#include "core/utils/print_line.h"
#include "core/widgets/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

const QColor overlayBlue(0x21, 0x96, 0xF3);
const QColor overlayOrange(0xFF, 0x98, 0x00);
const QColor overlayGreen(0x4C, 0xAF, 0x50);
const QColor overlayRed(0xF4, 0x43, 0x36);

// Gives the badge and the status line the same colour for a state. The switch has no default, so a
// compiler that checks enum switches can point out a state added later.
QColor transferStateColor(AttendedTransferState state) {
    switch (state) {
    case AttendedTransferState::idle:
    case AttendedTransferState::holdingOriginal:
    case AttendedTransferState::cancelling:
        return overlayBlue;
    case AttendedTransferState::dialingConsultation:
    case AttendedTransferState::consultationRinging:
        return overlayOrange;
    case AttendedTransferState::consultationConnected:
        return DialPanelLook::brand;
    case AttendedTransferState::completing:
    case AttendedTransferState::completed:
        return overlayGreen;
    case AttendedTransferState::failed:
        return overlayRed;
    }
    return overlayBlue;
}

// The state's icon; nullopt for the check mark, which is drawn as a path.
std::optional<DialIcon> transferStateIcon(AttendedTransferState state) {
    switch (state) {
    case AttendedTransferState::idle:
    case AttendedTransferState::cancelling:
        return DialIcon::swapCalls;
    case AttendedTransferState::holdingOriginal:
        return DialIcon::pause;
    case AttendedTransferState::dialingConsultation:
    case AttendedTransferState::consultationConnected:
        return DialIcon::call;
    case AttendedTransferState::consultationRinging:
        return DialIcon::callReceived;
    case AttendedTransferState::completing:
    case AttendedTransferState::completed:
        return std::nullopt;
    case AttendedTransferState::failed:
        return DialIcon::error;
    }
    return DialIcon::swapCalls;
}

// The points and the pen are fractions of the rectangle, so the mark grows and shrinks with it. In
// a 28 px rectangle the pen is 2.8 px wide and the lower corner lies about 11.8 px from the left
// and 20.7 px from the top.
void paintCheckMark(QPainter &painter, const QRectF &rect, const QColor &color) {
    QPainterPath path;
    path.moveTo(rect.left() + rect.width() * 0.2, rect.top() + rect.height() * 0.52);
    path.lineTo(rect.left() + rect.width() * 0.42, rect.top() + rect.height() * 0.74);
    path.lineTo(rect.left() + rect.width() * 0.8, rect.top() + rect.height() * 0.3);
    painter.setPen(QPen(color, rect.width() * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace

// The pulsing state icon in its 100-px circle. Where the panel is short it gives way, drawn smaller down
// to leastSide, before the transfer's state and time leave the overlay's sight.
class TransferStateBadge : public QWidget {
public:
    // The side the badge is designed for: paintEvent draws in these units and scales the result to
    // the real size. At leastSide the factor is 72 / 120 = 0.6, which turns the 100-px circle into
    // one of 60 px.
    static constexpr int side = 120;
    static constexpr int leastSide = 72;

    explicit TransferStateBadge(QWidget *parent) : QWidget(parent) {
        // Preferred lets a layout go below sizeHint, down to minimumSizeHint; a Fixed policy would
        // keep the badge at 120 px in a short panel.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return {leastSide, leastSide}; }
    void setState(AttendedTransferState state) {
        state_ = state;
        update();
    }
    void setScale(qreal scale) {
        scale_ = scale;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // From here on the origin is the badge's centre, so the circle and the icon are given
        // around (0, 0) and stay centred when the widget is not square.
        painter.translate(QRectF(rect()).center());
        const qreal fit = qMin(width(), height()) / qreal(side);
        painter.scale(fit, fit);
        const QColor color = transferStateColor(state_);
        QColor fill = color;
        fill.setAlphaF(0.15);
        painter.setPen(QPen(color, 2));
        painter.setBrush(fill);
        painter.drawEllipse(QPointF(), 50, 50);
        // Only the icon pulses, the circle keeps its size. With scales from 0.8 to 1.2 the icon's
        // side runs from 35.2 to 52.8 units, which stays inside the circle of 100.
        const qreal iconSide = 44 * scale_;
        const QRectF iconRect(-iconSide / 2, -iconSide / 2, iconSide, iconSide);
        if (const auto icon = transferStateIcon(state_))
            paintDialIcon(painter, iconRect, *icon, color);
        else
            paintCheckMark(painter, iconRect, color);
    }

private:
    AttendedTransferState state_ = AttendedTransferState::holdingOriginal;
    qreal scale_ = 1.0;
};

// Builds the widgets, starts the pulse and the slide-in, then listens to the manager. Both buttons
// depend on sawState_, so they become active only after handleStateChange has taken in a state
// that allows them.
AttendedTransferOverlay::AttendedTransferOverlay(bool isDark, QString targetNumber,
                                                 std::optional<QString> originalCaller,
                                                 std::function<void()> onComplete, std::function<void()> onCancel,
                                                 QWidget *parent)
    : QWidget(parent), isDark_(isDark), targetNumber_(std::move(targetNumber)),
      originalCaller_(std::move(originalCaller)), onComplete_(std::move(onComplete)), onCancel_(std::move(onCancel)),
      statusMessage_(QString::fromUtf16(dial_texts::preparingTransfer)) {
    setObjectName(QStringLiteral("AttendedTransferOverlay"));
    const DialPanelLook look = DialPanelLook::of(this);
    const QString text = look.text.name(QColor::HexArgb);
    const QString muted = look.mutedText.name(QColor::HexArgb);

    // Has no layout around it: the slide-in moves it by hand, and a layout on the overlay would
    // put it back. This is why resizeEvent, sizeHint and event have to pass sizes on themselves.
    content_ = new QWidget(this);
    // The transfer's state scrolls where the panel is short; Cancel and Complete stay in sight below it.
    auto *state = new QWidget;
    state->setObjectName(QStringLiteral("transferOverlayState"));
    // In a narrow panel the texts wrap and the numbers are cut, their whole text the tooltip: nothing reaches
    // past the panel's edge.
    auto *label = new QLabel(QString::fromUtf16(dial_texts::overlayLabel), state);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 700; letter-spacing: 2px;")
                             .arg(DialPanelLook::brand.name()));
    auto *title = new QLabel(QString::fromUtf16(dial_texts::overlayTitle), state);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 20px; font-weight: 700;").arg(text));

    auto *card = new QWidget(state);
    card->setObjectName(QStringLiteral("transferOverlayCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the frame to the card itself. A style sheet without a selector would
    // also reach the labels inside and give each a border.
    card->setStyleSheet(QStringLiteral("#transferOverlayCard { background: %1; border: 1px solid %2;"
                                       " border-radius: 18px; }")
                            .arg(look.surface.name(QColor::HexArgb), look.border.name(QColor::HexArgb)));
    badge_ = new TransferStateBadge(card);
    badge_->setObjectName(QStringLiteral("transferStateBadge"));
    // The number typed, the far end's reasons and the caller's name: plain text.
    number_ = new ElidedLabel(ltrIsolated(targetNumber_), card);
    number_->setAlignment(Qt::AlignCenter);
    number_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 26px; font-weight: 800; letter-spacing: 3px;").arg(text));
    status_ = new QLabel(card);
    status_->setTextFormat(Qt::PlainText);
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    timerChip_ = new QLabel(card);
    timerChip_->setAlignment(Qt::AlignCenter);
    timerChip_->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 10px; padding: 3px 12px;"
                                             " font-weight: 700; font-family: monospace;")
                                  .arg(DialPanelLook::brand.name()));
    auto *holdBox = new QWidget(card);
    holdBox->setObjectName(QStringLiteral("transferHoldBox"));
    holdBox->setAttribute(Qt::WA_StyledBackground);
    holdBox->setStyleSheet(QStringLiteral("#transferHoldBox { background: %1; border-radius: 12px; }")
                               .arg(look.surface.name(QColor::HexArgb)));
    // The pause icon and "On Hold" only once the far end has taken the hold (setOriginalOnHold).
    pauseIcon_ = new QLabel(holdBox);
    pauseIcon_->setPixmap(dialIcon(DialIcon::pause, 20, overlayOrange, devicePixelRatioF()));
    holdLabel_ = new QLabel(QString::fromUtf16(dial_texts::onHold), holdBox);
    holdLabel_->setObjectName(QStringLiteral("transferOnHoldLabel"));
    holdLabel_->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(muted));
    // The general wording stands in only when no name was given at all; a name that is present but
    // empty is shown as it is.
    holdName_ = new ElidedLabel(originalCaller_.value_or(QString::fromUtf16(dial_texts::originalCaller)), holdBox);
    holdName_->setObjectName(QStringLiteral("transferHeldCaller"));
    holdName_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600;").arg(text));
    auto *holdTexts = new QVBoxLayout;
    holdTexts->setSpacing(0);
    holdTexts->addWidget(holdLabel_);
    holdTexts->addWidget(holdName_);
    auto *holdLayout = new QHBoxLayout(holdBox);
    holdLayout->setContentsMargins(12, 8, 12, 8);
    holdLayout->addWidget(pauseIcon_);
    holdLayout->addLayout(holdTexts, 1);

    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 18, 16, 16);
    cardLayout->setSpacing(10);
    cardLayout->addWidget(badge_);
    cardLayout->addWidget(number_);
    cardLayout->addWidget(status_);
    cardLayout->addWidget(timerChip_, 0, Qt::AlignHCenter);
    cardLayout->addWidget(holdBox);

    // The red colour also picks the hang-up icon in TransferActionButton::paintEvent; another
    // colour gives the check mark.
    cancel_ = new TransferActionButton(
        QString::fromUtf16(dial_texts::overlayCancel), QString::fromUtf16(dial_texts::returnToCaller),
        DialPanelLook::red, isDark_, [this] { handleCancel(); }, content_);
    complete_ = new TransferActionButton(
        QString::fromUtf16(dial_texts::complete), QString::fromUtf16(dial_texts::connectThem), DialPanelLook::brand,
        isDark_, [this] { handleComplete(); }, content_);
    cancel_->setObjectName(QStringLiteral("transferCancelButton"));
    complete_->setObjectName(QStringLiteral("transferCompleteButton"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(complete_, 1);

    auto *stateColumn = new QVBoxLayout(state);
    stateColumn->setContentsMargins(0, 0, 0, 0);
    stateColumn->setSpacing(10);
    stateColumn->addWidget(label);
    stateColumn->addWidget(title);
    stateColumn->addSpacing(6);
    stateColumn->addWidget(card);
    // Takes up spare height, so the texts and the card stay together at the top.
    stateColumn->addStretch();

    auto *layout = new QVBoxLayout(content_);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    // The state area has the only stretch in this column, so the buttons keep their height while
    // the area above them gives way.
    layout->addWidget(new ShrinkingArea(QStringLiteral("transferStateArea"), state, content_), 1);
    layout->addLayout(buttons);

    pulse_ = new QVariantAnimation(this);
    // One run lasts 1.5 seconds, so the icon is back at the same size after 3 seconds.
    pulse_->setStartValue(0.8);
    pulse_->setEndValue(1.2);
    pulse_->setDuration(1500);
    pulse_->setEasingCurve(QEasingCurve::InOutSine);
    connect(pulse_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { badge_->setScale(value.toReal()); });
    connect(pulse_, &QVariantAnimation::finished, this, [this] {
        // Forth and back, for ever.
        pulse_->setDirection(pulse_->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                : QAbstractAnimation::Forward);
        // An animation started backward begins at its end value, so the icon goes on from 1.2
        // downwards without a jump, and likewise from 0.8 upwards.
        pulse_->start();
    });
    pulse_->start();
    slide_ = new QVariantAnimation(this);
    // The offset as a share of the overlay's height: in a panel 500 px high the content starts 150
    // px down and comes to rest at 0.
    slide_->setStartValue(0.3);
    slide_->setEndValue(0.0);
    slide_->setDuration(400);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this,
            [this] { content_->move(0, int(height() * slide_->currentValue().toReal())); });
    slide_->start();

    connect(&TransferManager::instance(), &TransferManager::stateStream, this,
            &AttendedTransferOverlay::handleStateChange);
    // Signals sent before the overlay existed are lost to it. The poll fetches the state of a
    // transfer that was already under way and notices when the session has gone.
    stateCheckTimer_ = timers::periodic(this, pollInterval, [this] { checkCurrentSessionState(); });
    // Fills the status, the time and the button states before the first state arrives.
    render();
}

// The callbacks of the animations use members of the overlay, while the animations, as its
// children, are deleted only later in the base class's destructor. Stopping them here keeps a
// callback from running in between.
AttendedTransferOverlay::~AttendedTransferOverlay() {
    pulse_->stop();
    slide_->stop();
    stopDurationTimer();
    if (stateCheckTimer_)
        stateCheckTimer_->stop();
}

// Minutes are not carried into hours: 65 seconds give "01:05" and 3725 seconds give "62:05". Two
// digits are the least width, so 6000 seconds give "100:00".
QString AttendedTransferOverlay::formatDuration(int seconds) {
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString AttendedTransferOverlay::durationText() const { return formatDuration(durationSeconds_); }

// State changes leave this flag alone, so whoever learns the outcome of the hold has to report it
// here.
void AttendedTransferOverlay::setOriginalOnHold(bool held) {
    originalOnHold_ = held;
    render();
}

// Asks for the label's own hidden flag. isVisible would also be false whenever the overlay or a
// parent is not on screen.
bool AttendedTransferOverlay::showsOnHold() const { return !holdLabel_->isHidden(); }

QString AttendedTransferOverlay::statusMessageFor(AttendedTransferState state) const {
    switch (state) {
    case AttendedTransferState::idle:
        return QStringLiteral("Processing...");
    case AttendedTransferState::holdingOriginal:
        return QStringLiteral("Holding current call...");
    case AttendedTransferState::dialingConsultation:
        return QStringLiteral("Calling ") + targetNumber_ + QStringLiteral("...");
    case AttendedTransferState::consultationRinging:
        return QStringLiteral("Ringing...");
    case AttendedTransferState::consultationConnected:
        return QStringLiteral("Connected - Speak with ") + targetNumber_;
    case AttendedTransferState::completing:
        return QStringLiteral("Completing transfer...");
    case AttendedTransferState::cancelling:
        return QStringLiteral("Cancelling...");
    case AttendedTransferState::completed:
        return QStringLiteral("Transfer completed!");
    case AttendedTransferState::failed:
        return QStringLiteral("Transfer failed");
    }
    // Reached only for a value outside the enum; the status line is then empty.
    return {};
}

// Completing needs an answered consultation, and a tap already being handled rules out a second
// one.
bool AttendedTransferOverlay::canComplete() const {
    return sawState_ && currentState_ == AttendedTransferState::consultationConnected && !isProcessing_;
}

// Cancel is refused while the original call is still being put on hold and while the transfer is
// being completed or cancelled. A failed state allows it, because the held caller may still be
// waiting.
bool AttendedTransferOverlay::canCancel() const {
    if (!sawState_ || isProcessing_)
        return false;
    switch (currentState_) {
    case AttendedTransferState::dialingConsultation:
    case AttendedTransferState::consultationRinging:
    case AttendedTransferState::consultationConnected:
    case AttendedTransferState::failed:
        return true;
    default:
        return false;
    }
}

void AttendedTransferOverlay::handleComplete() {
    if (!canComplete())
        return;
    // Set and shown before the callback, so a second tap finds canComplete false even while the
    // callback is still at work. The failed state clears the flag again.
    isProcessing_ = true;
    render();
    if (onComplete_)
        onComplete_();
}

void AttendedTransferOverlay::handleCancel() {
    if (!canCancel())
        return;
    // Locks both buttons until the transfer ends or fails. isClosing_ stays unset here, so the
    // idle state that follows a cancelled transfer can call onCancel_ once more through closeOnce.
    isProcessing_ = true;
    render();
    if (onCancel_)
        onCancel_();
}

void AttendedTransferOverlay::checkCurrentSessionState() {
    if (isClosing_)
        return;
    const std::optional<AttendedTransferSession> &session = TransferManager::instance().currentSession();
    if (!session) {
        // A vanished session counts as idle, which closes the overlay. After completed the poll
        // does nothing, and the overlay waits for an idle from stateStream.
        if (currentState_ != AttendedTransferState::idle && currentState_ != AttendedTransferState::completed)
            handleStateChange(AttendedTransferState::idle);
    } else if (session->state != currentState_ || !sawState_) {
        // Also runs when the state equals the stored one but none has been taken in yet. Otherwise
        // the buttons would stay inactive and the time would not start.
        handleStateChange(session->state);
    }
}

// The same state can come twice, first from the poll and then from the signal, which is delivered
// late. A repeated consultationConnected restarts the timer but keeps the time, since that is
// counted from the moment the target answered.
void AttendedTransferOverlay::handleStateChange(AttendedTransferState state) {
    const AttendedTransferState previous = currentState_;
    const bool first = !sawState_;
    sawState_ = true;
    currentState_ = state;
    statusMessage_ = statusMessageFor(state);
    switch (state) {
    case AttendedTransferState::consultationConnected:
        startDurationTimer();
        break;
    case AttendedTransferState::completed:
        stopDurationTimer();
        break;
    case AttendedTransferState::failed:
        stopDurationTimer();
        // A failed completion leaves both calls up: Cancel is offered again to return to the caller.
        isProcessing_ = false;
        if (!isClosing_) {
            // The session decides when the delay is over: if it is gone the overlay closes, and if
            // it is still there, as after a refused REFER, the overlay stays so that the agent can
            // cancel or return to the caller.
            timers::singleShot(this, failureCloseDelay, [this] {
                if (!TransferManager::instance().currentSession())
                    closeOnce();
            });
        }
        break;
    case AttendedTransferState::idle:
        stopDurationTimer();
        // Closes on the step into idle, for example from completed, and also when idle is the very
        // first state seen, since there is then no transfer to show. A repeated idle changes
        // nothing.
        if (previous != AttendedTransferState::idle || first)
            closeOnce();
        break;
    default:
        break;
    }
    // Runs after closeOnce may have called the owner's callback, so that callback must not delete
    // the overlay on the spot; deleteLater leaves it alive until this function has returned.
    render();
}

// Asks the owner to take the overlay down, after a successful transfer too, so onCancel_ does not
// by itself mean that the agent cancelled.
void AttendedTransferOverlay::closeOnce() {
    if (isClosing_)
        return;
    // Set before the callback, so a state change caused by it cannot ask again. It also ends the
    // work of the poll.
    isClosing_ = true;
    if (onCancel_)
        onCancel_();
}

void AttendedTransferOverlay::startDurationTimer() {
    // Drops a timer from an earlier call, so that two never count side by side.
    stopDurationTimer();
    // The consultation's own time: an overlay built anew (theme, language, the panel reopened)
    // carries on from it rather than from zero.
    const auto count = [this] {
        const std::optional<AttendedTransferSession> &session = TransferManager::instance().currentSession();
        const QDateTime since = session ? session->consultationConnectedAt : QDateTime();
        // Connected at 10:00:00 and now 10:01:05 gives 65, shown as "01:05". Without a session or
        // an answer time the result is 0, and so it is when the clock was set back to before the
        // answer.
        durationSeconds_ = since.isValid() ? int(std::max<qint64>(0, since.secsTo(Clock::instance().now()))) : 0;
    };
    // Counts at once, so the render that follows shows the right time instead of waiting a second
    // for the first tick.
    count();
    durationTimer_ = timers::periodic(this, std::chrono::seconds(1), [this, count] {
        count();
        render();
    });
}

// Can be called with no timer running. The last count stays in durationSeconds_; only the ticking
// ends.
void AttendedTransferOverlay::stopDurationTimer() {
    if (durationTimer_) {
        durationTimer_->stop();
        durationTimer_->deleteLater();
    }
    durationTimer_ = nullptr;
}

// Has no effect on the state and can be repeated at will. The duration timer calls it every
// second, which is why setActive returns early when nothing changed.
void AttendedTransferOverlay::render() {
    const QColor color = transferStateColor(currentState_);
    badge_->setState(currentState_);
    status_->setText(statusMessage_);
    status_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600;").arg(color.name()));
    timerChip_->setText(durationText());
    // The time is shown only during the conversation with the target; it disappears as soon as the
    // transfer is being completed, cancelled or has failed.
    timerChip_->setVisible(currentState_ == AttendedTransferState::consultationConnected);
    pauseIcon_->setVisible(originalOnHold_);
    holdLabel_->setVisible(originalOnHold_);
    cancel_->setActive(canCancel());
    complete_->setActive(canComplete());
}

// Without a layout of its own the overlay would report no useful size, so the content's hints are
// passed on. The event handler tells the parent when they have changed.
QSize AttendedTransferOverlay::sizeHint() const { return content_->sizeHint(); }

QSize AttendedTransferOverlay::minimumSizeHint() const { return content_->minimumSizeHint(); }

bool AttendedTransferOverlay::event(QEvent *event) {
    // The content is placed by hand (the slide-in): what it needs reaches the panel from here.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

void AttendedTransferOverlay::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Uses the same share of the height as the slide-in, so a resize halfway does not make the
    // content jump: at a value of 0.1 and a new height of 400 it lies 40 px down. After the slide
    // the share is 0 and the content fills the overlay.
    content_->setGeometry(0, slide_ ? int(height() * slide_->currentValue().toReal()) : 0, width(), height());
}

// The background fills the overlay from the start while only the content slides. At 95 percent
// opacity the panel beneath still shows faintly.
void AttendedTransferOverlay::paintEvent(QPaintEvent *) {
    const DialPanelLook look = DialPanelLook::of(this);
    QPainter painter(this);
    QColor top = look.backgroundTop;
    QColor bottom = look.backgroundBottom;
    top.setAlphaF(0.95);
    bottom.setAlphaF(0.95);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, top);
    background.setColorAt(1, bottom);
    painter.fillRect(rect(), background);
}

TransferActionButton::TransferActionButton(QString label, QString detail, QColor color, bool isDark,
                                           std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), label_(std::move(label)), detail_(std::move(detail)), color_(std::move(color)), isDark_(isDark),
      onTap_(std::move(onTap)) {
    // Has to hold the fixed offsets of paintEvent: the card starts at 2, the circle spans 14 to
    // 74, the label 80 to 102 and the detail 102 to 120, and the card ends at 128. Moving one of
    // them means checking this height.
    setMinimumHeight(132);
    // Both texts are painted by hand, so without this name a screen reader would find nothing to
    // read.
    setAccessibleName(label_);
}

// Inactive is this class's own state and not Qt's disabled: the widget still receives mouse
// events, and press is what ignores them.
void TransferActionButton::setActive(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void TransferActionButton::press() {
    if (active_ && onTap_)
        onTap_();
}

void TransferActionButton::mouseReleaseEvent(QMouseEvent *event) {
    // Qt sends the release to the widget where the button went down, even if the pointer has left
    // it. The check lets the user drag off the button to change their mind.
    if (rect().contains(event->position().toPoint()))
        press();
}

void TransferActionButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor grey = isDark_ ? QColor(0x6B, 0x72, 0x80) : QColor(0x9C, 0xA3, 0xAF);
    const QColor accent = active_ ? color_ : grey;
    // Leaves room for the outline and, below, for the shadow: at a height of 132 the card runs
    // from 2 to 128, and the shadow, 3 px lower, ends at 131.
    const QRectF card = QRectF(rect()).adjusted(2, 2, -2, -4);
    if (active_) {
        QColor shadow = color_;
        shadow.setAlphaF(0.25);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(card.translated(0, 3), 16, 16);
    }
    QColor fill = accent;
    fill.setAlphaF(isDark_ ? 0.18 : 0.10);
    // The opaque ground comes first and the thin tint over it. The tint alone would let the shadow
    // and the overlay's gradient show through the card.
    painter.setBrush(isDark_ ? QColor(0x26, 0x26, 0x2E) : QColor(Qt::white));
    painter.setPen(QPen(accent, 1.5));
    painter.drawRoundedRect(card, 16, 16);
    painter.setBrush(fill);
    painter.drawRoundedRect(card, 16, 16);

    const QPointF circleCentre(card.center().x(), card.top() + 42);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawEllipse(circleCentre, 30, 30);
    const QRectF iconRect(circleCentre.x() - 14, circleCentre.y() - 14, 28, 28);
    // Compares the button's own colour and not the accent, so the icon stays the same when the
    // button turns grey.
    if (color_ == DialPanelLook::red)
        paintDialIcon(painter, iconRect, DialIcon::callEnd, Qt::white);
    else
        paintCheckMark(painter, iconRect, Qt::white);

    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(15);
    painter.setFont(font);
    // Only the label changes with the active state; the detail below is grey in both.
    painter.setPen(active_ ? (isDark_ ? QColor(0xF6, 0xF6, 0xF6) : QColor(0x1F, 0x29, 0x37)) : grey);
    painter.drawText(QRectF(card.left(), card.top() + 78, card.width(), 22), Qt::AlignCenter, label_);
    font.setBold(false);
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(grey);
    painter.drawText(QRectF(card.left(), card.top() + 100, card.width(), 18), Qt::AlignCenter, detail_);
}

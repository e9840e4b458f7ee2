/*
 * Paints a modal message card and runs it from opening to deletion. The transition starts in the
 * constructor and drives backdrop and card, while a second animation brings in the icon. Mouse and
 * keys lead to pressButton or dismiss, which both end in close: it runs the callback if confirmed,
 * queues the completion for the waiting caller and reverses the transition, at whose end the view
 * deletes itself. Painting and hit tests both take their rectangles from layOut, so they agree.
 */
#include "core/widgets/app_dialog_view.h"

#include "core/theme/c_colors.h"
#include "core/utils/clock.h"
#include "core/widgets/animation_curves.h"
#include "core/widgets/overlay_theme.h"
#include "core/widgets/progress_animation.h"
#include "core/widgets/soft_shadow.h"
#include "core/widgets/text_block.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

using namespace std::chrono_literals;

namespace {

constexpr qreal maxCardWidth = 420;
constexpr qreal cardRadius = 24;
constexpr qreal stripeHeight = 6;
constexpr qreal padding = 32;
constexpr qreal iconSize = 80;
constexpr qreal buttonHeight = 52;

// The colours that depend on the theme; the accent comes from the dialog kind instead.
struct DialogColors {
    QColor card;
    QColor title;
    QColor message;
    QColor shadow;
};

DialogColors colorsFor(bool dark) {
    if (dark)
        return {QColor(0x1E, 0x1E, 0x2E), Qt::white, CColors::withOpacity(Qt::white, 0.7),
                CColors::withOpacity(Qt::black, 0.4)};
    return {Qt::white, QColor(0x1A, 0x1A, 0x2E), QColor(0x6B, 0x72, 0x80), CColors::withOpacity(Qt::black, 0.1)};
}

} // namespace

// The button is no widget of its own: each animation step repaints the whole view, which calls
// paint.
DialogButtonLook::DialogButtonLook(QWidget *view)
    : QObject(view), hover_(new ProgressAnimation(150ms, this)), press_(new ProgressAnimation(150ms, this)) {
    connect(hover_, &ProgressAnimation::valueChanged, view, qOverload<>(&QWidget::update));
    connect(press_, &ProgressAnimation::valueChanged, view, qOverload<>(&QWidget::update));
}

// Called on every mouse move, so an unchanged state returns early and leaves the animation alone.
void DialogButtonLook::setHovered(bool hovered) {
    if (hovered == hovered_)
        return;
    hovered_ = hovered;
    hover_->animateTo(hovered);
}

void DialogButtonLook::setPressed(bool pressed) {
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    press_->animateTo(pressed);
}

// Hovering deepens the shadow and pressing sinks the face by 2 towards it. The shadow offset goes
// from 4 at rest to 6 hovered, and to 2 when fully pressed, whatever the hover value, since the
// press is blended last.
void DialogButtonLook::paint(QPainter &painter, const QRectF &rect, const QString &text, const QColor &accent,
                             const QFont &font) const {
    const qreal hover = hover_->value();
    const qreal press = press_->value();
    const QRectF face = rect.translated(0, 2 * press);
    const qreal shadowOffset = curves::lerp(curves::lerp(4, 6, hover), 2, press);
    paintSoftShadow(painter, face, 14, CColors::withOpacity(accent, curves::lerp(0.25, 0.40, hover)),
                    QPointF(0, shadowOffset), curves::lerp(10, 16, hover));
    QLinearGradient fill(face.topLeft(), face.bottomRight());
    fill.setColorAt(0, accent.lighter(108));
    fill.setColorAt(1, accent.darker(118));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(face, 14, 14);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(face, Qt::AlignCenter, text);
}

AppDialogView::AppDialogView(QWidget *host, AppDialogType type, QString title, QString message, QString buttonText,
                             std::function<void()> onConfirm)
    : OverlayLayer(host), config_(DialogConfig::of(type)), title_(std::move(title)), message_(std::move(message)),
      buttonText_(std::move(buttonText)), onConfirm_(std::move(onConfirm)),
      transition_(new ProgressAnimation(300ms, this)), icon_(new ProgressAnimation(600ms, this)),
      button_(new DialogButtonLook(this)) {
    setObjectName(QStringLiteral("AppDialog"));
    setAccessibleName(QStringLiteral("Dismiss"));
    setAccessibleDescription(title_ + QLatin1Char('\n') + message_);
    // Without tracking, moves arrive only while a button is held, and the hover look would not
    // follow the pointer.
    setMouseTracking(true);
    connect(transition_, &ProgressAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(icon_, &ProgressAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // The view lives until the closing animation has run back to its start. The closing_ test
    // keeps a dismissed status from deleting a dialog that nobody has closed.
    connect(transition_, &ProgressAnimation::statusChanged, this, [this](ProgressAnimation::Status status) {
        if (closing_ && status == ProgressAnimation::Status::dismissed)
            deleteLater();
    });
    transition_->forward();
    // The icon springs in once the card has mostly arrived, unless the dialog is already closing.
    timers::singleShot(this, 150ms, [this] {
        if (!closing_)
            icon_->forward();
    });
}

// Covers a view destroyed without close, for example together with its host: the waiting caller
// still resumes.
AppDialogView::~AppDialogView() { completeLater(); }

// The queued call belongs to the application object and carries its own copy of the completer,
// because the view may be gone when it runs.
void AppDialogView::completeLater() {
    if (closed_.isCompleted())
        return;
    // The caller resumes on a later turn of the event loop, never inside the view's own handlers.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [closed = closed_]() mutable { closed.complete(true); }, Qt::QueuedConnection);
}

void AppDialogView::pressButton() { close(true); }

void AppDialogView::dismiss() { close(false); }

// Both ways of closing meet here, and only the first call counts. closing_ is set before the
// callback runs, so a callback that closes the dialog again has no effect.
void AppDialogView::close(bool confirm) {
    if (closing_)
        return;
    closing_ = true;
    button_->setPressed(false);
    unsetCursor();
    // Comes before the callback, so that focus the callback gives to something else, such as a
    // further dialog, is not taken back.
    restoreFocus();
    // The card stays visible while it fades, but clicks already go to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The callback may delete this view. The pointer is then null and no member may be touched;
    // the destructor has already queued the completion.
    QPointer<AppDialogView> self(this);
    if (confirm && onConfirm_)
        onConfirm_();
    if (!self)
        return;
    // Queued before the closing animation starts, so the caller does not wait for the fade to end.
    completeLater();
    transition_->reverse();
}

// Measures the texts and stacks the parts from top to bottom, centred in the view. With a title 30
// high and a message 48 high, the card is 6 + 32 + 80 + 28 + 30 + 12 + 48 + 32 + 52 + 32 = 352
// high. Fonts and line heights must match those in paintEvent, or the drawn text no longer fits
// its measured space.
AppDialogView::CardLayout AppDialogView::layOut() const {
    const QFont base = overlay_theme::baseFont(this);
    // Leaves 40 on each side: a view 400 wide gets a card of 320, one 1000 wide the full 420.
    // Below 80 the width stops at 0 instead of going negative.
    const qreal cardWidth = std::max<qreal>(0, std::min(maxCardWidth, width() - 80.0));
    const qreal contentWidth = cardWidth - 2 * padding;
    const QFont titleFont = sizedFont(base, 24, 700, -0.5);
    // An empty title still takes the height of one line.
    const qreal titleHeight =
        title_.isEmpty()
            ? QFontMetricsF(titleFont).height()
            : TextBlock(title_, titleFont, 0, Qt::AlignHCenter, layoutDirection()).heightForWidth(contentWidth);
    const qreal messageHeight = TextBlock(message_, sizedFont(base, 16, 400), 1.5, Qt::AlignHCenter, layoutDirection())
                                    .heightForWidth(contentWidth);
    const qreal cardHeight =
        stripeHeight + padding + iconSize + 28 + titleHeight + 12 + messageHeight + 32 + buttonHeight + padding;

    CardLayout layout;
    layout.card = QRectF((width() - cardWidth) / 2, (height() - cardHeight) / 2, cardWidth, cardHeight);
    const qreal left = layout.card.left() + padding;
    // The steps of y repeat the gaps summed in cardHeight; changing one without the other shifts
    // the bottom padding.
    qreal y = layout.card.top() + stripeHeight + padding;
    layout.icon = QRectF(layout.card.center().x() - iconSize / 2, y, iconSize, iconSize);
    y += iconSize + 28;
    layout.title = QRectF(left, y, contentWidth, titleHeight);
    y += titleHeight + 12;
    layout.message = QRectF(left, y, contentWidth, messageHeight);
    y += messageHeight + 32;
    layout.button = QRectF(left, y, contentWidth, buttonHeight);
    return layout;
}

QRectF AppDialogView::cardRect() const { return layOut().card; }

QRectF AppDialogView::buttonRect() const { return layOut().button; }

// Both movements use the first 0.6 of the icon's progress: the size springs past full and settles,
// while the tilt eases from -0.5 radians (about -29 degrees) to none.
void AppDialogView::paintIcon(QPainter &painter, const QRectF &box) const {
    const qreal t = icon_->value();
    const qreal scale = curves::interval(curves::elasticOut(), 0, 0.6, t);
    // Nothing is drawn until the icon's animation has started.
    if (scale <= 0)
        return;
    const qreal turn = -0.5 * (1 - curves::interval(curves::easeOut(), 0, 0.6, t));
    painter.save();
    // With the origin at the box centre, turning and scaling keep the icon in place, and the
    // shapes below are given around (0, 0).
    painter.translate(box.center());
    painter.rotate(qRadiansToDegrees(turn));
    painter.scale(scale, scale);
    const QColor accent = config_.accent;
    QRadialGradient halo(QPointF(0, 0), iconSize / 2);
    halo.setColorAt(0, CColors::withOpacity(accent, 0.20));
    halo.setColorAt(1, CColors::withOpacity(accent, 0.05));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(QPointF(0, 0), iconSize / 2, iconSize / 2);
    painter.setBrush(CColors::withOpacity(accent, 0.15));
    painter.drawEllipse(QPointF(0, 0), 30, 30);
    paintStatusGlyph(painter, QRectF(-21, -21, 42, 42), config_.icon, accent);
    painter.restore();
}

void AppDialogView::paintEvent(QPaintEvent *) {
    const qreal p = transition_->value();
    if (p <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    // Backdrop: the window blurred (sigma 5 at full progress) under a black veil.
    painter.setOpacity(p);
    painter.drawImage(QPointF(0, 0), blurredBackdrop(5));
    // The veil's own alpha already contains p. Keeping the painter's opacity would apply it twice:
    // at p = 0.5 the veil would have 0.125 instead of 0.25.
    painter.setOpacity(1);
    painter.fillRect(rect(), CColors::withOpacity(Qt::black, 0.5 * p));

    const bool dark = overlay_theme::isDark(this);
    const DialogColors colors = colorsFor(dark);
    const CardLayout layout = layOut();
    const QColor accent = config_.accent;

    painter.setOpacity(p);
    // Grows from 0.8 to 1. The curve passes 1 on the way, so the card is briefly larger than its
    // layout: a curve value of 1.1 gives 1.02.
    const qreal scale = curves::lerp(0.8, 1.0, curves::easeOutBack().valueForProgress(p));
    // Scales around the card's centre. Only the painting is affected: hit tests use the unscaled
    // layout, so the button can be clicked at its final place while the card still grows.
    painter.translate(layout.card.center());
    painter.scale(scale, scale);
    painter.translate(-layout.card.center());

    paintSoftShadow(painter, layout.card, cardRadius, CColors::withOpacity(accent, 0.15), QPointF(0, 20), 40);
    paintSoftShadow(painter, layout.card, cardRadius, colors.shadow, QPointF(0, 30), 60);
    QPainterPath cardShape;
    cardShape.addRoundedRect(layout.card, cardRadius, cardRadius);
    painter.fillPath(cardShape, colors.card);

    painter.save();
    // The clip makes the straight stripe follow the card's rounded top corners; restore lifts it
    // again for the parts that follow.
    painter.setClipPath(cardShape);
    QLinearGradient stripe(layout.card.topLeft(), layout.card.topRight());
    stripe.setColorAt(0, accent);
    stripe.setColorAt(1, CColors::withOpacity(accent, 0.7));
    painter.fillRect(QRectF(layout.card.topLeft(), QSizeF(layout.card.width(), stripeHeight)), stripe);
    painter.restore();

    paintIcon(painter, layout.icon);

    const QFont base = overlay_theme::baseFont(this);
    TextBlock(title_, sizedFont(base, 24, 700, -0.5), 0, Qt::AlignHCenter, layoutDirection())
        .paint(painter, layout.title.topLeft(), layout.title.width(), colors.title);
    TextBlock(message_, sizedFont(base, 16, 400), 1.5, Qt::AlignHCenter, layoutDirection())
        .paint(painter, layout.message.topLeft(), layout.message.width(), colors.message);
    button_->paint(painter, layout.button, buttonText_, accent, sizedFont(base, 16, 600, 0.3));
}

// Only notes where the press began; the action waits for the release.
void AppDialogView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || closing_)
        return;
    const CardLayout layout = layOut();
    pressStartedOnBarrier_ = !layout.card.contains(event->position());
    button_->setPressed(layout.button.contains(event->position()));
}

void AppDialogView::mouseMoveEvent(QMouseEvent *event) {
    if (closing_)
        return;
    const bool overButton = buttonRect().contains(event->position());
    button_->setHovered(overButton);
    if (overButton)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

// No move event arrives once the pointer is outside, so the hover look is cleared here.
void AppDialogView::leaveEvent(QEvent *event) {
    button_->setHovered(false);
    OverlayLayer::leaveEvent(event);
}

// Press and release must agree: both on the button to confirm, both beside the card to dismiss. A
// drag from the card to the outside, such as one leaving the button, does nothing.
void AppDialogView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || closing_)
        return;
    const CardLayout layout = layOut();
    // Read before the next line clears it.
    const bool wasPressed = button_->pressed();
    button_->setPressed(false);
    if (wasPressed && layout.button.contains(event->position()))
        pressButton();
    else if (pressStartedOnBarrier_ && !layout.card.contains(event->position()))
        dismiss();
    pressStartedOnBarrier_ = false;
}

// No closing_ test is needed here, as close ignores repeated calls. Enter and Space act as the
// button and run the callback; Escape does not.
void AppDialogView::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        dismiss();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        pressButton();
        return;
    default:
        event->accept(); // keys stop here: the views beneath are out of reach
    }
}

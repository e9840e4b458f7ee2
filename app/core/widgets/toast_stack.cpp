/*
 * Shows a toast card over a host widget, from its entrance through a countdown to its exit. The
 * constructor blurs what lies beneath, places card and shadow, then starts the entrance and the
 * countdown. Running out of time or clicking the close button leads to dismiss(), which plays the
 * entrance backwards; once that ends, the owner's callback runs. Placing, painting and hit testing
 * all take their rectangles from layOut(), and place() keeps the separate shadow widget in step
 * with the card.
 */
#include "core/widgets/toast_stack.h"

#include "core/theme/active_theme.h"
#include "core/theme/c_colors.h"
#include "core/widgets/animation_curves.h"
#include "core/widgets/image_blur.h"
#include "core/widgets/overlay_layer.h"
#include "core/widgets/overlay_theme.h"
#include "core/widgets/progress_animation.h"
#include "core/widgets/soft_shadow.h"
#include "core/widgets/text_block.h"
#include "core/widgets/toast_countdown.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

using namespace std::chrono_literals;

namespace {

constexpr qreal cornerRadius = 14;
constexpr qreal stripeWidth = 4;
constexpr qreal marginLeft = 14, marginTop = 12, marginRight = 8, marginBottom = 12;
constexpr qreal iconSize = 32;
constexpr qreal closeSize = 26;
constexpr qreal barHeight = 3;
constexpr qreal blurSigma = 18;
// Room around the card for its shadow (12 down, blur up to 30).
constexpr int shadowMargin = 44;

} // namespace

// The card's shadow, painted beside the card so clicks around the card reach what lies beneath.
class ToastShadow : public QWidget {
public:
    explicit ToastShadow(QWidget *host) : QWidget(host) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void follow(const QRect &card, qreal opacity, qreal hover, bool dark) {
        opacity_ = opacity;
        hover_ = hover;
        dark_ = dark;
        // The widget exceeds the card by shadowMargin on each side, and paintEvent insets by the
        // same amount to find the card again, so the two must change together.
        setGeometry(card.adjusted(-shadowMargin, -shadowMargin, shadowMargin, shadowMargin));
        // Opacity or hover can change while the geometry stays the same, and then setGeometry
        // alone would not repaint.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (opacity_ <= 0)
            return;
        QPainter painter(this);
        painter.setOpacity(opacity_);
        const QRectF card = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
        paintSoftShadow(painter, card, cornerRadius, CColors::withOpacity(Qt::black, dark_ ? 0.45 : 0.12),
                        QPointF(0, 12), curves::lerp(24, 30, hover_));
    }

private:
    qreal opacity_ = 0;
    qreal hover_ = 0;
    bool dark_ = false;
};

ToastStack::ToastStack(QWidget *host, const ToastEntry &entry, std::function<void()> onDismissed)
    : QWidget(host), entry_(entry), palette_(ToastPalette::of(entry.type)), onDismissed_(std::move(onDismissed)),
      shadow_(new ToastShadow(host)), entrance_(new ProgressAnimation(320ms, 220ms, this)),
      hover_(new ProgressAnimation(180ms, this)), closeHover_(new ProgressAnimation(140ms, this)),
      icon_(new ProgressAnimation(520ms, this)), countdown_(new ToastCountdown(entry.duration, this)),
      countdownFrames_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("AppToast"));
    setAccessibleName(entry.title.isEmpty() ? entry.message : entry.title + QLatin1Char('\n') + entry.message);
    // Without tracking, moves arrive only while a button is held, and the close button could not
    // react to hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);

    for (ProgressAnimation *animation : {hover_, closeHover_, icon_})
        connect(animation, &ProgressAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(entrance_, &ProgressAnimation::valueChanged, this, &ToastStack::place);
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, &ToastStack::place);
    // Hover also goes through place(), because the shadow's blur depends on it and is handed over
    // there.
    connect(hover_, &ProgressAnimation::valueChanged, this, &ToastStack::place);
    // The callback is taken out of onDismissed_ before it is called, so a repeated dismissed
    // status finds it empty and cannot run it twice.
    connect(entrance_, &ProgressAnimation::statusChanged, this, [this](ProgressAnimation::Status status) {
        if (status == ProgressAnimation::Status::dismissed && onDismissed_)
            std::exchange(onDismissed_, nullptr)();
    });
    connect(countdown_, &ToastCountdown::completed, this, &ToastStack::dismiss);
    // This animation only triggers repaints; its value is not read, as the bar takes its length
    // from countdown_.
    countdownFrames_->setStartValue(0.0);
    countdownFrames_->setEndValue(1.0);
    connect(countdownFrames_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));

    // The window under the card's place, blurred once: the card's fill lets only a little through.
    const QSize window = host->size();
    const qreal width = toast_placement::cardWidth(window.width());
    const QSizeF card(width, layOut(width).height);
    const QRect resting = QRectF(toast_placement::restingTopLeft(entry_.position, window, card), card).toAlignedRect();
    const QRect area = resting.adjusted(-shadowMargin, -shadowMargin, shadowMargin, shadowMargin);
    // Grabbed before the card and shadow are shown, so that neither becomes part of its own
    // backdrop. The sigma is scaled to device pixels: 18 becomes 36 at a pixel ratio of 2.
    backdrop_ = blurImage(grabBeneath(host, nullptr, area), blurSigma * host->devicePixelRatioF());
    // The origin is in host coordinates and clipped to the host: a card resting at x = 16 has an
    // area starting at -28, but its origin is at 0.
    backdropOrigin_ = area.intersected(host->rect()).topLeft();

    host->installEventFilter(this);
    // Gives both widgets their geometry before they are first shown.
    place();
    shadow_->show();
    show();
    // The shadow goes up first and the card second, so the card ends on top of its shadow and both
    // above their siblings.
    shadow_->raise();
    raise();

    entrance_->forward();
    countdown_->start();
    countdownFrames_->setDuration(int(entry.duration.count()));
    countdownFrames_->start();
    icon_->forward();
}

// The shadow is a child of the host, not of the card, so it would stay behind if it were not
// deleted here.
ToastStack::~ToastStack() { delete shadow_; }

bool ToastStack::isLeaving() const {
    const auto status = entrance_->status();
    return status == ProgressAnimation::Status::reverse || status == ProgressAnimation::Status::dismissed;
}

void ToastStack::dismiss() {
    // A click during the exit, or a countdown ending then, must not start the exit again.
    if (isLeaving())
        return;
    // This hold is final: setHovered() leaves the countdown alone once the card is leaving.
    countdown_->pause();
    countdownFrames_->stop();
    entrance_->reverse();
}

bool ToastStack::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void ToastStack::place() {
    QWidget *host = parentWidget();
    if (!host || !shadow_)
        return;
    const qreal width = toast_placement::cardWidth(host->width());
    // The size is in whole pixels, with the height rounded up so the bottom margin is not cut.
    const QSizeF card(std::round(width), std::ceil(layOut(width).height));
    const qreal slide = entrance_->curved(curves::easeOutCubic(), curves::easeInCubic());
    const QPointF topLeft = toast_placement::restingTopLeft(entry_.position, host->size(), card) +
                            toast_placement::slideOffset(entry_.position, card, slide);
    const QRect geometry(topLeft.toPoint(), card.toSize());
    // During hover steps the card usually stays where it is, but the shadow still needs the new
    // value, so only the move is skipped.
    if (geometry != this->geometry())
        setGeometry(geometry);
    const qreal fade = entrance_->curved(curves::easeOut(), curves::easeIn());
    shadow_->follow(geometry, fade, hover_->value(), overlay_theme::isDark(this));
    update();
}

ToastStack::CardLayout ToastStack::layOut(qreal width) const {
    const QFont base = overlay_theme::baseFont(parentWidget() ? parentWidget() : this);
    // A card 360 wide leaves 360 - 14 - 8 - 32 - 12 - 26 = 268 for text. The lower bound of 1
    // keeps the line width positive in a very narrow host.
    const qreal textWidth = std::max<qreal>(1, width - marginLeft - marginRight - iconSize - 12 - closeSize);
    qreal titleHeight = 0;
    if (!entry_.title.isEmpty())
        titleHeight = TextBlock(entry_.title, sizedFont(base, 16, 700, -0.1), 0, Qt::AlignLeading, layoutDirection())
                          .heightForWidth(textWidth) +
                      2;
    const qreal messageHeight =
        TextBlock(entry_.message, sizedFont(base, 12, 500), 1.35, Qt::AlignLeading, layoutDirection())
            .heightForWidth(textWidth);
    // The icon sets the minimum. A single message line without a title is 17 high (16.2 rounded
    // up), so the row stays at 32, the bar starts at 12 + 32 + 8 = 52 and the card is 52 + 3 + 12
    // = 67 high.
    const qreal rowHeight = std::max({iconSize, closeSize, titleHeight + messageHeight});

    // The row runs in reading order; the inner margins stay the same in both directions.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal left = marginLeft;
    const qreal right = width - marginRight;
    CardLayout layout;
    layout.icon = QRectF(rtl ? right - iconSize : left, marginTop, iconSize, iconSize);
    layout.close = QRectF(rtl ? left : right - closeSize, marginTop, closeSize, closeSize);
    // At width 360 the text spans 58 to 326 left to right, ending where the close button starts.
    // Right to left it spans 40 to 308, which leaves the 12 px gap before the icon at 320.
    const qreal textLeft = rtl ? left + closeSize : left + iconSize + 12;
    layout.title = QRectF(textLeft, marginTop, textWidth, titleHeight);
    layout.message = QRectF(textLeft, marginTop + titleHeight, textWidth, messageHeight);
    layout.progress = QRectF(left, marginTop + rowHeight + 8, right - left, barHeight);
    layout.height = layout.progress.bottom() + marginBottom;
    return layout;
}

QRectF ToastStack::closeButtonRect() const { return layOut(width()).close; }

void ToastStack::setHovered(bool hovered) {
    // Mouse moves call this repeatedly; only a real change may touch the animations and the
    // countdown.
    if (hovered == hovered_)
        return;
    hovered_ = hovered;
    hover_->animateTo(hovered);
    if (isLeaving())
        return;
    if (hovered) {
        countdown_->pause();
        // The state is checked first because Qt warns when a stopped animation is paused.
        if (countdownFrames_->state() == QAbstractAnimation::Running)
            countdownFrames_->pause();
    } else if (!countdown_->isCompleted()) {
        // Both clocks continue together, so repaints keep coming for as long as the bar shrinks.
        countdown_->resume();
        if (countdownFrames_->state() == QAbstractAnimation::Paused)
            countdownFrames_->resume();
    }
}

void ToastStack::setCloseHovered(bool hovered) {
    if (hovered == closeHovered_)
        return;
    closeHovered_ = hovered;
    closeHover_->animateTo(hovered);
    if (hovered)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void ToastStack::enterEvent(QEnterEvent *event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void ToastStack::leaveEvent(QEvent *event) {
    setHovered(false);
    setCloseHovered(false);
    QWidget::leaveEvent(event);
}

void ToastStack::mouseMoveEvent(QMouseEvent *event) {
    setHovered(true);
    setCloseHovered(closeButtonRect().contains(event->position()));
}

void ToastStack::mousePressEvent(QMouseEvent *event) {
    // Remembers where the press began, so a press elsewhere that is released over the button does
    // not dismiss. The event is not passed on to QWidget, which would ignore it and let the click
    // reach the host.
    closePressed_ = event->button() == Qt::LeftButton && closeButtonRect().contains(event->position());
}

void ToastStack::mouseReleaseEvent(QMouseEvent *event) {
    // Releasing outside the button cancels the click.
    if (closePressed_ && closeButtonRect().contains(event->position()))
        dismiss();
    closePressed_ = false;
}

void ToastStack::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // The same curves as the fade in place(), so card and shadow appear and vanish together.
    painter.setOpacity(entrance_->curved(curves::easeOut(), curves::easeIn()));
    paintCard(painter, overlay_theme::isDark(this));
}

void ToastStack::paintCard(QPainter &painter, bool dark) {
    const QRectF card(QPointF(0, 0), QSizeF(size()));
    const CardLayout layout = layOut(card.width());
    const QColor accent = palette_.accent;
    const qreal hover = hover_->value();
    QPainterPath shape;
    // The half-pixel inset puts the 1 px outline on whole pixels and inside the widget.
    shape.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);

    painter.save();
    painter.setClipPath(shape);
    // Subtracting pos() keeps the backdrop fixed to the host while the card slides: with the
    // origin at (300, 20) and the card at (344, 64) it is drawn at (-44, -44).
    if (!backdrop_.isNull())
        painter.drawImage(QPointF(backdropOrigin_ - pos()), backdrop_);
    QColor fill = dark ? QColor(0x1F, 0x22, 0x30) : QColor(Qt::white);
    painter.fillRect(card, CColors::withOpacity(fill, curves::lerp(0.92, 0.98, hover)));
    // The accent stripe runs along the leading edge.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF stripe(rtl ? card.right() - stripeWidth : 0, 0, stripeWidth, card.height());
    QLinearGradient stripeFill(stripe.topLeft(), stripe.bottomLeft());
    stripeFill.setColorAt(0, accent);
    stripeFill.setColorAt(1, CColors::withOpacity(accent, 0.6));
    // Filled while the clip is still set, so the stripe follows the card's rounded corners.
    painter.fillRect(stripe, stripeFill);
    painter.restore();

    painter.setPen(QPen(CColors::withOpacity(accent, dark ? 0.35 : 0.18), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    // Icon: a tinted disc that springs to full size once.
    const qreal iconScale = curves::lerp(0.4, 1.0, curves::elasticOut().valueForProgress(icon_->value()));
    // The origin moves to the disc's centre so that scaling grows it from there; disc and glyph
    // are both drawn around (0, 0). The elastic curve overshoots, so the scale briefly exceeds 1.
    painter.save();
    painter.translate(layout.icon.center());
    painter.scale(iconScale, iconScale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? CColors::withOpacity(accent, 0.22) : palette_.tint);
    painter.drawEllipse(QPointF(0, 0), iconSize / 2, iconSize / 2);
    paintStatusGlyph(painter, QRectF(-10, -10, 20, 20), palette_.icon, accent);
    painter.restore();

    const QColor text = overlay_theme::onSurface(this);
    const QFont base = overlay_theme::baseFont(parentWidget() ? parentWidget() : this);
    if (!entry_.title.isEmpty())
        TextBlock(entry_.title, sizedFont(base, 16, 700, -0.1), 0, Qt::AlignLeading, layoutDirection())
            .paint(painter, layout.title.topLeft(), layout.title.width(), text);
    TextBlock(entry_.message, sizedFont(base, 12, 500), 1.35, Qt::AlignLeading, layoutDirection())
        .paint(painter, layout.message.topLeft(), layout.message.width(), CColors::withOpacity(text, 0.78));

    // Close button.
    painter.setPen(Qt::NoPen);
    // The background is fully transparent until the button is hovered.
    painter.setBrush(CColors::withOpacity(text, 0.08 * closeHover_->value()));
    painter.drawRoundedRect(layout.close, 6, 6);
    paintStatusGlyph(painter, QRectF(layout.close.center() - QPointF(8, 8), QSizeF(16, 16)), StatusGlyph::close,
                     CColors::withOpacity(text, 0.55));

    // Countdown bar: the fill shrinks from both ends towards the middle.
    const QRectF track = layout.progress;
    painter.setBrush(CColors::withOpacity(accent, 0.12));
    painter.drawRoundedRect(track, barHeight / 2, barHeight / 2);
    const qreal remaining = std::clamp(1.0 - countdown_->progress(), 0.0, 1.0);
    // At a progress of 0.25 a 338 px track keeps 253.5 px, so each end has moved in by 42.25.
    const qreal fillWidth = track.width() * remaining;
    if (fillWidth > 0) {
        painter.setBrush(accent);
        painter.drawRoundedRect(QRectF(track.center().x() - fillWidth / 2, track.top(), fillWidth, barHeight),
                                barHeight / 2, barHeight / 2);
    }
}

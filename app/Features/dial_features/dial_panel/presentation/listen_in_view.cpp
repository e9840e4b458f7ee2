/*
 * Draws the listen-in screen of the dial panel with custom-painted widgets. ListenInView::render
 * takes a DialPanelState, derives the phase label, progress and countdown from it, and passes the
 * results to the radar, the equalizer and the two buttons; backdrop, chips and phase line are
 * painted by the view itself. Movement comes from endlessly repeating animations whose current
 * value the paint methods read, so state changes and animation ticks both end in update(). Child
 * geometry is computed by hand in place() on each resize.
 */
#include "Features/dial_features/dial_panel/presentation/listen_in_view.h"

#include "Features/dial_features/dial_panel/presentation/dial_panel_icons.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"
#include "core/utils/bidi_text.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QVariantAnimation>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const QColor spyCyan(0x22, 0xD3, 0xEE);
const QColor spyAmber(0xF5, 0x9E, 0x0B);
const QColor spyGreen(0x10, 0xB9, 0x81);
const QColor spyViolet(0x8B, 0x5C, 0xF6);
const QColor spyRose(0xF4, 0x3F, 0x5E);

// Runs a value between 0 and 1 without end, started at once and owned by owner. With forthAndBack
// the duration covers one direction only, so 1600 ms makes a full cycle of 3.2 s; otherwise the
// value jumps from 1 back to 0, which suits angles and phases.
QVariantAnimation *repeatingAnimation(QObject *owner, int durationMs, bool forthAndBack) {
    auto *animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    if (forthAndBack) {
        animation->setEasingCurve(QEasingCurve::InOutSine);
        // A single pass ends with finished, and the handler flips the direction and starts again.
        // A backward start begins at the end value, so the value does not jump at the turn.
        QObject::connect(animation, &QVariantAnimation::finished, owner, [animation] {
            animation->setDirection(animation->direction() == QAbstractAnimation::Forward
                                        ? QAbstractAnimation::Backward
                                        : QAbstractAnimation::Forward);
            animation->start();
        });
    } else {
        // -1 loops for ever.
        animation->setLoopCount(-1);
    }
    animation->start();
    return animation;
}

qreal animationValue(const QVariantAnimation *animation) { return animation->currentValue().toReal(); }

// A rounded chip with a dot or icon and a capital label; answers its width.
qreal paintSpyChip(QPainter &painter, QPointF at, const QString &text, const QColor &color,
                   std::optional<DialIcon> icon, bool alignRight) {
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    painter.setFont(font);
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
    // 10 px of padding on both sides, plus 14 for an icon: a 40 px text gives a chip of 60, or 74
    // with an icon.
    const qreal width = textWidth + (icon ? 34 : 20);
    // With alignRight, at.x() is the chip's right edge, so right-to-left callers can place chips
    // from the far margin inwards.
    const QRectF chip(alignRight ? at.x() - width : at.x(), at.y(), width, 22);
    QColor fill = color;
    fill.setAlphaF(0.16);
    QColor edge = color;
    edge.setAlphaF(0.55);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(chip, 11, 11);
    qreal x = chip.left() + 10;
    if (icon) {
        paintDialIcon(painter, QRectF(x - 2, chip.top() + 4, 14, 14), *icon, color);
        x += 14;
    }
    painter.setPen(color);
    painter.drawText(QRectF(x, chip.top(), textWidth + 2, chip.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    return width;
}

} // namespace

// The order of the checks is the priority: link setup hides any spy phase, and an armed or
// delivering phase hides the fact that tones were sent earlier.
SpyPhaseLabel SpyPhaseLabel::of(const DialPanelState &state) {
    if (state.isConnecting || state.isRinging)
        return {QString::fromUtf16(dial_texts::establishingLink), spyCyan};
    if (state.spyPhase == SpyPhase::armed) {
        // Below one second the label drops the number, so it does not show "0s"; a countdown of 3
        // ends in "3s".
        if (state.spyCountdown < 1)
            return {QString::fromUtf16(dial_texts::injecting), spyAmber};
        return {QString::fromUtf16(dial_texts::injectingIn) + QString::number(state.spyCountdown) + QLatin1Char('s'),
                spyAmber};
    }
    if (state.spyPhase == SpyPhase::delivering)
        return {QString::fromUtf16(dial_texts::transmittingDtmf), spyAmber};
    if (state.spyDtmfSent)
        return {QString::fromUtf16(dial_texts::live) + state.callDuration, spyGreen};
    return {QString::fromUtf16(dial_texts::spyActive), spyViolet};
}

// isInCall alone is not enough: a call that is still connecting or ringing does not count as
// connected.
bool spyCallConnected(const DialPanelState &state) { return state.isInCall && !state.isConnecting && !state.isRinging; }

qreal spyProgress(const DialPanelState &state) {
    // The countdown is measured against 8 seconds: 8 gives 0, 6 gives 0.25 and 0 gives 1. The
    // clamp keeps a longer countdown, such as 10, from going negative. In other phases the arc is
    // either full or absent.
    if (state.spyPhase == SpyPhase::armed)
        return std::clamp(1.0 - state.spyCountdown / 8.0, 0.0, 1.0);
    return state.spyDtmfSent ? 1.0 : 0.0;
}

// ---- radar -----------------------------------------------------------------------------------

SpyRadar::SpyRadar(QWidget *parent) : QWidget(parent) {
    // The sweep wraps round, one turn in 2.4 s, while the pulse eases back and forth. Both keep
    // running, and each step repaints the radar.
    sweep_ = repeatingAnimation(this, 2400, false);
    pulse_ = repeatingAnimation(this, 1600, true);
    connect(sweep_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(pulse_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void SpyRadar::setContent(const QString &number, const QString &extension, std::optional<int> countdown, qreal progress,
                          bool connected) {
    // Isolated so that digits and a leading plus keep their order within right-to-left text.
    number_ = ltrIsolated(number);
    extension_ = ltrIsolated(extension);
    // An empty countdown leaves out the T- chip; zero would still draw it, so the caller filters
    // it.
    countdown_ = countdown;
    progress_ = progress;
    connected_ = connected;
    update();
}

// Paints from back to front: grid, progress arc, pulse rings, sweep and ticks, then the face that
// covers their middle, the texts on it, and the countdown chip last. Changing the order would let
// the sweep run over the number.
void SpyRadar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = DialPanelLook::of(this).dark;
    const qreal side = std::min(width(), height());
    const QPointF centre = QRectF(rect()).center();
    // The 6 px margin leaves room for the 4 px arc pen and for the ticks, which reach 2 px past
    // the circle. A side of 200 gives a radius of 94.
    const qreal radius = side / 2 - 6;
    const QColor line = dark ? QColor(0xA7, 0x8B, 0xFA) : QColor(0x6D, 0x28, 0xD9);

    // Faint rings and the cross.
    QColor faint = line;
    faint.setAlphaF(dark ? 0.14 : 0.10);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(faint, 1));
    // Dividing by 4.5 rather than 4 keeps the fourth ring inside the outer one, at about 0.89 of
    // the radius.
    for (int ring = 1; ring <= 4; ++ring)
        painter.drawEllipse(centre, radius * ring / 4.5, radius * ring / 4.5);
    painter.drawLine(QPointF(centre.x() - radius, centre.y()), QPointF(centre.x() + radius, centre.y()));
    painter.drawLine(QPointF(centre.x(), centre.y() - radius), QPointF(centre.x(), centre.y() + radius));

    // Outer ring and the progress arc from the top, clockwise.
    QColor outer = line;
    outer.setAlphaF(0.35);
    painter.setPen(QPen(outer, 2));
    painter.drawEllipse(centre, radius, radius);
    if (progress_ > 0) {
        // The gradient starts at 90 degrees, the top, where the arc starts too. Violet at both
        // ends avoids a seam when the circle closes.
        QConicalGradient arcGradient(centre, 90);
        arcGradient.setColorAt(0, spyViolet);
        arcGradient.setColorAt(0.5, spyCyan);
        arcGradient.setColorAt(1, spyViolet);
        painter.setPen(QPen(QBrush(arcGradient), 4, Qt::SolidLine, Qt::RoundCap));
        const QRectF arcRect(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
        // drawArc counts in sixteenths of a degree and counter-clockwise, hence the negative span:
        // progress 0.25 gives -1440, a quarter turn from the top to three o'clock.
        painter.drawArc(arcRect, 90 * 16, -int(360 * 16 * progress_));
    }

    // Rings expanding from the centre while connected.
    if (connected_) {
        const qreal pulse = animationValue(pulse_);
        for (int i = 0; i < 3; ++i) {
            // Spaces the three rings a third apart: a pulse of 0.5 gives 0.5, 0.83 and 0.17. The
            // modulo wraps a ring from the rim to the centre, and its alpha falls to 0 towards the
            // rim, which hides the jump. On the pulse's backward pass the rings shrink.
            const qreal t = std::fmod(pulse + i / 3.0, 1.0);
            QColor ring = spyCyan;
            ring.setAlphaF(0.35 * (1 - t));
            painter.setPen(QPen(ring, 1.5));
            painter.drawEllipse(centre, radius * t, radius * t);
        }
    }

    // The sweep: a 60-degree fan fading behind its leading line.
    const qreal angle = animationValue(sweep_) * 360.0;
    // Qt counts gradient and arc angles counter-clockwise, so the negated angle turns the sweep
    // clockwise. The fan covers the 60 degrees counter-clockwise of the lead, which is the part
    // just swept.
    QConicalGradient fan(centre, -angle);
    QColor lead = spyCyan;
    lead.setAlphaF(dark ? 0.35 : 0.25);
    QColor clear = spyCyan;
    clear.setAlphaF(0);
    fan.setColorAt(0, lead);
    // Clear is reached at one sixth of the circle, where the wedge ends. It is the same cyan with
    // zero alpha, so the fade keeps its hue.
    fan.setColorAt(60.0 / 360.0, clear);
    fan.setColorAt(1, clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fan);
    QPainterPath wedge;
    wedge.moveTo(centre);
    wedge.arcTo(QRectF(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2), -angle, 60);
    wedge.closeSubpath();
    painter.drawPath(wedge);
    const qreal radians = qDegreesToRadians(-angle);
    painter.setPen(QPen(spyCyan, 1.5));
    // Screen y grows downwards, so the sine is negated to match the wedge: at angle 90 both point
    // straight down.
    painter.drawLine(centre, centre + QPointF(std::cos(radians) * radius, -std::sin(radians) * radius));

    // Ticks at the quarter points.
    painter.setPen(QPen(line, 2, Qt::SolidLine, Qt::RoundCap));
    for (int quarter = 0; quarter < 4; ++quarter) {
        const qreal a = quarter * std::numbers::pi / 2;
        const QPointF direction(std::cos(a), std::sin(a));
        // Each tick crosses the outer ring, from 8 px inside to 2 px outside.
        painter.drawLine(centre + direction * (radius - 8), centre + direction * (radius + 2));
    }

    // The face.
    const qreal faceRadius = radius * 0.62;
    painter.setPen(QPen(outer, 1));
    // Nearly opaque, so the cross and the sweep barely show behind the texts.
    painter.setBrush(dark ? QColor(0x12, 0x10, 0x1C, 0xE6) : QColor(0xFF, 0xFF, 0xFF, 0xEE));
    painter.drawEllipse(centre, faceRadius, faceRadius);
    const QColor muted = DialPanelLook::of(this).mutedText;
    QFont small = font();
    small.setPixelSize(10);
    small.setBold(true);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    painter.setFont(small);
    painter.setPen(muted);
    painter.drawText(QRectF(centre.x() - faceRadius, centre.y() - faceRadius * 0.62, faceRadius * 2, 14),
                     Qt::AlignCenter, QString::fromUtf16(dial_texts::targetLabel));
    QFont big(QStringLiteral("monospace"));
    big.setStyleHint(QFont::Monospace);
    big.setBold(true);
    // Starts at about a third of the face radius: a radius of 94 gives a face of 58.28 and a font
    // of 18 px.
    big.setPixelSize(int(std::max(12.0, faceRadius * 0.32)));
    // Scaled down to fit the face.
    const qreal available = faceRadius * 1.6;
    // Shrinks one pixel at a time until the number fits 1.6 face radii, about 93 px in that
    // example. It stops at 10 px even if the number is still wider, so the loop ends for any
    // length.
    while (big.pixelSize() > 10 && QFontMetricsF(big).horizontalAdvance(number_) > available)
        big.setPixelSize(big.pixelSize() - 1);
    const QRectF numberRect(centre.x() - faceRadius, centre.y() - faceRadius * 0.42, faceRadius * 2,
                            QFontMetricsF(big).height());
    // The gradient spans the full face width, not the text, so a short number shows only the
    // middle shades.
    QLinearGradient numberGradient(numberRect.topLeft(), numberRect.topRight());
    numberGradient.setColorAt(0, spyViolet);
    numberGradient.setColorAt(1, spyCyan);
    painter.setFont(big);
    painter.setPen(QPen(QBrush(numberGradient), 1));
    painter.drawText(numberRect, Qt::AlignCenter, number_);
    painter.setPen(QPen(outer, 1));
    painter.drawLine(QPointF(centre.x() - 18, centre.y() + faceRadius * 0.12),
                     QPointF(centre.x() + 18, centre.y() + faceRadius * 0.12));
    painter.setFont(small);
    painter.setPen(muted);
    painter.drawText(QRectF(centre.x() - faceRadius, centre.y() + faceRadius * 0.2, faceRadius * 2, 14),
                     Qt::AlignCenter, QString::fromUtf16(dial_texts::extLabel));
    QFont ext = big;
    // Two thirds of the number's final size, but at least 11 px: 18 gives 12, while 15 would give
    // 10 and is raised to 11.
    ext.setPixelSize(std::max(11, big.pixelSize() * 2 / 3));
    painter.setFont(ext);
    painter.setPen(DialPanelLook::of(this).text);
    painter.drawText(
        QRectF(centre.x() - faceRadius, centre.y() + faceRadius * 0.36, faceRadius * 2, QFontMetricsF(ext).height()),
        Qt::AlignCenter, extension_);

    if (countdown_) {
        const QString chip = QStringLiteral("T-%1s").arg(*countdown_);
        QFont chipFont = small;
        painter.setFont(chipFont);
        const qreal chipWidth = QFontMetricsF(chipFont).horizontalAdvance(chip) + 20;
        // With a radius of 94 the chip spans 60 to 80 px below the centre, just under the face,
        // whose edge is at about 58.
        const QRectF chipRect(centre.x() - chipWidth / 2, centre.y() + radius - 34, chipWidth, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(spyAmber);
        painter.drawRoundedRect(chipRect, 10, 10);
        painter.setPen(Qt::white);
        painter.drawText(chipRect, Qt::AlignCenter, chip);
    }
}

// ---- equalizer -------------------------------------------------------------------------------

SpyEqualizer::SpyEqualizer(QWidget *parent) : QWidget(parent) {
    // Each bar gets a random offset on the sine wave once, so the bars move out of step but keep
    // their pattern for the widget's lifetime.
    for (int bar = 0; bar < 14; ++bar)
        phases_ << QRandomGenerator::global()->generateDouble() * 2 * std::numbers::pi;
    clock_ = repeatingAnimation(this, 800, false);
    connect(clock_, &QVariantAnimation::valueChanged, this, [this] {
        // The clock also runs while not live, but flat bars need no repaint per step; setLive
        // repaints once on a change.
        if (live_)
            update();
    });
    setFixedHeight(32);
}

void SpyEqualizer::setLive(bool live) {
    if (live_ == live)
        return;
    live_ = live;
    update();
}

void SpyEqualizer::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal barWidth = 4;
    const qreal gap = 5;
    // Fourteen 4 px bars with thirteen 5 px gaps make 121 px, which is centred in the width.
    const qreal total = phases_.size() * barWidth + (phases_.size() - 1) * gap;
    qreal x = (width() - total) / 2;
    // One clock run is one full sine turn, so the wrap from 1 to 0 does not show.
    const qreal t = animationValue(clock_) * 2 * std::numbers::pi;
    for (const qreal phase : phases_) {
        // Live bars swing between 4 and 28 px, which fits the fixed height of 32; at a sine of 0 a
        // bar is 16 px high.
        const qreal barHeight = live_ ? 4 + 24 * (0.5 + 0.5 * std::sin(t + phase)) : 4;
        QLinearGradient gradient(0, height(), 0, height() - barHeight);
        QColor low = live_ ? spyViolet : DialPanelLook::of(this).mutedText;
        QColor high = live_ ? spyCyan : low;
        if (!live_) {
            low.setAlphaF(0.35);
            high.setAlphaF(0.35);
        }
        gradient.setColorAt(0, low);
        gradient.setColorAt(1, high);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(QRectF(x, (height() - barHeight) / 2, barWidth, barHeight), 2, 2);
        x += barWidth + gap;
    }
}

// ---- action buttons --------------------------------------------------------------------------

SpyActionButton::SpyActionButton(Tone tone, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), tone_(tone), onTap_(std::move(onTap)) {
    setFixedHeight(50);
    setCursor(Qt::PointingHandCursor);
}

void SpyActionButton::setLabel(const QString &label) {
    label_ = label;
    // The label is only painted, so assistive tools need it as the accessible name.
    setAccessibleName(label);
    update();
}

// Inactive is a state of its own rather than Qt's disabled state: the widget still receives mouse
// events and shows the forbidden cursor, and the handlers check active_ themselves.
void SpyActionButton::setActive(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    setCursor(active ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    update();
}

void SpyActionButton::press() {
    // Checked again here because the button may have been made inactive between press and release.
    if (active_ && onTap_)
        onTap_();
}

void SpyActionButton::enterEvent(QEnterEvent *) {
    hovered_ = true;
    update();
}

void SpyActionButton::leaveEvent(QEvent *) {
    hovered_ = false;
    // Dropping the press here means that a release after leaving does not count as a tap.
    pressed_ = false;
    update();
}

void SpyActionButton::mousePressEvent(QMouseEvent *) {
    pressed_ = active_;
    update();
}

void SpyActionButton::mouseReleaseEvent(QMouseEvent *event) {
    // Remembered before clearing, so the button is already back in its unpressed state when the
    // callback runs. A release outside the button cancels the tap.
    const bool wasPressed = pressed_;
    pressed_ = false;
    update();
    if (wasPressed && rect().contains(event->position().toPoint()))
        press();
}

void SpyActionButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(active_ ? 1.0 : 0.4);
    const qreal scale = pressed_ ? 0.97 : 1.0;
    // The 3 px inset is the room for the hover glow, which grows the card by the same 3 px back to
    // the widget's edge.
    QRectF card = QRectF(rect()).adjusted(3, 3, -3, -3);
    // Scales about the centre, so a pressed card 100 px wide becomes 97 and gives up 1.5 px on
    // each side.
    card = QRectF(card.center().x() - card.width() * scale / 2, card.center().y() - card.height() * scale / 2,
                  card.width() * scale, card.height() * scale);
    const QColor from = tone_ == Tone::accent ? spyViolet : spyRose;
    const QColor to = tone_ == Tone::accent ? spyCyan : QColor(0xDC, 0x26, 0x26);
    if (hovered_ && active_) {
        QColor glow = from;
        glow.setAlphaF(0.35);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawRoundedRect(card.adjusted(-3, -3, 3, 3), 16, 16);
    }
    QLinearGradient gradient(card.topLeft(), card.bottomRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(card, 14, 14);
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    painter.setFont(font);
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(label_);
    // 18 px of icon and a 6 px gap stand before the text: a 60 px label makes 84 px of content,
    // centred as one block.
    const qreal contentWidth = textWidth + 24;
    const qreal left = card.center().x() - contentWidth / 2;
    paintDialIcon(painter, QRectF(left, card.center().y() - 9, 18, 18),
                  tone_ == Tone::accent ? DialIcon::dialpad : DialIcon::callEnd, Qt::white);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(left + 24, card.top(), textWidth + 2, card.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     label_);
}

// ---- the view --------------------------------------------------------------------------------

ListenInView::ListenInView(std::function<void()> onSend, std::function<void()> onEnd, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ListenInView"));
    radar_ = new SpyRadar(this);
    equalizer_ = new SpyEqualizer(this);
    send_ = new SpyActionButton(SpyActionButton::Tone::accent, std::move(onSend), this);
    end_ = new SpyActionButton(SpyActionButton::Tone::danger, std::move(onEnd), this);
    end_->setLabel(QString::fromUtf16(dial_texts::terminate));
    // These two drive what the view paints itself: wave_ moves the backdrop blobs, dot_ pulses the
    // phase dot. Each step repaints the view.
    wave_ = repeatingAnimation(this, 2000, true);
    dot_ = repeatingAnimation(this, 1100, true);
    connect(wave_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(dot_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

// The single entry for new data; it can be called for each state, as it sets every child afresh.
// It does not move anything, since geometry depends on the size alone.
void ListenInView::render(const DialPanelState &state) {
    state_ = state;
    phase_ = SpyPhaseLabel::of(state);
    // Without a target the number, extension and direction come from a default SpyTarget.
    const SpyTarget target = state.spyTarget.value_or(SpyTarget{});
    direction_ = target.direction.toUpper();
    const bool connected = spyCallConnected(state);
    // The chip shows only while armed with time left; at 0 it disappears as the phase label
    // changes to its text without a number.
    const std::optional<int> countdown = state.spyPhase == SpyPhase::armed && state.spyCountdown > 0
                                             ? std::optional<int>(state.spyCountdown)
                                             : std::nullopt;
    radar_->setContent(target.callerNumber, target.extension, countdown, spyProgress(state), connected);
    // Tones sent on a call that is no longer connected do not keep the bars moving.
    equalizer_->setLive(state.spyDtmfSent && connected);
    send_->setLabel(QString::fromUtf16(state.spyDtmfSent ? dial_texts::resend : dial_texts::injectNow));
    send_->setActive(connected);
    // Ending stays possible while the link is still being set up, whereas sending waits for the
    // connection.
    end_->setActive(true);
    update();
}

void ListenInView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

// Works upwards from the bottom edge and gives the radar what remains. At 320 x 520 the buttons
// start at 452 and the equalizer at 406; the radar gets the smaller of 284 and 308, so 284. The
// top 86 px stay free for the chips and the phase line.
void ListenInView::place() {
    const int margin = 18;
    const int top = 86;
    const int buttonsHeight = 50;
    const int bottom = height() - margin - buttonsHeight;
    const int equalizerTop = bottom - 14 - equalizer_->height();
    // The radar keeps at least 80 px, even when the height leaves less.
    const int radarSide = std::max(80, std::min(width() - 2 * margin, equalizerTop - 12 - top));
    radar_->setGeometry((width() - radarSide) / 2, top, radarSide, radarSide);
    equalizer_->setGeometry(margin, equalizerTop, width() - 2 * margin, equalizer_->height());
    // With width 320 each button is 136 px wide, at 18 and 166, with a 12 px gap between them.
    const int buttonWidth = (width() - 2 * margin - 12) / 2;
    // Send first in reading order.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    send_->setGeometry(rtl ? width() - margin - buttonWidth : margin, bottom, buttonWidth, buttonsHeight);
    end_->setGeometry(rtl ? margin : width() - margin - buttonWidth, bottom, buttonWidth, buttonsHeight);
}

void ListenInView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const DialPanelLook look = DialPanelLook::of(this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;

    // Backdrop: a diagonal gradient with two soft blobs drifting along it.
    QLinearGradient base(0, 0, width(), height());
    base.setColorAt(0, look.dark ? QColor(0x14, 0x10, 0x24) : QColor(0xF5, 0xF3, 0xFF));
    base.setColorAt(1, look.dark ? QColor(0x06, 0x17, 0x1F) : QColor(0xEC, 0xFE, 0xFF));
    painter.fillRect(rect(), base);
    const qreal wave = animationValue(wave_);
    // Takes the colour by value because it changes the alpha twice: once for the centre and once,
    // at zero, for the rim, so the blob fades out without an edge.
    const auto blob = [&](QPointF centre, qreal radius, QColor color) {
        QRadialGradient gradient(centre, radius);
        color.setAlphaF(look.dark ? 0.30 : 0.20);
        gradient.setColorAt(0, color);
        color.setAlphaF(0);
        gradient.setColorAt(1, color);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(centre, radius, radius);
    };
    // As wave goes from 0 to 1, the violet blob moves from 15 % across and 20 % down to 35 % on
    // both axes, while the cyan one comes to meet it from 85 % and 80 % to 65 %.
    blob(QPointF(width() * (0.15 + 0.2 * wave), height() * (0.2 + 0.15 * wave)), width() * 0.6, spyViolet);
    blob(QPointF(width() * (0.85 - 0.2 * wave), height() * (0.8 - 0.15 * wave)), width() * 0.6, spyCyan);
    if (look.dark) {
        painter.setPen(QPen(QColor(255, 255, 255, 8), 1));
        // Faint lines on every third pixel row, drawn in the dark look only.
        for (int y = 0; y < height(); y += 3)
            painter.drawLine(0, y, width(), y);
    }

    // Chips: SPY, the direction, and the phase on the far side.
    const qreal margin = 18;
    // Any other non-empty direction gets the cyan chip with the plain call icon; an empty one gets
    // no chip.
    const bool inbound = direction_.compare(QStringLiteral("INBOUND"), Qt::CaseInsensitive) == 0;
    const QColor directionColor = inbound ? spyGreen : spyCyan;
    const qreal spyWidth = paintSpyChip(painter, QPointF(rtl ? width() - margin : margin, 16),
                                        QString::fromUtf16(dial_texts::spyChip), spyViolet, DialIcon::person, rtl);
    if (!direction_.isEmpty()) {
        // Uses the first chip's returned width plus an 8 px gap. With a 70 px chip the second
        // starts at 96; right to left in a 320 px view, its right edge is at 224.
        const qreal x = rtl ? width() - margin - spyWidth - 8 : margin + spyWidth + 8;
        paintSpyChip(painter, QPointF(x, 16), direction_, directionColor,
                     inbound ? DialIcon::callReceived : DialIcon::call, rtl);
    }

    // Phase line: a pulsing dot and the phase's words in its colour.
    const qreal dot = animationValue(dot_);
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    painter.setFont(font);
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(phase_.text);
    const qreal lineWidth = textWidth + 18;
    // Placed opposite the first chip: on the right when reading left to right, on the left
    // otherwise. The line's 18 extra pixels are 16 for the dot and 2 of slack for the text.
    const qreal left = rtl ? margin : width() - margin - lineWidth;
    const QPointF dotCentre(left + 5, 60);
    QColor glow = phase_.color;
    // The glow grows from 5 to 8 px and from 25 % to 60 % opacity with the pulse, while the 4 px
    // core keeps its size and only brightens.
    glow.setAlphaF(0.25 + 0.35 * dot);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(dotCentre, 5 + 3 * dot, 5 + 3 * dot);
    QColor core = phase_.color;
    core.setAlphaF(0.6 + 0.4 * dot);
    painter.setBrush(core);
    painter.drawEllipse(dotCentre, 4, 4);
    painter.setPen(phase_.color);
    painter.drawText(QRectF(left + 16, 50, textWidth + 2, 20), Qt::AlignVCenter | Qt::AlignLeft, phase_.text);
}

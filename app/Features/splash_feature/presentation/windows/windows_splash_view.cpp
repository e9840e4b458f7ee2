/*
 * Paints the animated desktop splash from the values of five animations that the view owns. The
 * logo entry and the loading bar start in the constructor; when the logo entry finishes,
 * startLoops starts the text fade and the two endless cycles. Each change of a value or of the
 * theme asks for a repaint, and paintEvent computes the whole picture anew from the current values
 * and the window size. It draws from back to front: background, logo, title block, then loading
 * bar and footer.
 */
#include "Features/splash_feature/presentation/windows/windows_splash_view.h"

#include "core/app/app_environment.h"
#include "core/theme/active_theme.h"
#include "core/theme/c_colors.h"
#include "core/theme/t_helper_functions.h"
#include "core/widgets/animation_curves.h"
#include "core/widgets/overlay_theme.h"
#include "core/widgets/soft_shadow.h"
#include "core/widgets/text_block.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QtMath>

#include <cmath>

namespace {

const QColor brandGreen = CColors::primary;
const QColor lightGreen(0x9B, 0xDB, 0x7E);

QColor green(qreal opacity) { return CColors::withOpacity(brandGreen, opacity); }

// Runs evenly from 0 to 1; the easing is applied while painting, so one animation can feed several
// curves. A loop count of -1 repeats without end. The owner is the parent and deletes the
// animation.
QVariantAnimation *makeAnimation(QObject *owner, int durationMs, int loops) {
    auto *animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    animation->setLoopCount(loops);
    return animation;
}

// An animation that was never started counts as 0, which keeps the text invisible until
// startLoops. A finished one is stopped too, but its current time is at the end, so it keeps its
// last value of 1.
qreal valueOf(const QVariantAnimation *animation) {
    return animation->state() == QAbstractAnimation::Stopped && animation->currentTime() == 0
               ? 0.0
               : animation->currentValue().toReal();
}

QFont splashFont(const QWidget *view, qreal pixelSize, int weight, qreal letterSpacing) {
    return sizedFont(overlay_theme::baseFont(view), pixelSize, weight, letterSpacing);
}

// Text with letter spacing carries the spacing after its last letter too; centre the letters.
void drawCentred(QPainter &painter, qreal centreX, qreal top, const QString &text, const QFont &font) {
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(text) - font.letterSpacing();
    painter.setFont(font);
    // The splash speaks English in every language: its lines read left to right ("..." stays last).
    painter.setLayoutDirection(Qt::LeftToRight);
    // drawText takes the baseline, not the top, hence the ascent. With an advance of 210 and a
    // spacing of 10 the letters are 200 wide and start 100 left of the centre.
    painter.drawText(QPointF(centreX - width / 2, top + metrics.ascent()), text);
}

} // namespace

// The widest limit is tested first and each limit belongs to the larger size: 1500 gives {140, 46,
// 15}, and exactly 900 gives {100, 34, 13}.
SplashSizes SplashSizes::forWidth(qreal windowWidth) {
    if (windowWidth >= 1920)
        return {160, 52, 16};
    if (windowWidth >= 1440)
        return {140, 46, 15};
    if (windowWidth >= 1200)
        return {120, 40, 14};
    if (windowWidth >= 900)
        return {100, 34, 13};
    return {80, 28, 12};
}

WindowsSplashView::WindowsSplashView(QWidget *parent)
    : QWidget(parent), logo_(AppEnvironment::assetPath(QStringLiteral("assets/logos/logo.png"))),
      version_(QCoreApplication::applicationVersion()), logoAnimation_(makeAnimation(this, 1000, 1)),
      fadeAnimation_(makeAnimation(this, 600, 1)), pulseAnimation_(makeAnimation(this, 5000, -1)),
      waveAnimation_(makeAnimation(this, 8000, -1)), loadingAnimation_(makeAnimation(this, 2800, 1)) {
    setObjectName(QStringLiteral("WindowsSplashView"));
    // Several animations may tick in the same moment; update only schedules a paint, so Qt merges
    // the requests into one.
    for (QVariantAnimation *animation : animations())
        connect(animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, qOverload<>(&QWidget::update));
    connect(logoAnimation_, &QAbstractAnimation::finished, this, &WindowsSplashView::startLoops);
    logoAnimation_->start();
    // The bar needs 2800 ms and the splash lasts 3000 ms in SplashCubit, so the bar is full
    // shortly before the page changes. Change the two times together.
    loadingAnimation_->start();
}

// The constructor connects this list to the repaint, so an animation missing here would not cause
// repaints of its own.
QList<QVariantAnimation *> WindowsSplashView::animations() const {
    return {logoAnimation_, fadeAnimation_, pulseAnimation_, waveAnimation_, loadingAnimation_};
}

// Until now these three read as 0, the same value they start from, so nothing jumps. The text has
// faded in 600 ms later, about 1.6 seconds after the view was made.
void WindowsSplashView::startLoops() {
    fadeAnimation_->start();
    pulseAnimation_->start();
    waveAnimation_->start();
}

void WindowsSplashView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const bool dark = THelperFunctions::isDarkMode(this);
    const qreal w = width();
    const qreal h = height();

    const qreal logoT = valueOf(logoAnimation_);
    // Grows from 0.6 of the size at the start to the full size at the end of the entry.
    const qreal logoScale = 0.6 + 0.4 * curves::easeOutBack().valueForProgress(logoT);
    const qreal logoOpacity = curves::interval(curves::easeOut(), 0, 0.6, logoT);
    const qreal fade = curves::easeOut().valueForProgress(valueOf(fadeAnimation_));
    // The pulse runs forwards and backwards: one 5-second loop is both halves.
    const qreal p = valueOf(pulseAnimation_);
    // p is folded into a rise and a fall: 0.25 and 0.75 both give 0.5 before easing, and 0.5 gives
    // 1. Both ends of the loop are 0, so its restart is not visible. pulse then moves between 1.0
    // and 1.05, and glow between 0.4 and 0.8.
    const qreal breathe = curves::easeInOut().valueForProgress(p < 0.5 ? 2 * p : 2 * (1 - p));
    const qreal pulse = 1.0 + 0.05 * breathe;
    const qreal glow = 0.4 + 0.4 * breathe;

    painter.fillRect(rect(), dark ? QColor(0x0C, 0x0D, 0x0C) : QColor(Qt::white));
    paintBackground(painter, dark, valueOf(waveAnimation_), breathe);

    const SplashSizes sizes = SplashSizes::forWidth(w);
    const QFont titleFont = splashFont(this, sizes.title, 800, 10);
    const QFont subtitleFont = splashFont(this, sizes.subtitle, 400, 1.5);
    const QFont loadingFont = splashFont(this, 12, 400, 0.2);
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    const qreal subtitleHeight = QFontMetricsF(subtitleFont).height();
    const qreal blockHeight = titleHeight + 0.012 * h + subtitleHeight;
    // 5 is the height of the track and 14 the gap below it. Both, and the loading font, must match
    // paintLoading, or the column is no longer centred.
    const qreal loadingHeight = 5 + 14 + QFontMetricsF(loadingFont).height();
    const qreal columnHeight = sizes.logo + 0.05 * h + blockHeight + 0.06 * h + loadingHeight;
    // Centres the logo, the title block and the loading part as one column. The footer is not
    // counted, as it is placed from the bottom edge.
    qreal y = (h - columnHeight) / 2;
    const qreal cx = w / 2;

    // Logo.
    const QRectF logoBox(cx - sizes.logo / 2.0, y, sizes.logo, sizes.logo);
    painter.save();
    painter.setOpacity(logoOpacity);
    // Moving the centre to the origin and back makes the logo grow around its own middle; scaling
    // alone would also shift it away from the top left corner.
    painter.translate(logoBox.center());
    painter.scale(logoScale * pulse, logoScale * pulse);
    painter.translate(-logoBox.center());
    paintLogo(painter, logoBox, dark, glow);
    painter.restore();
    y += sizes.logo + 0.05 * h;

    // Title block: fades in and slides up from a fifth of its height below its place.
    painter.save();
    painter.setOpacity(fade);
    painter.translate(0, 0.2 * blockHeight * (1 - fade));
    // The gradient spans three title sizes to each side of the centre: a size of 40 gives 240
    // pixels. It is set through the pen, because text is drawn with the pen and not with the
    // brush.
    QLinearGradient titleFill(QPointF(cx - 3 * sizes.title, y), QPointF(cx + 3 * sizes.title, y + titleHeight));
    titleFill.setColorAt(0, brandGreen);
    titleFill.setColorAt(1, lightGreen);
    painter.setPen(QPen(QBrush(titleFill), 1));
    drawCentred(painter, cx, y, QStringLiteral("KIVORA"), titleFont);
    painter.setPen(dark ? CColors::withOpacity(Qt::white, 0.62) : QColor(0x5B, 0x63, 0x6E));
    drawCentred(painter, cx, y + titleHeight + 0.012 * h, QStringLiteral("Unified Communications Platform"),
                subtitleFont);
    painter.restore();
    y += blockHeight + 0.06 * h;

    painter.save();
    painter.setOpacity(fade);
    paintLoading(painter, QPointF(cx, y), dark);
    paintFooter(painter, dark);
    painter.restore();
}

// wave and breathe run from 0 to 1. Pen and brush are left changed at the end, so what is painted
// afterwards sets its own.
void WindowsSplashView::paintBackground(QPainter &painter, bool dark, qreal wave, qreal breathe) const {
    const qreal w = width();
    const qreal h = height();
    painter.setPen(Qt::NoPen);
    // Each band is taller than the one before: their tops swing around 0.85, 0.70 and 0.55 of the
    // height. They overlap towards the bottom, where the tints add up.
    for (int i = 0; i < 3; ++i) {
        QPainterPath band(QPointF(0, h));
        for (qreal x = 0;; x += 10) {
            // The last point is clamped to the right edge: a width of 1005 gives points at 0, 10
            // and so on to 1000, then 1005. The exit comes after the point is added, so the edge
            // is always reached.
            const qreal px = std::min(x, w);
            const qreal top = h - 0.15 * h * (i + 1) +
                              20 * std::sin(i * M_PI / 3 + wave * 2 * M_PI + (px / std::max<qreal>(w, 1)) * 2 * M_PI);
            band.lineTo(px, top);
            if (px >= w)
                break;
        }
        band.lineTo(w, h);
        band.closeSubpath();
        // Very faint on purpose of the numbers: in the dark theme the three alphas are 5, 4 and 3
        // of 255, in the light one 4, 3 and 2.
        const int alpha = int(std::lround((dark ? 0.02 - 0.005 * i : 0.015 - 0.004 * i) * 255));
        QColor fill = brandGreen;
        fill.setAlpha(alpha);
        painter.fillPath(band, fill);
    }

    // Two slow discs turning with the wave cycle.
    const struct {
        QPointF centre;
        qreal diameter;
        qreal turn;
    } discs[] = {{QPointF(0.12 * w, 0.18 * h), 0.4 * w, 1.0}, {QPointF(0.9 * w, 0.82 * h), 0.5 * w, -1.0}};
    for (const auto &disc : discs) {
        painter.save();
        painter.translate(disc.centre);
        // Only the gradient makes the turning visible, as a turned circle looks the same. One
        // cycle is a full turn, so its restart is seamless.
        painter.rotate(disc.turn * wave * 360);
        const qreal r = disc.diameter / 2;
        QLinearGradient sweep(QPointF(-r, -r), QPointF(r, r));
        sweep.setColorAt(0, green(dark ? 0.07 : 0.05));
        sweep.setColorAt(1, green(0.0));
        painter.setBrush(sweep);
        painter.drawEllipse(QPointF(0, 0), r, r);
        painter.restore();
    }

    // Edge bars that breathe with the logo.
    const qreal barHeight = 0.22 * h;
    // Moves between 0.18 and 0.5 with the breathing of the logo.
    const qreal barOpacity = 0.18 + 0.32 * breathe;
    QLinearGradient barFill(QPointF(0, (h - barHeight) / 2), QPointF(0, (h + barHeight) / 2));
    barFill.setColorAt(0, green(0));
    barFill.setColorAt(0.5, green(barOpacity));
    barFill.setColorAt(1, green(0));
    painter.setBrush(barFill);
    painter.drawRoundedRect(QRectF(20, (h - barHeight) / 2, 3, barHeight), 1.5, 1.5);
    // The offset of 23 is the margin of 20 plus the bar's own width of 3, which mirrors the left
    // bar.
    painter.drawRoundedRect(QRectF(w - 23, (h - barHeight) / 2, 3, barHeight), 1.5, 1.5);

    // A faint green glow over the whole view.
    QRadialGradient glow(QPointF(w / 2, h / 2), 0.6 * std::max(w, h));
    glow.setColorAt(0, green(dark ? 0.07 : 0.05));
    glow.setColorAt(1, green(0));
    painter.fillRect(rect(), glow);
}

void WindowsSplashView::paintLogo(QPainter &painter, const QRectF &box, bool dark, qreal glow) const {
    const qreal size = box.width();
    const qreal radius = size / 2;
    QRadialGradient halo(box.center(), radius * 1.6);
    // The colour holds up to this stop, at 0.55 * 1.6 = 0.88 of the disc's radius, so the fading
    // starts just inside the disc's edge. With glow between 0.4 and 0.8 the opacity is 0.14 to
    // 0.28.
    halo.setColorAt(0.55, green(0.35 * glow));
    halo.setColorAt(1, green(0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(box.center(), radius * 1.6, radius * 1.6);
    paintSoftShadow(painter, box, radius, CColors::withOpacity(Qt::black, dark ? 0.45 : 0.12), QPointF(0, 10), 30);

    painter.setBrush(dark ? QColor(0x2A, 0x2C, 0x2B) : QColor(Qt::white));
    painter.setPen(QPen(green(0.45), 2));
    // Inset by half of the 2 pixel pen, so that the outline stays inside the box.
    painter.drawEllipse(box.adjusted(1, 1, -1, -1));

    // The middle 60 percent of the box: a size of 120 leaves 24 on each side and 72 for the logo.
    const QRectF inner = box.adjusted(0.2 * size, 0.2 * size, -0.2 * size, -0.2 * size);
    if (!logo_.isNull()) {
        // Fits the logo without distortion: an image of 200 by 100 in a square of 72 becomes 72 by
        // 36, centred.
        const QSizeF fitted = QSizeF(logo_.size()).scaled(inner.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), logo_);
        return;
    }
    // Without the logo file: the product's initial in the brand green.
    QFont mark = splashFont(this, inner.height() * 0.95, 800, 0);
    QLinearGradient fill(inner.topLeft(), inner.bottomRight());
    fill.setColorAt(0, brandGreen);
    fill.setColorAt(1, brandGreen.darker(125));
    QPainterPath letter;
    letter.addText(QPointF(0, 0), mark, QStringLiteral("K"));
    // Centred by the outline of the letter itself, since font metrics include space around it that
    // would push it off the middle.
    const QRectF bounds = letter.boundingRect();
    letter.translate(inner.center() - bounds.center());
    painter.setPen(Qt::NoPen);
    painter.fillPath(letter, fill);
}

// topCentre is the middle of the track's upper edge; the text hangs below the track.
void WindowsSplashView::paintLoading(QPainter &painter, QPointF topCentre, bool dark) const {
    const QRectF track(topCentre.x() - 110, topCentre.y(), 220, 5);
    const qreal fill = valueOf(loadingAnimation_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? CColors::withOpacity(Qt::white, 0.10) : green(0.14));
    painter.drawRoundedRect(track, 2.5, 2.5);
    if (fill > 0) {
        const QRectF done(track.left(), track.top(), track.width() * fill, track.height());
        // The gradient spans the filled part only, so the light end stays at the front as the bar
        // grows.
        QLinearGradient bar(done.topLeft(), done.topRight());
        bar.setColorAt(0, brandGreen);
        bar.setColorAt(1, lightGreen);
        painter.setBrush(bar);
        painter.drawRoundedRect(done, 2.5, 2.5);
        if (fill < 1) {
            // A light sheen runs at the front of the fill.
            const QRectF sheen(std::max(track.left(), done.right() - 30), track.top(),
                               std::min<qreal>(30, done.width()), track.height());
            QLinearGradient shine(sheen.topLeft(), sheen.topRight());
            shine.setColorAt(0, CColors::withOpacity(Qt::white, 0));
            shine.setColorAt(1, CColors::withOpacity(Qt::white, 0.65));
            painter.setBrush(shine);
            painter.drawRoundedRect(sheen, 2.5, 2.5);
        }
    }
    painter.setPen(dark ? CColors::withOpacity(Qt::white, 0.55) : QColor(0x6B, 0x72, 0x80));
    drawCentred(painter, topCentre.x(), track.bottom() + 14, QStringLiteral("Preparing your workspace..."),
                splashFont(this, 12, 400, 0.2));
}

// Laid out upwards from the bottom edge: a margin of 30, the version, a gap of 8, then the credit
// line.
void WindowsSplashView::paintFooter(QPainter &painter, bool dark) const {
    const QFont creditFont = splashFont(this, 12, 500, 0.4);
    const QFont versionFont = splashFont(this, 11, 400, 0.3);
    const QString credit = QStringLiteral("Crafted by Zambrel");
    const QString version = QStringLiteral("Version ") + version_;
    const qreal versionHeight = QFontMetricsF(versionFont).height();
    const qreal creditHeight = QFontMetricsF(creditFont).height();
    const qreal versionTop = height() - 30 - versionHeight;
    const qreal creditTop = versionTop - 8 - creditHeight;
    const qreal cx = width() / 2.0;
    const QColor textColor = dark ? CColors::withOpacity(Qt::white, 0.5) : QColor(0x80, 0x86, 0x8F);

    // The same correction for the last letter's spacing as in drawCentred, so that both dots sit
    // 12 pixels from the visible text.
    const qreal creditWidth = QFontMetricsF(creditFont).horizontalAdvance(credit) - creditFont.letterSpacing();
    painter.setPen(Qt::NoPen);
    painter.setBrush(green(0.8));
    const qreal dotY = creditTop + creditHeight / 2;
    painter.drawEllipse(QPointF(cx - creditWidth / 2 - 12, dotY), 3, 3);
    painter.drawEllipse(QPointF(cx + creditWidth / 2 + 12, dotY), 3, 3);
    painter.setPen(textColor);
    drawCentred(painter, cx, creditTop, credit, creditFont);
    // The version is dimmer than the credit line: in the dark theme 0.5 * 0.85 gives an opacity of
    // 0.425, before the fade set by paintEvent.
    painter.setPen(CColors::withOpacity(textColor, textColor.alphaF() * 0.85));
    drawCentred(painter, cx, versionTop, version, versionFont);
}

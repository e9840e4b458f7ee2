/*
 * Paints the decorations behind the sign-in form: two drifting glows, and a still band with a grid
 * of dots. The glows' places are computed from the window size and the animation value alone, so
 * the tick handler and the painting agree without storing positions. A tick repaints just the
 * glows that moved, and painting copies cached pictures instead of drawing the gradients again.
 * Both widgets let mouse events through to what lies beneath.
 */
#include "Features/auth_feature/presentation/windows/sign_in_backgrounds.h"

#include "Features/auth_feature/presentation/widgets/sign_in_look.h"
#include "Features/auth_feature/presentation/windows/background_animation.h"
#include "Features/auth_feature/presentation/windows/circle_pattern_painter.h"
#include "core/widgets/cached_picture.h"

#include <QPainter>

using namespace signin;

AnimatedBackgroundPatterns::AnimatedBackgroundPatterns(BackgroundAnimation &animation, QWidget *parent)
    : QWidget(parent), animation_(animation) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    repaintOnTick(animation_, this, [](QSizeF area, double from, double to) {
        // The region needs both places of a moved glow: without the old one a trail would stay
        // behind, without the new one the glow would be cut off.
        QRegion changed;
        const QList<Glow> before = glows(area, from);
        const QList<Glow> now = glows(area, to);
        for (qsizetype i = 0; i < now.size(); ++i)
            if (placement(now[i]) != placement(before[i]))
                changed += QRegion(placement(before[i])) + placement(now[i]);
        return changed;
    });
}

QRect AnimatedBackgroundPatterns::placement(const Glow &glow) {
    // At value 0.02 the first glow's top is -99.6 and still lands on -100; at 0.03 it is -99.4 and
    // moves to -99.
    return {QPoint(qRound(glow.rect.left()), qRound(glow.rect.top())), glow.rect.size().toSize()};
}

QList<AnimatedBackgroundPatterns::Glow> AnimatedBackgroundPatterns::glows(QSizeF window, double v) {
    // Distances from the window's sides; negative ones put the glow partly outside.
    const qreal top1 = 20 * v - 100;
    // In a window 1000 wide, value 0 gives right1 = -100 and a left edge of 1000 + 100 - 300 =
    // 800, so the glow ends at 1100, 100 past the side.
    const qreal right1 = 15 * v - 100;
    const qreal left2 = 10 * v - 60;
    const qreal bottom2 = 15 * v - 80;
    return {
        {QRectF(window.width() - right1 - 300, top1, 300, 300), brandGreen(0.08), brandGreen(0.02)},
        {QRectF(left2, window.height() - bottom2 - 250, 250, 250), brandGreen(0.05), brandGreen(0.01)},
    };
}

void AnimatedBackgroundPatterns::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    for (const Glow &glow : glows(size(), animation_.value())) {
        const QRect at = placement(glow);
        // The colours tell the two glows apart. The position is left out of the key, so a drifting
        // glow keeps using the same picture.
        const QString key = QStringLiteral("glow/%1/%2").arg(glow.inner.rgba()).arg(glow.middle.rgba());
        painter.drawPixmap(at.topLeft(),
                           sharedPicture(key, at.size(), devicePixelRatioF(), [glow](QPainter &p, QSize size) {
                               const QRectF disc(QPointF(), size);
                               QRadialGradient gradient(disc.center(), disc.width() / 2);
                               gradient.setColorAt(0, glow.inner);
                               gradient.setColorAt(0.5, glow.middle);
                               // Ending in the same green at zero opacity lets the glow fade out
                               // with no visible rim.
                               gradient.setColorAt(1, brandGreen(0.0));
                               p.setRenderHint(QPainter::Antialiasing);
                               p.setPen(Qt::NoPen);
                               p.setBrush(gradient);
                               p.drawEllipse(disc);
                           }));
    }
}

CompactBackgroundDecoration::CompactBackgroundDecoration(bool dark, QWidget *parent) : QWidget(parent), dark_(dark) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CompactBackgroundDecoration::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    CurvedShapePainter(dark_).paint(painter, QSizeF(width(), 200));

    // Nine dots in three columns, 8 apart, in a 60 × 60 square 60 from the top and 40 from the right.
    const QRectF square(width() - 40 - 60, 60, 60, 60);
    // (60 - 16) / 3 is about 14.67, so the columns start at about 0, 22.67 and 45.33 from the
    // square's left side.
    const qreal cell = (60.0 - 2 * 8) / 3;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 9; ++i) {
        const int row = i / 3;
        const int column = i % 3;
        // The even indices 0, 2, 4, 6 and 8 are the corners and the centre, so stronger and
        // fainter dots alternate like a chessboard.
        const bool even = i % 2 == 0;
        painter.setBrush(brandGreen(even ? (dark_ ? 0.30 : 0.20) : (dark_ ? 0.15 : 0.10)));
        painter.drawEllipse(QRectF(square.left() + column * (cell + 8), square.top() + row * (cell + 8), cell, cell));
    }
}

#include "Features/dashboard_feature/presentation/windows/dashboard_loading_view.h"

#include "Features/dashboard_feature/presentation/windows/overview_palette.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

DashboardLoadingView::DashboardLoadingView(QWidget *parent) : QWidget(parent), ticker_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("DashboardLoadingView"));
    ticker_->setDuration(1400);
    ticker_->setStartValue(0.0);
    ticker_->setEndValue(1.0);
    ticker_->setLoopCount(-1);
    connect(ticker_, &QVariantAnimation::valueChanged, this, [this] {
        update();
        // Without a wait there is no bar to run: the ticker lasts only as long as the entrance.
        if (!problem_.isEmpty() && entranceOver())
            ticker_->stop();
    });
}

void DashboardLoadingView::setProblem(const QString &text) {
    if (problem_ == text)
        return;
    problem_ = text;
    if (!problem_.isEmpty() && entranceOver())
        ticker_->stop();
    else if (problem_.isEmpty() && isVisible())
        ticker_->start();
    update();
}

bool DashboardLoadingView::entranceOver() const { return since_.isValid() && since_.elapsed() >= entranceMs; }

QStringList DashboardLoadingView::shownTexts() const {
    if (!problem_.isEmpty())
        return {problem_};
    return {QStringLiteral("Loading Dashboard"), QStringLiteral("Preparing your call center analytics...")};
}

bool DashboardLoadingView::isAnimating() const { return ticker_->state() == QAbstractAnimation::Running; }

void DashboardLoadingView::showEvent(QShowEvent *) {
    if (!since_.isValid())
        since_.start();
    if (problem_.isEmpty() || !entranceOver())
        ticker_->start();
}

void DashboardLoadingView::hideEvent(QHideEvent *) { ticker_->stop(); }

qreal DashboardLoadingView::progressOf(int delayMs, int durationMs) const {
    const qint64 elapsed = since_.isValid() ? since_.elapsed() : 0;
    return std::clamp((elapsed - delayMs) / qreal(durationMs), 0.0, 1.0);
}

void DashboardLoadingView::paintEvent(QPaintEvent *) {
    const overview::Look look = overview::Look::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal centreX = width() / 2.0;
    const qreal total = 120 + 48 + 36 + 12 + 22 + 48 + 6 + 80 + 90;
    qreal y = std::max<qreal>(24, (height() - total) / 2);

    // The tile grows in with a little overshoot.
    const qreal grow = QEasingCurve(QEasingCurve::OutBack).valueForProgress(progressOf(0, entranceMs));
    const QRectF tile(centreX - 60, y, 120, 120);
    painter.save();
    painter.translate(tile.center());
    painter.scale(grow, grow);
    painter.translate(-tile.center());
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, look.accent);
    fill.setColorAt(1, look.accent.darker(140));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, 32, 32);
    painter.drawPixmap(tile.center() - QPointF(28, 28),
                       overview::iconPixmap(overview::Icon::dashboard, 56, Qt::white, devicePixelRatioF()));
    painter.restore();
    y += 120 + 48;

    const QStringList texts = shownTexts();
    const qreal titleIn = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(progressOf(0, 600));
    if (problem_.isEmpty()) {
        QFont titleFont = font();
        titleFont.setPixelSize(28);
        titleFont.setBold(true);
        painter.setFont(titleFont);
        painter.setPen(look.text);
        painter.setOpacity(titleIn);
        painter.drawText(QRectF(0, y + 20 * (1 - titleIn), width(), 36), Qt::AlignCenter, texts.at(0));
        QFont lineFont = font();
        lineFont.setPixelSize(16);
        painter.setFont(lineFont);
        painter.setPen(look.mutedText);
        painter.setOpacity(progressOf(0, 600));
        painter.drawText(QRectF(0, y + 36 + 12, width(), 22), Qt::AlignCenter, texts.at(1));
    } else {
        // The failure takes the title's and its line's room, wrapped within it.
        QFont problemFont = font();
        problemFont.setPixelSize(16);
        painter.setFont(problemFont);
        painter.setPen(overview::red);
        painter.setOpacity(titleIn);
        painter.drawText(QRectF(24, y, width() - 48, 36 + 12 + 22), Qt::AlignCenter | Qt::TextWordWrap, texts.at(0));
    }
    y += 36 + 12 + 22 + 48;

    // A bar without a value, while waiting: a segment running across the track.
    if (problem_.isEmpty()) {
        painter.setOpacity(progressOf(0, 400));
        const QRectF track(centreX - 100, y, 200, 6);
        QColor trackColor = look.accent;
        trackColor.setAlphaF(0.18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(trackColor);
        painter.drawRoundedRect(track, 3, 3);
        const qreal phase = ticker_->currentValue().toReal();
        const qreal start = track.left() + (track.width() + 80) * phase - 80;
        const QRectF segment = QRectF(start, y, 80, 6).intersected(track);
        painter.setBrush(look.accent);
        if (!segment.isEmpty())
            painter.drawRoundedRect(segment, 3, 3);
    }
    y += 6 + 80;

    // Four placeholder cards.
    const qreal rowWidth = 4 * 140 + 3 * 16;
    for (int i = 0; i < 4; ++i) {
        const qreal in = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progressOf(0, 400 + 100 * i));
        const QRectF card(centreX - rowWidth / 2 + i * 156, y + 20 * (1 - in), 140, 90);
        painter.setOpacity(0.6 * in * progressOf(0, entranceMs));
        painter.setPen(QPen(look.cardBorder, 1));
        painter.setBrush(look.card);
        painter.drawRoundedRect(card, 16, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.divider.isValid()
                             ? QColor(look.mutedText.red(), look.mutedText.green(), look.mutedText.blue(), 60)
                             : Qt::gray);
        painter.drawRoundedRect(QRectF(card.left() + 16, card.top() + 16, 32, 32), 8, 8);
        painter.drawRoundedRect(QRectF(card.left() + 16, card.top() + 62, 60, 10), 5, 5);
    }
}

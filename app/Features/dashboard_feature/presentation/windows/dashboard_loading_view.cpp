/*
 * Draws the page shown until there is dashboard data, and decides how long it has to keep
 * repainting. A looping animation is the repaint clock and the position of the running bar, while
 * a separate timer, started by the first show, drives the entrance, so restarting the clock does
 * not replay it. A failure text takes the place of the two title lines and removes the bar.
 * problemText wraps that text for the current size on each call, and the painting, the tooltip and
 * the accessors all read its result.
 */
#include "Features/dashboard_feature/presentation/windows/dashboard_loading_view.h"

#include "Features/dashboard_feature/presentation/windows/overview_palette.h"

#include <QPainter>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>

DashboardLoadingView::DashboardLoadingView(QWidget *parent) : QWidget(parent), ticker_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("DashboardLoadingView"));
    // The value runs from 0 to 1 in 1.4 seconds, and the loop count of -1 repeats it until stop is
    // called. It places only the bar; for the entrance its ticks just ask for repaints.
    ticker_->setDuration(1400);
    ticker_->setStartValue(0.0);
    ticker_->setEndValue(1.0);
    ticker_->setLoopCount(-1);
    connect(ticker_, &QVariantAnimation::valueChanged, this, [this] {
        // The repaint is requested before the ticker may stop, so the finished entrance still gets
        // drawn.
        update();
        // Without a wait there is no bar to run: the ticker lasts only as long as the entrance.
        if (!problem_.isEmpty() && entranceOver())
            ticker_->stop();
    });
}

namespace {

// The room of the title and its line, which the failure takes at least.
constexpr qreal titleBlockHeight = 36 + 12 + 22;
// Above the texts: the margin, the tile and the gap under it; below them: the margin.
constexpr qreal aboveTexts = 24 + 120 + 48;
constexpr qreal belowTexts = 24;

} // namespace

void DashboardLoadingView::setProblem(const QString &text) {
    if (problem_ == text)
        return;
    // Stored before updateToolTip, which wraps and measures problem_ itself.
    problem_ = text;
    updateToolTip();
    // A failure that arrives during the entrance leaves the ticker running, and the valueChanged
    // handler stops it later. Clearing the failure restarts the ticker only in a visible view; a
    // hidden one is started by showEvent.
    if (!problem_.isEmpty() && entranceOver())
        ticker_->stop();
    else if (problem_.isEmpty() && isVisible())
        ticker_->start();
    update();
}

// False until the first show, as the timer has not started before that.
bool DashboardLoadingView::entranceOver() const { return since_.isValid() && since_.elapsed() >= entranceMs; }

QStringList DashboardLoadingView::shownTexts() const {
    if (!problem_.isEmpty())
        return {problem_};
    return {QStringLiteral("Loading Dashboard"), QStringLiteral("Preparing your call center analytics...")};
}

QFont DashboardLoadingView::problemFont() const {
    QFont font = this->font();
    font.setPixelSize(16);
    return font;
}

Qt::LayoutDirection DashboardLoadingView::problemDirection() const {
    return problem_.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

qreal DashboardLoadingView::textTop(qreal textHeight) const {
    // Tile, texts, bar and cards are centred as one block that starts at least 24 px from the top.
    // With 70 px of text the block is 462 px: a view 800 px high gives (800 - 462) / 2 = 169 and
    // texts at 169 + 168 = 337, while one 400 px high falls back to 24 + 168 = 192. paintEvent
    // steps down by the same sizes, so a change here has to be made there too.
    const qreal total = 120 + 48 + textHeight + 48 + 6 + 80 + 90;
    return std::max<qreal>(24, (height() - total) / 2) + 120 + 48;
}

DashboardLoadingView::ProblemText DashboardLoadingView::problemText() const {
    ProblemText shown;
    if (problem_.isEmpty())
        return shown;
    const QFont font = problemFont();
    const QFontMetricsF metrics(font);
    // Takes off a 24 px margin on each side, and keeps the width positive in a view narrower than
    // the margins.
    const qreal lineWidth = std::max<qreal>(1, width() - 48);
    // Wrapped at words, and anywhere within a word longer than the line (an address, a code).
    QTextLayout layout(problem_, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(problemDirection());
    layout.setTextOption(option);
    QList<int> starts;
    layout.beginLayout();
    // Each line gets its width before the next is created, because that width decides where the
    // next one starts.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        starts << line.textStart();
    }
    layout.endLayout();
    // As many lines as the view has room for, and never fewer than the title's room holds.
    const qreal room = height() - aboveTexts - belowTexts;
    // At a line spacing of 20 px, a view 400 px high has 400 - 192 - 24 = 184 px of room and holds
    // 9 lines; one 240 px high has room for 1 but still gets the 3 that fit the title's 70 px.
    const int fitting = std::max(int(titleBlockHeight / metrics.lineSpacing()), int(room / metrics.lineSpacing()));
    const int kept = std::min(int(starts.size()), std::max(1, fitting));
    for (int i = 0; i < kept; ++i) {
        const int end = i + 1 < starts.size() ? starts[i + 1] : int(problem_.size());
        shown.lines << problem_.mid(starts[i], end - starts[i]);
    }
    if (kept < starts.size()) {
        shown.elided = true;
        // Elided from all the text that is left, because the line's own slice was wrapped to fit
        // and would get no ellipsis. simplified turns line breaks in the rest into spaces, so it
        // stays a single line.
        shown.lines.last() = metrics.elidedText(problem_.mid(starts[kept - 1]).simplified(), Qt::ElideRight, lineWidth);
    }
    const qreal height = std::max(titleBlockHeight, shown.lines.size() * metrics.lineSpacing());
    shown.box = QRectF(24, textTop(height), lineWidth, height);
    return shown;
}

void DashboardLoadingView::updateToolTip() { setToolTip(problemText().elided ? problem_ : QString()); }

void DashboardLoadingView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A new size changes the wrapping and the number of lines that fit, and so whether the tooltip
    // is needed.
    updateToolTip();
}

bool DashboardLoadingView::isAnimating() const { return ticker_->state() == QAbstractAnimation::Running; }

void DashboardLoadingView::showEvent(QShowEvent *) {
    if (!since_.isValid())
        since_.start();
    // With a failure and the entrance over nothing moves, so the ticker stays stopped.
    if (problem_.isEmpty() || !entranceOver())
        ticker_->start();
}

// since_ runs on while the view is hidden, so a view shown again after the entrance time appears
// in its final state.
void DashboardLoadingView::hideEvent(QHideEvent *) { ticker_->stop(); }

qreal DashboardLoadingView::progressOf(int delayMs, int durationMs) const {
    const qint64 elapsed = since_.isValid() ? since_.elapsed() : 0;
    // With no delay and a duration of 600, 300 ms gives 0.5 and anything from 600 ms on gives 1;
    // the clamp also holds the value at 0 during a delay.
    return std::clamp((elapsed - delayMs) / qreal(durationMs), 0.0, 1.0);
}

void DashboardLoadingView::paintEvent(QPaintEvent *) {
    const overview::Look look = overview::Look::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal centreX = width() / 2.0;
    const ProblemText problem = problemText();
    const qreal textHeight = problem_.isEmpty() ? titleBlockHeight : problem.box.height();
    qreal y = textTop(textHeight) - 120 - 48;

    // The tile grows in with a little overshoot.
    const qreal grow = QEasingCurve(QEasingCurve::OutBack).valueForProgress(progressOf(0, entranceMs));
    const QRectF tile(centreX - 60, y, 120, 120);
    painter.save();
    // Moves the origin to the tile's centre and back around the scaling; otherwise the tile would
    // grow out of the view's corner.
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
        // The failure takes the title's and its line's room, or more for more lines, centred within it.
        painter.setFont(problemFont());
        painter.setPen(overview::red);
        painter.setOpacity(titleIn);
        // Each line in the direction of the whole text, not of the layout: an English failure keeps its full stops
        // at the end of its lines in Arabic too.
        painter.setLayoutDirection(problemDirection());
        const qreal lineHeight = QFontMetricsF(problemFont()).lineSpacing();
        // A single 20 px line in the 70 px box starts 25 px below its top.
        qreal lineTop = problem.box.center().y() - problem.lines.size() * lineHeight / 2;
        for (const QString &line : problem.lines) {
            painter.drawText(QRectF(problem.box.left(), lineTop, problem.box.width(), lineHeight), Qt::AlignCenter,
                             line.trimmed());
            lineTop += lineHeight;
        }
    }
    y += textHeight + 48;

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
        // The segment travels the track plus its own length, 280 px: phase 0 puts it just left of
        // the track, 0.5 puts it 60 px in, and 1 just past the right end. Cut to the track it is
        // invisible at both ends, which hides the jump back to 0.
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
        // The cards start together and take 400, 500, 600 and 700 ms. They have to finish within
        // entranceMs, because after a failure the repaints end there.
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

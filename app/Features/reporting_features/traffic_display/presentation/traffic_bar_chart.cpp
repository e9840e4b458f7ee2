/*
 * Draws a legend above a sideways scrolling bar chart. BarChart::setData() gives the series to the
 * legend and then moves labels and series into the canvas, which sets its width from them and
 * drops its cached picture. Painting then works out which groups the exposed part touches and
 * draws those, with heights from barHeights(). Scale, group width and step all derive from the
 * same stored labels and series.
 */
#include "Features/reporting_features/traffic_display/presentation/traffic_bar_chart.h"

#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
#include "core/widgets/sideways_wheel.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Entries laid out line by line, wrapping when the next one does not fit.
class LegendFlow : public QWidget {
public:
    explicit LegendFlow(QWidget *parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    void setEntries(const QList<BarSeries> &series) {
        entries_.clear();
        for (const BarSeries &one : series)
            entries_.push_back({one.name, one.colour});
        updateGeometry();
        update();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return lines(width) * lineHeight; }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(WorkspaceLook::of(ActiveTheme::of()).text);
        int x = 0;
        int y = 0;
        for (const auto &[name, colour] : entries_) {
            const int width = entryWidth(name);
            // An entry wider than the widget stays on its line when it is the first there, since x
            // is 0; without that test it would leave an empty line above it.
            if (x > 0 && x + width > this->width()) {
                x = 0;
                y += lineHeight;
            }
            const QRect square(x, y + (lineHeight - 12) / 2, 12, 12);
            const QRect text(x + 18, y, width - 18, lineHeight);
            painter.fillRect(QStyle::visualRect(layoutDirection(), rect(), square), colour);
            painter.drawText(QStyle::visualRect(layoutDirection(), rect(), text), Qt::AlignVCenter | Qt::AlignLeading,
                             name);
            x += width;
        }
    }

private:
    static constexpr int lineHeight = 22;
    // A 12 px square, a 6 px gap, the name, then 18 px before the next entry: a 40 px name takes
    // 76.
    int entryWidth(const QString &name) const { return 18 + fontMetrics().horizontalAdvance(name) + 18; }
    // Counts lines by the same wrap rule as paintEvent(); the two must change together, or the
    // height reserved would not match what is drawn. No entries give 0 lines and so no height.
    int lines(int width) const {
        int count = entries_.isEmpty() ? 0 : 1;
        int x = 0;
        for (const auto &entry : entries_) {
            const int w = entryWidth(entry.first);
            if (x > 0 && x + w > width) {
                ++count;
                x = 0;
            }
            x += w;
        }
        return count;
    }
    QList<std::pair<QString, QColor>> entries_;
};

} // namespace

BarCanvas::BarCanvas(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trafficBarCanvas"));
    setFixedHeight(maxBar + labelBand + 4);
}

QString BarCanvas::shortLabel(const QString &label) {
    return label.size() > 8 ? label.left(8) + QStringLiteral("...") : label;
}

// Two series give 2 * 16 + 1 = 33 px and four give 67. No series counts as one bar, so the width
// is at least 16.
int BarCanvas::groupWidth() const {
    const int bars = std::max<int>(1, int(series_.size()));
    return bars * barWidth + (bars - 1) * barGap;
}

int64_t BarCanvas::scaleMax() const {
    int64_t most = 0;
    for (const BarSeries &one : series_)
        for (int64_t value : one.values)
            most = std::max(most, value);
    // A scale other than zero keeps barHeights() from dividing by zero.
    return most == 0 ? 100 : most;
}

void BarCanvas::setData(QStringList labels, QList<BarSeries> series) {
    if (labels == labels_ && series == series_)
        return;
    labels_ = std::move(labels);
    series_ = std::move(series);
    cache_ = QPixmap();
    // Seven labels with two series need 7 * (33 + 14) + 14 = 343 px; without labels 14 px remain.
    setFixedWidth(std::max<int>(1, int(labels_.size()) * (groupWidth() + groupGap) + groupGap));
    update();
}

QList<QList<int>> BarCanvas::barHeights() const {
    const double most = double(scaleMax());
    QList<QList<int>> groups;
    for (qsizetype group = 0; group < labels_.size(); ++group) {
        QList<int> heights;
        for (const BarSeries &one : series_) {
            // A series shorter than the labels counts as 0 there, which still draws a 4 px bar.
            // With a largest value of 50, 25 becomes 100 px and 50 becomes 200.
            const double value = group < one.values.size() ? double(one.values[group]) : 0.0;
            heights << int(std::clamp(value / most * maxBar, double(minBar), double(maxBar)));
        }
        groups << heights;
    }
    return groups;
}

QStringList BarCanvas::shownLabels() const {
    QStringList shown;
    for (const QString &label : labels_)
        shown << shortLabel(label);
    return shown;
}

void BarCanvas::paintEvent(QPaintEvent *event) {
    const QRect exposed = event->rect();
    const qreal ratio = devicePixelRatioF();
    if (cache_.isNull() || cacheRect_ != exposed || !qFuzzyCompare(cache_.devicePixelRatio(), ratio)) {
        // Sized in device pixels: 300 x 260 at a ratio of 1.5 takes 450 x 390, so the picture is
        // not scaled up on a dense screen.
        cache_ = QPixmap((QSizeF(exposed.size()) * ratio).toSize());
        cache_.setDevicePixelRatio(ratio);
        cache_.fill(Qt::transparent);
        cacheRect_ = exposed;
        QPainter painter(&cache_);
        // The picture holds only the exposed part, so this shift lets the code below draw in
        // canvas coordinates.
        painter.translate(-exposed.topLeft());
        painter.setRenderHint(QPainter::Antialiasing);
        const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
        const int baseline = maxBar + 4;
        painter.setPen(QPen(look.border, 1));
        painter.drawLine(QPointF(exposed.left(), baseline + 0.5), QPointF(exposed.right() + 1, baseline + 0.5));
        QFont small = painter.font();
        small.setPixelSize(9);
        painter.setFont(small);
        const int step = groupWidth() + groupGap;
        // With a step of 47, an exposed range of 200 to 300 gives groups 3 to 6; group 6 starts at
        // 14 + 6 * 47 = 296. Without labels, last is -1 and the loop does not run.
        const int first = std::max(0, (exposed.left() - groupGap) / step);
        const int last = std::min<int>(int(labels_.size()) - 1, exposed.right() / step);
        const QList<QList<int>> heights = barHeights();
        for (int group = first; group <= last; ++group) {
            const int left = groupGap + group * step;
            for (qsizetype bar = 0; bar < series_.size(); ++bar) {
                const int height = heights[group][bar];
                const QRectF box(left + bar * (barWidth + barGap), baseline - height, barWidth, height);
                QPainterPath path;
                // A bar of 4 px gets a radius of 2, so the rounding takes at most half its height.
                const double radius = std::min(4.0, height / 2.0);
                path.moveTo(box.bottomLeft());
                path.lineTo(box.left(), box.top() + radius);
                path.quadTo(box.topLeft(), QPointF(box.left() + radius, box.top()));
                path.lineTo(box.right() - radius, box.top());
                path.quadTo(box.topRight(), QPointF(box.right(), box.top() + radius));
                path.lineTo(box.bottomRight());
                path.closeSubpath();
                painter.fillPath(path, series_[bar].colour);
            }
            painter.save();
            painter.setPen(look.mutedText);
            // After the turn by -90 degrees the text's right edge points up, so right alignment
            // ends each label just under the baseline.
            painter.translate(left + groupWidth() / 2.0, baseline + 6);
            painter.rotate(-90);
            painter.drawText(QRectF(-labelBand, -7, labelBand, 14), Qt::AlignRight | Qt::AlignVCenter,
                             shortLabel(labels_[group]));
            painter.restore();
        }
    }
    QPainter(this).drawPixmap(exposed.topLeft(), cache_);
}

BarChart::BarChart(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trafficBarChart"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    legend_ = new LegendFlow(this);
    layout->addWidget(legend_);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollSidewaysOnShiftOrAltWheel(scroll_);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    canvas_ = new BarCanvas;
    scroll_->setWidget(canvas_);
    scroll_->viewport()->setAutoFillBackground(false);
    // setWidget() turns the canvas's background filling on, so it is switched off after that call.
    canvas_->setAutoFillBackground(false);
    // Time reads from the left in either direction.
    scroll_->setLayoutDirection(Qt::LeftToRight);
    scroll_->setFixedHeight(canvas_->height() + 12);
    layout->addWidget(scroll_);
}

void BarChart::setData(QStringList labels, QList<BarSeries> series) {
    // The legend reads the series before they are moved into the canvas, so this order must stay.
    static_cast<LegendFlow *>(legend_)->setEntries(series);
    canvas_->setData(std::move(labels), std::move(series));
}

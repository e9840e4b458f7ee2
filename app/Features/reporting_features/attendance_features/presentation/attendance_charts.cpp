/*
 * Paints a ring chart and a segmented bar from lists of values and colours. Both widgets draw into
 * a cached pixmap and copy it to the screen on later paints. New data empties the cache and asks
 * for a repaint, while equal data changes nothing; a new size or pixel density is noticed at the
 * next paint.
 */
#include "Features/reporting_features/attendance_features/presentation/attendance_charts.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

namespace {

// A fresh transparent picture of the widget's size at its screen's density.
QPixmap chartCanvas(const QWidget *widget) {
    // A 200 × 100 widget at ratio 1.5 gets 300 × 150 pixels. With the ratio set on the pixmap,
    // painting still uses widget units.
    const qreal ratio = widget->devicePixelRatioF();
    QPixmap canvas((QSizeF(widget->size()) * ratio).toSize());
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    return canvas;
}

// The pixmap's size is compared in widget units, so the density needs its own check: a move to
// another screen can change it alone.
bool chartCacheFits(const QPixmap &cache, const QWidget *widget) {
    return !cache.isNull() && cache.deviceIndependentSize().toSize() == widget->size() &&
           qFuzzyCompare(cache.devicePixelRatio(), widget->devicePixelRatioF());
}

} // namespace

AttendanceRing::AttendanceRing(QWidget *parent) : QWidget(parent) { setMinimumSize(sizeHint()); }

void AttendanceRing::setSections(QList<Section> sections) {
    if (sections == sections_)
        return;
    sections_ = std::move(sections);
    cache_ = QPixmap();
    update();
}

QStringList AttendanceRing::labels() const {
    double whole = 0;
    for (const Section &section : sections_)
        whole += section.value;
    QStringList texts;
    for (const Section &section : sections_) {
        const double share = whole > 0 ? section.value / whole : 0;
        // The share is tested before rounding, so 5.8 % stays unlabelled though it would round to
        // 6. Values 3 and 1 give "75%" and "25%". The empty text keeps the list in step with the
        // sections.
        texts << (share >= 0.06 ? QString::number(qRound(share * 100)) + QLatin1Char('%') : QString());
    }
    return texts;
}

void AttendanceRing::paintEvent(QPaintEvent *) {
    if (!chartCacheFits(cache_, this)) {
        cache_ = chartCanvas(this);
        QPainter painter(&cache_);
        painter.setRenderHint(QPainter::Antialiasing);
        double whole = 0;
        for (const Section &section : sections_)
            whole += section.value;
        const QPointF centre = QRectF(rect()).center();
        // The pen is centred on its path, so the arc runs midway through the band: 56 + 38 / 2 =
        // 75, in a box 150 wide.
        const double middle = holeRadius + ringWidth / 2.0;
        const QRectF arcBox(centre.x() - middle, centre.y() - middle, 2 * middle, 2 * middle);
        const QStringList texts = labels();
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(11);
        painter.setFont(font);
        // Degrees of one 2 px gap on the ring's middle line.
        const double gap = qRadiansToDegrees(2.0 / middle);
        double start = 90; // the top, counted counter-clockwise as Qt does
        for (qsizetype i = 0; whole > 0 && i < sections_.size(); ++i) {
            const double span = sections_[i].value / whole * 360.0;
            if (span <= 0)
                continue;
            // The gap is about 1.5° at this radius, so a quarter of the ring draws about 88.5° of
            // its 90°. A section thinner than the gap draws no arc, and a lone section closes the
            // full circle.
            const double drawn = sections_.size() > 1 ? std::max(0.0, span - gap) : span;
            painter.setPen(QPen(sections_[i].colour, ringWidth, Qt::SolidLine, Qt::FlatCap));
            // Qt takes sixteenths of a degree, and a negative span runs clockwise. Starting half a
            // gap late centres each gap on the border between two sections.
            painter.drawArc(arcBox, int((start - gap / 2) * 16), int(-drawn * 16));
            if (!texts[i].isEmpty()) {
                // The middle of the section's full span. The sine is subtracted below because y
                // grows downwards on screen.
                const double angle = qDegreesToRadians(start - span / 2);
                const QPointF at(centre.x() + middle * qCos(angle), centre.y() - middle * qSin(angle));
                painter.setPen(Qt::white);
                painter.drawText(QRectF(at.x() - 20, at.y() - 8, 40, 16), Qt::AlignCenter, texts[i]);
            }
            start -= span;
        }
    }
    QPainter(this).drawPixmap(0, 0, cache_);
}

ShareBar::ShareBar(int thickness, QColor track, QWidget *parent) : QWidget(parent), track_(std::move(track)) {
    setFixedHeight(thickness);
    setMinimumWidth(24);
}

void ShareBar::setParts(QList<Part> parts) {
    if (parts == parts_)
        return;
    parts_ = std::move(parts);
    cache_ = QPixmap();
    update();
}

void ShareBar::paintEvent(QPaintEvent *) {
    if (!chartCacheFits(cache_, this)) {
        cache_ = chartCanvas(this);
        QPainter painter(&cache_);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF whole(rect());
        const double radius = whole.height() / 2;
        QPainterPath track;
        track.addRoundedRect(whole, radius, radius);
        painter.fillPath(track, track_);
        // The clip rounds the outer ends of the square parts and cuts off what runs past the end:
        // on a bar 100 wide, 0.7 and 0.5 reach 120 but show only up to 100.
        painter.setClipPath(track);
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        double offset = 0;
        for (const Part &part : parts_) {
            const double length = std::clamp(part.fraction, 0.0, 1.0) * whole.width();
            // On a bar 100 wide, parts of 0.25 and 0.5 start at 0 and 25, or at 75 and 25 when
            // reading from the right.
            const double x = rightToLeft ? whole.width() - offset - length : offset;
            painter.fillRect(QRectF(x, 0, length, whole.height()), part.colour);
            offset += length;
        }
    }
    QPainter(this).drawPixmap(0, 0, cache_);
}

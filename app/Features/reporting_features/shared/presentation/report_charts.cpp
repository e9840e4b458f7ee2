/*
 * Draws the charts of a report with QPainter: a ring, a strip of bars, a legend and a table. For
 * the first three, a setter drops unchanged input, stores the rest and calls refresh(), and
 * paintPicture() draws from the stored values; the ring and the bars also run an animation from 0
 * to 1 whose steps call refresh() and scale what is drawn. The table keeps its own pixmaps
 * instead, one for the header and one per band of rows. Its setters empty the stale ones, and
 * paintEvent() renders an empty one when it comes into view.
 */
#include "Features/reporting_features/shared/presentation/report_charts.h"

#include "core/widgets/plain_text.h"

#include <QEasingCurve>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// The result is marked as absolute, so QPainter does not mirror it a second time when it draws the
// text.
Qt::Alignment reportVisual(const QWidget *widget, Qt::Alignment alignment) {
    return QStyle::visualAlignment(widget->layoutDirection(), alignment);
}

// fill: the opacity of the colour behind the text (the gauge's grade pill 16 %, a table's pill 12 %).
void paintPill(QPainter &painter, const QRectF &box, const QString &text, const QColor &colour, int pixelSize,
               const QFont &base, Qt::Alignment alignment, qreal fill) {
    // Works on a copy of the font, but leaves the painter's font, pen and brush changed, so
    // callers set their own before drawing on.
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setBold(true);
    painter.setFont(font);
    const qreal width = QFontMetricsF(font).horizontalAdvance(text) + 16;
    const qreal height = pixelSize + 10;
    // The box gives a position, not a limit. In a box from 0 to 100, a text of 34 px makes a pill
    // of 50 that starts at 25 when centred, at 0 for left and at 50 for right.
    qreal left = box.center().x() - width / 2;
    if (alignment & Qt::AlignLeft)
        left = box.left();
    else if (alignment & Qt::AlignRight)
        left = box.right() - width;
    // Centred on the box vertically too. A size of 11 gives a height of 21, and the radius of half
    // the height makes the ends round.
    const QRectF pill(left, box.center().y() - height / 2, width, height);
    painter.setPen(QPen(reportAlpha(colour, 0.5), 1));
    painter.setBrush(reportAlpha(colour, fill));
    painter.drawRoundedRect(pill, height / 2, height / 2);
    painter.setPen(colour);
    painter.drawText(pill, Qt::AlignCenter, text);
}

} // namespace

RingChart::RingChart(Style style, QWidget *parent)
    : PaintedReportPiece(parent), style_(style), motion_(new QVariantAnimation(this)) {
    // The animation carries a bare 0 to 1 and arcs() maps it onto from_ and target_, so a new
    // target needs no new end values. They must be doubles: integers would be interpolated in
    // whole steps and the arc would jump.
    motion_->setStartValue(0.0);
    motion_->setEndValue(1.0);
    motion_->setEasingCurve(QEasingCurve::OutCubic);
    connect(motion_, &QVariantAnimation::valueChanged, this, [this] { refresh(); });
}

// An invalid colour brings back the palette's border colour, which paintPicture() looks up itself.
void RingChart::setTrack(const QColor &track) {
    if (track == track_)
        return;
    track_ = track;
    refresh();
}

void RingChart::setSegments(const QList<RingSegment> &segments, double total) {
    // Any change of a segment shows, not only a change of the total.
    if (!progressMode_ && segments == segments_ && total == total_)
        return;
    // From here on arcs() reads the segments and no longer the animation. This is also why the
    // test above checks the mode: the same segments must show again after a spell of progress.
    progressMode_ = false;
    segments_ = segments;
    total_ = total;
    refresh();
}

void RingChart::setProgress(double target, const QColor &colour, int durationMs) {
    target = std::clamp(target, 0.0, 1.0);
    // The same target during a run lets the run go on instead of starting over. The duration is
    // not compared, so a new duration alone changes nothing.
    if (progressMode_ && target == target_ && colour == arcColour_)
        return;
    // The new run starts at the value on view, so the arc does not jump: halfway from 0.2 to 0.8
    // it starts at 0.5. It has to be worked out before from_, target_ and the animation are
    // changed. Coming from segments, it starts at 0.
    const double now = progressMode_ ? from_ + (target_ - from_) * motion_->currentValue().toDouble() : 0.0;
    progressMode_ = true;
    arcColour_ = colour;
    from_ = now;
    target_ = target;
    // The new values are stored before the rewind because setting the time can already trigger a
    // refresh, which must not mix old ends with the new position.
    motion_->stop();
    // Qt refuses a negative duration, so anything under 1 ms becomes 1 and the arc reaches its
    // target practically at once.
    motion_->setDuration(std::max(1, durationMs));
    motion_->setCurrentTime(0);
    motion_->start();
    refresh();
}

// The texts are independent of the animation: they change at once while the arc is still moving.
void RingChart::setCentre(const Centre &centre) {
    if (centre == centre_)
        return;
    centre_ = centre;
    refresh();
}

// Angles are in degrees, clockwise from the top. Both modes end in the same list, so the painting
// does not need to know where an arc came from.
QList<RingArc> RingChart::arcs() const {
    QList<RingArc> arcs;
    if (progressMode_) {
        const double value = from_ + (target_ - from_) * motion_->currentValue().toDouble();
        // No arc at zero, since a round cap would still leave a dot on the track.
        if (value > 0)
            arcs.append({0, value * 360.0, arcColour_});
        return arcs;
    }
    // Totals below 1 count as empty, which also keeps the division below from meeting zero.
    if (total_ < 1)
        return arcs;
    double start = 0;
    for (const RingSegment &segment : segments_) {
        if (segment.value <= 0)
            continue;
        // The total comes from the caller and need not be the sum. With a total of 40, values of
        // 10 and 20 span 90 and 180 degrees, and the last 90 show the bare track.
        const double span = segment.value / total_ * 360.0;
        arcs.append({start, span, segment.colour});
        start += span;
    }
    return arcs;
}

void RingChart::paintPicture(QPainter &painter, QSize size) {
    const ReportPalette palette = ReportPalette::current();
    const qreal side = std::min(size.width(), size.height());
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    // The stroke reaches half its width beyond the radius, so the inset must be at least that much
    // or the ring is cut at the edge. A side of 120 with an inset of 10 gives a radius of 50.
    const qreal radius = side / 2 - style_.inset;
    if (radius <= 0)
        return;
    const QRectF ring(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
    // The track is the same for every figure: painted once and copied. A ring's antialiased stroke is the costly
    // part of painting it (Qt hands it to its thread pool in many pieces).
    const QColor track = track_.isValid() ? track_ : palette.border;
    const QString key =
        QStringLiteral("ringTrack/%1/%2/%3").arg(track.name(QColor::HexArgb)).arg(style_.inset).arg(style_.stroke);
    // The radius follows from the size and the inset, so the key needs the colour, the inset and
    // the stroke, but not the figures.
    painter.drawPixmap(0, 0,
                       sharedPicture(key, size, painter.device()->devicePixelRatioF(), [&](QPainter &layer, QSize) {
                           layer.setRenderHint(QPainter::Antialiasing);
                           QPen trackPen(track, style_.stroke);
                           trackPen.setCapStyle(Qt::FlatCap);
                           layer.setPen(trackPen);
                           layer.setBrush(Qt::NoBrush);
                           layer.drawEllipse(ring);
                       }));
    QPen pen(track, style_.stroke);
    painter.setBrush(Qt::NoBrush);
    pen.setCapStyle(style_.roundCaps ? Qt::RoundCap : Qt::FlatCap);
    // The gap is given in radians, the arcs in degrees: 0.04 becomes about 2.3.
    const double gap = style_.gapRadians * 180.0 / M_PI;
    for (const RingArc &arc : arcs()) {
        // The gap is taken off the end of a segment, and one no wider than the gap is left out,
        // though the next still starts after its full span. Progress has no gap, so 100 % closes
        // the circle.
        const double span = progressMode_ ? std::min(arc.span, 360.0) : arc.span - gap;
        if (span <= 0)
            continue;
        if (progressMode_ && style_.sweepGradient) {
            // A conical gradient runs anticlockwise from its angle, here the top, while the arc
            // runs clockwise. The arc therefore starts at the faded end, has an opacity of 0.8 at
            // half a turn and reaches the full colour when the ring closes.
            QConicalGradient sweep(centre, 90);
            sweep.setColorAt(0, arc.colour);
            sweep.setColorAt(1, reportAlpha(arc.colour, 0.6));
            pen.setBrush(sweep);
        } else {
            pen.setColor(arc.colour);
        }
        painter.setPen(pen);
        // drawArc() counts in sixteenths of a degree, anticlockwise from three o'clock. A start of
        // 90 becomes 0, and a span of 270 becomes -4320, the minus sign making it clockwise.
        painter.drawArc(ring, int(std::lround((90.0 - arc.start) * 16)), int(std::lround(-span * 16)));
    }

    // The figures in the middle.
    const qreal lineWidth = radius * 2 - style_.stroke - 8;
    // Starts the block above the centre by half its rough height, or by three quarters when a pill
    // follows. A value size of 28 gives 23 px without a pill and 34.5 with one. An empty line
    // takes no room, so those after it move up.
    qreal top = centre.y() - (centre_.pill.isEmpty() ? 0.5 : 0.75) * (centre_.valueSize + 18);
    if (!centre_.value.isEmpty()) {
        painter.setFont(reportFont(this, centre_.valueSize, true));
        painter.setPen(palette.textPrimary);
        painter.drawText(QRectF(centre.x() - lineWidth / 2, top, lineWidth, centre_.valueSize + 6), Qt::AlignCenter,
                         centre_.value);
        top += centre_.valueSize + 6;
    }
    if (!centre_.caption.isEmpty()) {
        painter.setFont(reportFont(this, 12, false));
        painter.setPen(palette.textSecondary);
        painter.drawText(QRectF(centre.x() - lineWidth / 2, top, lineWidth, 16), Qt::AlignCenter, centre_.caption);
        // The caption's 16 px and a gap of 6 before the pill.
        top += 22;
    }
    if (!centre_.pill.isEmpty())
        paintPill(painter, QRectF(centre.x() - lineWidth / 2, top, lineWidth, 20), centre_.pill, centre_.pillColour, 11,
                  font(), Qt::AlignHCenter, 0.16);
}

BarStrip::BarStrip(QWidget *parent) : PaintedReportPiece(parent), growth_(new QVariantAnimation(this)) {
    // A factor that paintPicture() multiplies into the bar heights; the items themselves hold
    // their final figures throughout.
    growth_->setStartValue(0.0);
    growth_->setEndValue(1.0);
    growth_->setDuration(700);
    growth_->setEasingCurve(QEasingCurve::OutCubic);
    connect(growth_, &QVariantAnimation::valueChanged, this, [this] { refresh(); });
    setFixedHeight(200);
}

void BarStrip::setItems(const QList<BarStripItem> &items, double scale, const QColor &colour) {
    // A zero or negative scale becomes 1, so the divisions by scale_ hold. This comes before the
    // comparison, which must see the value that would be stored.
    scale = scale > 0 ? scale : 1;
    if (items == items_ && scale == scale_ && colour == colour_)
        return;
    items_ = items;
    scale_ = scale;
    colour_ = colour;
    // Unlike the ring, the bars grow from zero again after a change, as their number and order may
    // differ from before.
    growth_->stop();
    growth_->setCurrentTime(0);
    growth_->start();
    refresh();
}

// Keeps 20 px above for the figure over a full bar and 24 below for the labels. At the fixed
// height of 200 the area is 156 high and ends at 176.
QRectF BarStrip::chartArea(QSize size) const { return QRectF(0, 20, size.width(), size.height() - 44); }

// The height after the animation has ended, not the one on view during it. A total of 50 on a
// scale of 100 gives 78 px of 156. An index out of range gives 0.
double BarStrip::barHeight(int index) const {
    if (index < 0 || index >= items_.size())
        return 0;
    return items_[index].total / scale_ * chartArea(size()).height();
}

void BarStrip::paintPicture(QPainter &painter, QSize size) {
    // Leaves before the width is divided by the number of items.
    if (items_.isEmpty())
        return;
    const ReportPalette palette = ReportPalette::current();
    const QRectF area = chartArea(size);
    const qreal share = area.width() / items_.size();
    const qreal grown = growth_->currentValue().toDouble();
    const QFont small = reportFont(this, 11, false);
    for (int i = 0; i < items_.size(); ++i) {
        const BarStripItem &item = items_[i];
        // The slot is mirrored, not the bar, so in a right-to-left layout the first item stands at
        // the right and its bar, figure and label move with it.
        const QRectF slot = reportVisualRect(this, QRectF(i * share, 0, share, size.height()));
        // A total above the scale stops at the full height of the area and does not run into the
        // space for the figures.
        const qreal full = std::min(1.0, item.total / scale_) * area.height() * grown;
        // The front bar is a share of the whole bar: a total of 40 on a scale of 80 is 78 px high,
        // and a part of 10 fills 19.5 of them. Totals under 1 have no front, which avoids a
        // division by zero, and a part larger than its total fills the bar.
        const qreal front = item.total < 1 ? 0 : full * std::clamp(item.part / item.total, 0.0, 1.0);
        const qreal x = slot.center().x() - 9;
        const qreal base = area.bottom();
        painter.setPen(Qt::NoPen);
        painter.setBrush(reportAlpha(colour_, 0.25));
        painter.drawRoundedRect(QRectF(x, base - full, 18, full), 4, 4);
        if (front > 0) {
            QLinearGradient fill(0, base, 0, base - front);
            fill.setColorAt(0, colour_);
            fill.setColorAt(1, reportAlpha(colour_, 0.7));
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(x, base - front, 18, front), 4, 4);
        }
        painter.setFont(small);
        painter.setPen(palette.textSecondary);
        // The box hangs on the top of the bar and rises with it, while the figure in it is the
        // final one from the start. The conversion drops fractions, so 12.9 reads 12.
        painter.drawText(QRectF(slot.left(), base - full - 18, slot.width(), 16), Qt::AlignCenter,
                         QString::number(qint64(item.total)));
        painter.drawText(QRectF(slot.left(), base + 4, slot.width(), 18), Qt::AlignCenter, item.label);
    }
}

bool BarStrip::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip && !items_.isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The whole slot answers, not just the bar. With 12 items over 600 px, x = 130 falls into
        // slot 2, which is item 9 once mirrored.
        int index = int(help->pos().x() / (qreal(width()) / items_.size()));
        if (layoutDirection() == Qt::RightToLeft)
            index = int(items_.size()) - 1 - index;
        if (index >= 0 && index < items_.size())
            QToolTip::showText(help->globalPos(), plainToolTip(items_[index].tooltip), this);
        // Handled even when no slot was hit, so the base class does not deal with this tooltip
        // request as well.
        return true;
    }
    return PaintedReportPiece::event(event);
}

ReportLegend::ReportLegend(Swatch swatch, QWidget *parent) : PaintedReportPiece(parent), swatch_(swatch) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ReportLegend::setEntries(const QList<LegendEntry> &entries) {
    if (entries == entries_)
        return;
    // Its height follows the number of entries only: new figures alone need no new layout.
    if (entries.size() != entries_.size())
        updateGeometry();
    entries_ = entries;
    refresh();
}

// The 28 px are the row step of paintPicture(); the two must change together or entries are cut
// off.
QSize ReportLegend::sizeHint() const { return QSize(220, int(entries_.size()) * 28); }

void ReportLegend::paintPicture(QPainter &painter, QSize size) {
    const ReportPalette palette = ReportPalette::current();
    const QFont text = reportFont(this, 13, false);
    const QFont figure = reportFont(this, 13, true);
    for (int i = 0; i < entries_.size(); ++i) {
        const LegendEntry &entry = entries_[i];
        const qreal top = i * 28.0;
        const qreal swatchSide = swatch_ == Swatch::dot ? 10 : 12;
        // The swatch is centred on the middle of its row: a dot of 10 px starts 14 - 5 = 9 px
        // down.
        const QRectF swatch = reportVisualRect(this, QRectF(0, top + 14 - swatchSide / 2, swatchSide, swatchSide));
        painter.setPen(Qt::NoPen);
        painter.setBrush(entry.colour);
        if (swatch_ == Swatch::dot)
            painter.drawEllipse(swatch);
        else
            painter.drawRoundedRect(swatch, 3, 3);
        painter.setFont(figure);
        // The figure gets the width it needs and the label is cut to the rest, so a long label
        // does not shorten a number.
        const qreal figureWidth = QFontMetricsF(figure).horizontalAdvance(entry.figure) + 2;
        painter.setPen(palette.textPrimary);
        painter.drawText(reportVisualRect(this, QRectF(size.width() - figureWidth, top, figureWidth, 28)),
                         reportVisual(this, Qt::AlignRight | Qt::AlignVCenter), entry.figure);
        painter.setFont(text);
        painter.setPen(palette.textSecondary);
        // The 18 px are 10 after the swatch and 8 before the figure. At a width of 220 with a dot
        // and a figure box of 40, the label has 152 px, from 20 to 172, and the figure starts at
        // 180.
        const qreal labelWidth = size.width() - figureWidth - swatchSide - 18;
        const QString label = QFontMetricsF(text).elidedText(entry.label, Qt::ElideRight, labelWidth);
        painter.drawText(reportVisualRect(this, QRectF(swatchSide + 10, top, labelWidth, 28)),
                         reportVisual(this, Qt::AlignLeft | Qt::AlignVCenter), label);
    }
}

ReportTable::ReportTable(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ReportTable::setColumns(const QList<ReportColumn> &columns, const Look &look) {
    // The header and the bands are drawn from the columns and the look, so none of the pictures
    // can be kept.
    columns_ = columns;
    look_ = look;
    invalidate();
}

namespace {

// The rows are painted: assistive technology reads what they show from this, a row a line.
QString describedRows(const QList<ReportTable::Row> &rows) {
    // Empty texts are skipped so that no stray commas are read out: a rank cell "1" and an avatar
    // cell with a name and a detail give one line of three parts.
    QStringList lines;
    for (const ReportTable::Row &row : rows) {
        QStringList cells;
        for (const ReportCell &cell : row)
            for (const QString &text : {cell.text, cell.detail})
                if (!text.isEmpty())
                    cells << text;
        lines << cells.join(QStringLiteral(", "));
    }
    return lines.join(u'\n');
}

} // namespace

void ReportTable::setRows(const QList<Row> &rows) {
    if (rows == rows_)
        return;
    setAccessibleDescription(describedRows(rows));
    // Another number of rows changes the height of the table and of its last band, so the layout
    // is asked again and every picture goes.
    if (rows.size() != rows_.size()) {
        rows_ = rows;
        updateGeometry();
        invalidate();
        return;
    }
    // As many rows as before: only the bands whose rows changed are painted again, when they are in view.
    const int bandHeight = bandRows * look_.rowHeight;
    for (qsizetype first = 0; first < rows.size(); first += bandRows) {
        const qsizetype last = std::min<qsizetype>(first + bandRows, rows.size());
        // Compares with the rows still stored, which is why rows_ is replaced after the loop. Both
        // lists have the same length here, so the old one can be read over the same range.
        if (std::equal(rows.begin() + first, rows.begin() + last, rows_.begin() + first))
            continue;
        const qsizetype index = first / bandRows;
        // A null pixmap marks a band to be painted again. A band beyond the list has not been
        // painted yet and needs no mark.
        if (index < bands_.size())
            bands_[index] = QPixmap();
        // With bands of 10 rows of 40 px, a change in row 23 empties band 2 and updates the 400 px
        // that start 800 below the header.
        update(0, look_.headerHeight + int(index) * bandHeight, width(), bandHeight);
    }
    rows_ = rows;
}

QSize ReportTable::sizeHint() const { return QSize(600, look_.headerHeight + int(rows_.size()) * look_.rowHeight); }
// The minimum has the full height too, because rows are painted at fixed offsets and cannot be
// squeezed.
QSize ReportTable::minimumSizeHint() const { return QSize(200, sizeHint().height()); }

// For changes that touch all the pictures. Nothing is painted here: band() and paintEvent() fill
// them again as they come into view.
void ReportTable::invalidate() {
    bands_.clear();
    header_ = QPixmap();
    update();
}

void ReportTable::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Colours, mirroring and fonts are baked into the pixmaps, so these changes do not show until
    // the pictures are redone.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LayoutDirectionChange ||
        event->type() == QEvent::FontChange)
        invalidate();
}

void ReportTable::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Column widths follow the width of the table, so pictures made for the old size no longer
    // fit.
    invalidate();
}

QList<QRectF> ReportTable::cellRects(qreal top, qreal height) const {
    int fixed = 0;
    int weights = 0;
    for (const ReportColumn &column : columns_) {
        fixed += column.fixedWidth;
        // A fixed width wins over a weight; such a column takes no part in sharing out the rest.
        weights += column.fixedWidth ? 0 : column.weight;
    }
    const qreal inner = width() - 24;
    // At a width of 624, 600 px are shared: with one column fixed at 120, weights of 1 and 3 get
    // 120 and 360. The share is kept from going negative when the fixed columns alone need more
    // room.
    const qreal perWeight = weights ? std::max(0.0, inner - fixed) / weights : 0;
    QList<QRectF> rects;
    qreal left = 12;
    for (const ReportColumn &column : columns_) {
        const qreal columnWidth = column.fixedWidth ? column.fixedWidth : column.weight * perWeight;
        // Positions are counted from the start side and mirrored one by one, so the first column
        // stands at the right in a right-to-left layout. The 4 px at both sides keep neighbouring
        // texts apart.
        rects.append(reportVisualRect(this, QRectF(left + 4, top, columnWidth - 8, height)));
        left += columnWidth;
    }
    return rects;
}

void ReportTable::paintHeader(QPainter &painter) const {
    const ReportPalette palette = ReportPalette::current();
    if (look_.headerFill.isValid()) {
        QPainterPath path;
        const QRectF box(0, 0, width(), look_.headerHeight);
        path.addRoundedRect(box, 10, 10);
        path.addRect(QRectF(0, look_.headerHeight / 2.0, width(), look_.headerHeight / 2.0));
        painter.fillPath(path.simplified(), look_.headerFill);
    }
    painter.setPen(QPen(palette.border, 1));
    painter.drawLine(QPointF(0, look_.headerHeight - 0.5), QPointF(width(), look_.headerHeight - 0.5));
    painter.setFont(reportFont(this, 11, true));
    painter.setPen(look_.headerText.isValid() ? look_.headerText : palette.textSecondary);
    // The same rectangles as for the rows, which keeps the titles over their columns.
    const QList<QRectF> rects = cellRects(0, look_.headerHeight);
    for (int i = 0; i < columns_.size(); ++i)
        painter.drawText(rects[i], reportVisual(this, columns_[i].alignment | Qt::AlignVCenter), columns_[i].title);
}

// index counts through the whole table while top is measured within the band's picture, so the
// stripes run on across the border between two bands.
void ReportTable::paintRow(QPainter &painter, int index, qreal top) const {
    const ReportPalette palette = ReportPalette::current();
    if (look_.stripes && index % 2 == 0)
        painter.fillRect(QRectF(0, top, width(), look_.rowHeight), reportAlpha(palette.surfaceBg, 0.3));
    painter.setPen(QPen(palette.border, 1));
    // Drawn after the stripe, which would cover it, and half a pixel up so that it fills the last
    // pixel line of the row.
    painter.drawLine(QPointF(0, top + look_.rowHeight - 0.5), QPointF(width(), top + look_.rowHeight - 0.5));
    const QList<QRectF> rects = cellRects(top, look_.rowHeight);
    const Row &row = rows_[index];
    // A row shorter than the columns leaves the rest blank, and surplus cells are dropped; there
    // is one rectangle per column and no more.
    for (int i = 0; i < std::min(row.size(), columns_.size()); ++i)
        paintCell(painter, row[i], rects[i], columns_[i].alignment);
}

void ReportTable::paintCell(QPainter &painter, const ReportCell &cell, const QRectF &rect,
                            Qt::Alignment alignment) const {
    const ReportPalette palette = ReportPalette::current();
    const Qt::Alignment visual = reportVisual(this, alignment | Qt::AlignVCenter);
    const QFont plain = reportFont(this, 13, cell.bold);
    // The fallback serves text cells. The other kinds use cell.colour as it is given.
    const QColor colour = cell.colour.isValid() ? cell.colour : palette.textPrimary;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    switch (cell.kind) {
    case ReportCell::Kind::text: {
        painter.setFont(plain);
        painter.setPen(colour);
        painter.drawText(rect, visual, QFontMetricsF(plain).elidedText(cell.text, Qt::ElideRight, rect.width()));
        break;
    }
    case ReportCell::Kind::rankBadge: {
        const QRectF badge(rect.center().x() - 14, rect.center().y() - 14, 28, 28);
        painter.setPen(Qt::NoPen);
        painter.setBrush(reportAlpha(cell.colour, 0.18));
        painter.drawRoundedRect(badge, 8, 8);
        painter.setFont(reportFont(this, 12, true));
        painter.setPen(cell.colour);
        painter.drawText(badge, Qt::AlignCenter, cell.text);
        break;
    }
    case ReportCell::Kind::avatar: {
        // The circle sits at the start side. Its 34 px and a gap of 10 make the 44 by which the
        // two lines of text are moved in.
        const QRectF circle(rtl ? rect.right() - 34 : rect.left(), rect.center().y() - 17, 34, 34);
        painter.setPen(Qt::NoPen);
        painter.setBrush(reportAlpha(cell.colour, 0.18));
        painter.drawEllipse(circle);
        painter.setFont(reportFont(this, 14, true));
        painter.setPen(cell.colour);
        painter.drawText(circle, Qt::AlignCenter, cell.mark);
        const QRectF lines = rtl ? rect.adjusted(0, 0, -44, 0) : rect.adjusted(44, 0, 0, 0);
        const QFont name = reportFont(this, 13, true);
        painter.setFont(name);
        painter.setPen(palette.textPrimary);
        // The name rests on the bottom of the upper half and the detail hangs from the top of the
        // lower one, so the pair stays together in the middle. In a row of 56 px the name's box
        // ends at 29 and the detail's starts at 31.
        const Qt::Alignment start = reportVisual(this, Qt::AlignLeft | Qt::AlignBottom);
        painter.drawText(QRectF(lines.left(), lines.top(), lines.width(), lines.height() / 2 + 1), start,
                         QFontMetricsF(name).elidedText(cell.text, Qt::ElideRight, lines.width()));
        const QFont small = reportFont(this, 11, false);
        painter.setFont(small);
        painter.setPen(palette.textSecondary);
        painter.drawText(QRectF(lines.left(), lines.center().y() + 3, lines.width(), lines.height() / 2 - 3),
                         reportVisual(this, Qt::AlignLeft | Qt::AlignTop),
                         QFontMetricsF(small).elidedText(cell.detail, Qt::ElideRight, lines.width()));
        break;
    }
    case ReportCell::Kind::bar: {
        const QFont figure = reportFont(this, 12, true);
        const qreal textWidth = 44;
        // Keeps 44 px for the figure and 8 between: a cell of 160 has a bar of 108. In a narrower
        // column the bar shrinks to nothing and the figure keeps its room.
        const qreal barWidth = std::max(0.0, rect.width() - textWidth - 8);
        const qreal barLeft = rtl ? rect.right() - barWidth : rect.left();
        const QRectF track(barLeft, rect.center().y() - 3, barWidth, 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.border);
        painter.drawRoundedRect(track, 3, 3);
        // Clamped so that a fraction over 1 stays within the track; 0.25 of 108 px fills 27. The
        // fill grows from the start side, which is the right one in a right-to-left layout.
        const qreal filled = barWidth * std::clamp(cell.fraction, 0.0, 1.0);
        painter.setBrush(cell.colour);
        painter.drawRoundedRect(QRectF(rtl ? track.right() - filled : track.left(), track.top(), filled, 6), 3, 3);
        painter.setFont(figure);
        painter.setPen(cell.colour);
        painter.drawText(QRectF(rtl ? rect.left() : rect.right() - textWidth, rect.top(), textWidth, rect.height()),
                         reportVisual(this, Qt::AlignRight | Qt::AlignVCenter), cell.text);
        break;
    }
    case ReportCell::Kind::pill:
        paintPill(painter, rect, cell.text, cell.colour, 12, font(), alignment, 0.12);
        break;
    case ReportCell::Kind::dotText: {
        const QRectF dot(rtl ? rect.right() - 8 : rect.left(), rect.center().y() - 4, 8, 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(cell.colour);
        painter.drawEllipse(dot);
        painter.setFont(plain);
        painter.setPen(palette.textPrimary);
        // Moves the text past the dot's 8 px and a gap of the same size. The cell's colour goes to
        // the dot, and the text keeps the normal one.
        const QRectF text = rtl ? rect.adjusted(0, 0, -16, 0) : rect.adjusted(16, 0, 0, 0);
        painter.drawText(text, visual, QFontMetricsF(plain).elidedText(cell.text, Qt::ElideRight, text.width()));
        break;
    }
    }
}

// Renders the band if its picture is missing and returns it. The reference points into bands_, so
// it is good until that list next changes; paintEvent() draws it at once.
const QPixmap &ReportTable::band(int index) {
    if (bands_.size() <= index)
        bands_.resize(index + 1);
    QPixmap &picture = bands_[index];
    if (picture.isNull()) {
        ++paintCount_;
        const int first = index * bandRows;
        // The last band holds what is left: 23 rows in bands of 10 make a third band of 3.
        const int count = std::min<int>(bandRows, int(rows_.size()) - first);
        const qreal ratio = devicePixelRatioF();
        // Sized in device pixels and rounded up, so a fractional ratio does not cut the last line
        // or column.
        picture = QPixmap(int(std::ceil(width() * ratio)), int(std::ceil(count * look_.rowHeight * ratio)));
        // Set before the painter is opened, so that paintRow() can go on working in logical
        // pixels.
        picture.setDevicePixelRatio(ratio);
        // A new pixmap has undefined content, and rows without a stripe must let the background
        // through.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < count; ++i)
            paintRow(painter, first + i, i * look_.rowHeight);
    }
    return picture;
}

void ReportTable::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    const QRect exposed = event->rect();
    // A scrolled table whose header is out of view neither paints nor copies it.
    if (exposed.top() < look_.headerHeight) {
        if (header_.isNull()) {
            ++paintCount_;
            const qreal ratio = devicePixelRatioF();
            header_ = QPixmap(int(std::ceil(width() * ratio)), int(std::ceil(look_.headerHeight * ratio)));
            header_.setDevicePixelRatio(ratio);
            header_.fill(Qt::transparent);
            QPainter headerPainter(&header_);
            headerPainter.setRenderHint(QPainter::Antialiasing);
            paintHeader(headerPainter);
        }
        painter.drawPixmap(0, 0, header_);
    }
    if (rows_.isEmpty())
        return;
    const int bandHeight = bandRows * look_.rowHeight;
    // An exposed area that starts in the header gives a negative distance, which counts as the
    // first band.
    const int firstBand = std::max(0, (exposed.top() - look_.headerHeight) / bandHeight);
    // With a header of 40 and bands of 400 px, an area from 500 to 1300 needs bands 1 to 3. The
    // limit is the band of the last row, so space below the table asks for none.
    const int lastBand =
        std::min(int((rows_.size() - 1) / bandRows), (exposed.bottom() - look_.headerHeight) / bandHeight);
    for (int index = firstBand; index <= lastBand; ++index)
        painter.drawPixmap(0, look_.headerHeight + index * bandHeight, band(index));
}

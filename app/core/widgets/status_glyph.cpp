/*
 * Builds nine pictograms from a few strokes and circles on a 24-unit grid and fills them in one
 * colour. Strokes are turned into outlines first, so marks can be joined to a shape or cut out of
 * it as plain areas. The finished paths are built once, on the first paint, and then only scaled.
 */
#include "core/widgets/status_glyph.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace {

// The result is the area the pen would cover, so it can be filled, united and subtracted like any
// other path.
QPainterPath stroked(const QPainterPath &path, qreal width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

QPainterPath line(QPointF a, QPointF b) {
    QPainterPath path(a);
    path.lineTo(b);
    return path;
}

QPainterPath circle(QPointF centre, qreal radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath triangle() {
    QPainterPath path(QPointF(12, 3.2));
    path.lineTo(22, 20.2);
    path.lineTo(2, 20.2);
    path.closeSubpath();
    return path;
}

// Round caps lengthen the stem by half its width, 1.1, at both ends: from 7.2 to 12.8 it covers
// 6.1 to 13.9. The dot's centre has to stay clear of that.
QPainterPath exclamation(qreal top, qreal bottom, qreal dotY) {
    return stroked(line(QPointF(12, top), QPointF(12, bottom)), 2.2).united(circle(QPointF(12, dotY), 1.25));
}

QPainterPath infoMark() {
    return stroked(line(QPointF(12, 11), QPointF(12, 16.6)), 2.2).united(circle(QPointF(12, 7.7), 1.25));
}

QPainterPath checkMark() {
    QPainterPath path(QPointF(7.2, 12.4));
    path.lineTo(10.5, 15.6);
    path.lineTo(16.8, 8.9);
    return stroked(path, 2.2);
}

QPainterPath questionMark() {
    QPainterPath path(QPointF(9.3, 9.4));
    path.cubicTo(9.3, 7.7, 10.6, 6.6, 12.1, 6.6);
    path.cubicTo(13.8, 6.6, 14.9, 7.8, 14.9, 9.2);
    path.cubicTo(14.9, 11.4, 12.1, 11.6, 12.1, 14.1);
    return stroked(path, 2.0).united(circle(QPointF(12.1, 17.2), 1.2));
}

QPainterPath glyphPath(StatusGlyph glyph) {
    switch (glyph) {
    case StatusGlyph::close:
        return stroked(line(QPointF(6.5, 6.5), QPointF(17.5, 17.5)), 2.4)
            .united(stroked(line(QPointF(17.5, 6.5), QPointF(6.5, 17.5)), 2.4));
    case StatusGlyph::check: {
        QPainterPath path(QPointF(5, 12.6));
        path.lineTo(9.8, 17.4);
        path.lineTo(19.2, 7.2);
        return stroked(path, 2.4);
    }
    case StatusGlyph::warningOutline:
        return stroked(triangle(), 2.0).united(exclamation(9.6, 13.6, 16.9));
    case StatusGlyph::infoOutline:
        // The pen straddles the circle, so radius 9.2 with width 2 reaches out to 10.2.
        return stroked(circle(QPointF(12, 12), 9.2), 2.0).united(infoMark());
    case StatusGlyph::helpOutline:
        return stroked(circle(QPointF(12, 12), 9.6), 2.0).united(questionMark());
    case StatusGlyph::checkCircle:
        // Subtracting leaves a real hole: the background shows through the mark, and one colour is
        // enough.
        return circle(QPointF(12, 12), 10).subtracted(checkMark());
    case StatusGlyph::errorCircle:
        return circle(QPointF(12, 12), 10).subtracted(exclamation(7.2, 12.8, 16.4));
    case StatusGlyph::warningFilled:
        // The stroke around the solid triangle rounds its corners and widens it by 0.8 on each
        // side before the mark is cut out.
        return stroked(triangle(), 1.6).united(triangle()).subtracted(exclamation(9.4, 13.8, 17.0));
    case StatusGlyph::infoCircle:
        return circle(QPointF(12, 12), 10).subtracted(infoMark());
    }
    return {};
}

} // namespace

void paintStatusGlyph(QPainter &painter, const QRectF &box, StatusGlyph glyph, const QColor &color) {
    static const std::array<QPainterPath, 9> paths = [] {
        std::array<QPainterPath, 9> all;
        // The index is cast to the enum and paintStatusGlyph indexes by it again, so the array
        // size and this bound must follow the number of enumerators, which count from 0.
        // Simplifying merges overlapping parts into one outline.
        for (int i = 0; i < 9; ++i)
            all[i] = glyphPath(StatusGlyph(i)).simplified();
        return all;
    }();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // The axes scale separately, so a box that is not square stretches the glyph.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(paths[size_t(glyph)]);
    painter.restore();
}

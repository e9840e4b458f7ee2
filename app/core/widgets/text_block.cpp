/*
 * Lays out one paragraph with QTextLayout and then either measures it or draws it. Both operations
 * run the same layout pass over the stored text, font and alignment, so the height reported for a
 * width matches what painting at that width covers. Layouts are not kept between calls.
 */
#include "core/widgets/text_block.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

TextBlock::TextBlock(QString text, QFont font, qreal lineHeight, Qt::Alignment alignment, Qt::LayoutDirection direction)
    : text_(std::move(text)), font_(std::move(font)), lineHeight_(lineHeight), alignment_(alignment),
      direction_(direction) {}

// Hands the finished layout to visit and returns the unrounded height; for empty text it returns 0
// without calling visit.
template <typename LineVisitor>
qreal TextBlock::layOut(qreal width, LineVisitor &&visit) const {
    if (text_.isEmpty())
        return 0;
    QTextLayout layout(text_, font_);
    // Resolve the reading-order alignments here: the text engine reads AlignLeading as AlignLeft.
    Qt::Alignment horizontal = alignment_ & (Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute);
    // In a right-to-left paragraph AlignLeading makes both comparisons true and so becomes right,
    // while AlignTrailing becomes left. AlignAbsolute stops Qt from mirroring the result once
    // more.
    if (!(alignment_ & Qt::AlignAbsolute) && (horizontal == Qt::AlignLeading || horizontal == Qt::AlignTrailing)) {
        const bool toRight = (horizontal == Qt::AlignLeading) == (direction_ == Qt::RightToLeft);
        horizontal = (toRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    }
    QTextOption option(horizontal | (alignment_ & Qt::AlignVertical_Mask));
    option.setTextDirection(direction_);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    // pixelSize() is -1 for a font sized in points, so the metric height stands in.
    const qreal pixelSize = font_.pixelSize() > 0 ? font_.pixelSize() : QFontMetricsF(font_).height();
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const qreal natural = line.height();
        const qreal box = lineHeight_ > 0 ? pixelSize * lineHeight_ : natural;
        // The extra leading is shared above and below the glyphs, as text engines do.
        line.setPosition(QPointF(0, y + (box - natural) / 2));
        y += box;
    }
    layout.endLayout();
    visit(layout);
    return y;
}

qreal TextBlock::heightForWidth(qreal width) const {
    // Rounded up so that a fractional last line is not cut off.
    return std::ceil(layOut(width, [](const QTextLayout &) {}));
}

void TextBlock::paint(QPainter &painter, QPointF topLeft, qreal width, const QColor &color) const {
    layOut(width, [&](const QTextLayout &layout) {
        painter.save();
        painter.setPen(color);
        layout.draw(&painter, topLeft);
        painter.restore();
    });
}

QFont sizedFont(const QFont &base, qreal pixelSize, int weight, qreal letterSpacing) {
    QFont font = base;
    font.setPixelSize(int(std::lround(pixelSize)));
    font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

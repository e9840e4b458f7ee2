#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

// A paragraph painted by hand: wraps at word boundaries within a width, with an optional line
// height (a multiple of the font size) and the reading direction's bidirectional rules.
class TextBlock {
public:
    TextBlock(QString text, QFont font, qreal lineHeight = 0, Qt::Alignment alignment = Qt::AlignLeading,
              Qt::LayoutDirection direction = Qt::LeftToRight);

    qreal heightForWidth(qreal width) const;
    void paint(QPainter &painter, QPointF topLeft, qreal width, const QColor &color) const;

private:
    template <typename LineVisitor>
    qreal layOut(qreal width, LineVisitor &&visit) const;

    QString text_;
    QFont font_;
    qreal lineHeight_;
    Qt::Alignment alignment_;
    Qt::LayoutDirection direction_;
};

// A font of the given pixel size, CSS-like weight (100..900) and letter spacing in pixels.
QFont sizedFont(const QFont &base, qreal pixelSize, int weight, qreal letterSpacing = 0);

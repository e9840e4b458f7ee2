#pragma once

#include <QRectF>
#include <QString>

class QPainter;

// A name painted straight onto a widget, elided to the width of rect and read in its own script's direction: a
// Latin name in an Arabic row keeps its "…" and closing marks at its own end. alignment is taken as absolute.
void paintName(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QString &name);

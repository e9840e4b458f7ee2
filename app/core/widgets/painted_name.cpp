/*
 * Paints a name on a single line in the painter's current font, cut with an ellipsis where it is
 * too long.
 */
#include "core/widgets/painted_name.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextOption>

void paintName(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QString &name) {
    QTextOption option(alignment | Qt::AlignAbsolute);
    option.setTextDirection(name.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    // int() rounds the width down, so 99.7 elides to 99 and the text stays inside rect.
    painter.drawText(rect, painter.fontMetrics().elidedText(name, Qt::ElideRight, int(rect.width())), option);
}

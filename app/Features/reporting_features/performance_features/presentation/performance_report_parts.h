#pragma once

#include "Features/reporting_features/shared/presentation/report_cards.h"

#include <QList>
#include <QString>

class QLabel;
class QWidget;
class ResponsiveReportGrid;
class RingChart;

// The pieces both performance reports build alike.
namespace performance_parts {

// The overview card: the gauge with the line under it on the left (280 px) and "Live indicators" with the
// tiles on the right, side by side from 900 px inside the card, else the gauge above.
QWidget *heroCard(RingChart *gauge, const QString &gaugeLine, const QList<CreativeIndicatorTile::Content> &tiles,
                  QWidget *parent);
// Key-figure cards of equal width side by side.
QWidget *kpiRow(const QList<KpiCard::Content> &cards, QWidget *parent);
bool heroSideBySide(int innerWidth);

// A plain-text label in the given colour and size.
QLabel *reportLabel(const QString &text, const QColor &colour, int pixelSize, bool bold, QWidget *parent);

// A scrolling column for a report's sections.
QWidget *reportColumn(const QList<QWidget *> &sections, QWidget *parent);

} // namespace performance_parts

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
// tiles on the right, side by side from 900 px inside the card, else the gauge above. Built once with a page's
// report; each answer after that only changes its texts and figures.
struct HeroCard {
    QWidget *card = nullptr;
    QLabel *gaugeLine = nullptr;
    QList<CreativeIndicatorTile *> tiles;
    void show(const QString &line, const QList<CreativeIndicatorTile::Content> &contents) const;
};
HeroCard heroCard(RingChart *gauge, qsizetype tileCount, QWidget *parent);
// Key-figure cards of equal width side by side.
struct KpiRow {
    QWidget *row = nullptr;
    QList<KpiCard *> cards;
    void show(const QList<KpiCard::Content> &contents) const;
};
KpiRow kpiRow(qsizetype count, QWidget *parent);
// Empties a section card's content, deleting what it held, for content of another kind (a chart where a
// placeholder was, or the other way round).
void clearSectionContent(ReportSectionCard *card);
bool heroSideBySide(int innerWidth);

// A plain-text label in the given colour and size.
QLabel *reportLabel(const QString &text, const QColor &colour, int pixelSize, bool bold, QWidget *parent);

// A scrolling column for a report's sections.
QWidget *reportColumn(const QList<QWidget *> &sections, QWidget *parent);

} // namespace performance_parts

#pragma once

#include <functional>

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
// What a section card shows: its figures, or a placeholder saying there are none (none, with icon). Its content
// is built again only when that changes, or while the card is empty: forget() lets go of the widgets it held,
// build() makes the figures' widgets. Whether it shows figures.
bool showFiguresOrNone(ReportSectionCard *card, bool figures, bool figuresBuilt, const std::function<void()> &forget,
                       const std::function<void()> &build, const QString &none, const char *icon = nullptr);
bool heroSideBySide(int innerWidth);

// A plain-text label in the given colour and size.
QLabel *reportLabel(const QString &text, const QColor &colour, int pixelSize, bool bold, QWidget *parent);

// A scrolling column for a report's sections.
QWidget *reportColumn(const QList<QWidget *> &sections, QWidget *parent);

} // namespace performance_parts

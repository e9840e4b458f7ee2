/*
 * Builds widgets once and fills them afterwards: heroCard() and kpiRow() make empty tiles and
 * cards, and show() on the struct they return only hands these new contents. The structs hold
 * plain pointers while the widgets belong to their Qt parents, so a struct must not be used once
 * its card or row is gone. showFiguresOrNone() switches a section between figures and a
 * placeholder, and reportColumn() stacks finished sections in a scroller.
 */
#include "Features/reporting_features/performance_features/presentation/performance_report_parts.h"

#include "Features/reporting_features/shared/presentation/report_cards.h"
#include "Features/reporting_features/shared/presentation/report_charts.h"
#include "Features/reporting_features/shared/presentation/report_layout.h"
#include "core/widgets/wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace performance_parts {

bool heroSideBySide(int innerWidth) { return innerWidth >= 900; }

QLabel *reportLabel(const QString &text, const QColor &colour, int pixelSize, bool bold, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and a text that looks like markup would be rendered
    // as such.
    label->setTextFormat(Qt::PlainText);
    // HexArgb keeps the alpha of a translucent colour, which the default name() drops.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; }")
                             .arg(colour.name(QColor::HexArgb))
                             .arg(pixelSize)
                             .arg(bold ? 700 : 400));
    return label;
}

HeroCard heroCard(RingChart *gauge, qsizetype tileCount, QWidget *parent) {
    const ReportPalette palette = ReportPalette::current();
    HeroCard hero;
    auto *card = new ReportSectionCard(nullptr, QString(), QString(), QColor(), parent);
    card->setObjectName(QStringLiteral("heroCard"));
    hero.card = card;

    auto *gaugeColumn = new QWidget;
    gaugeColumn->setFixedWidth(280);
    auto *gaugeLayout = new QVBoxLayout(gaugeColumn);
    gaugeLayout->setContentsMargins(0, 0, 0, 0);
    gaugeLayout->setSpacing(12);
    gauge->setFixedSize(200, 200);
    // Adding the gauge makes it a child of gaugeColumn, which deletes it from then on; the caller
    // keeps only a pointer for setting its figures.
    gaugeLayout->addWidget(gauge, 0, Qt::AlignHCenter);
    hero.gaugeLine = reportLabel(QString(), palette.textSecondary, 13, false, gaugeColumn);
    hero.gaugeLine->setObjectName(QStringLiteral("gaugeLine"));
    hero.gaugeLine->setAlignment(Qt::AlignCenter);
    // Of a fixed size, so that a new line of figures does not lay out the whole report again.
    hero.gaugeLine->ensurePolished();
    // The label is still empty, so the hint gives the height of one line in the 13 px font of its
    // style sheet. Later texts have to fit one line of 280 px.
    hero.gaugeLine->setFixedSize(gaugeColumn->width(), hero.gaugeLine->sizeHint().height());
    gaugeLayout->addWidget(hero.gaugeLine);

    auto *divider = new QWidget;
    divider->setFixedSize(1, 180);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(palette.border.name(QColor::HexArgb)));

    auto *indicators = new QWidget;
    auto *indicatorColumn = new QVBoxLayout(indicators);
    indicatorColumn->setContentsMargins(0, 0, 0, 0);
    indicatorColumn->setSpacing(12);
    indicatorColumn->addWidget(
        reportLabel(QStringLiteral("Live indicators"), palette.textPrimary, 15, true, indicators));
    auto *wrap = new WrapLayout(14, 14, nullptr, WrapLayout::RowAlignment::start);
    for (qsizetype i = 0; i < tileCount; ++i) {
        auto *tile = new CreativeIndicatorTile(indicators);
        wrap->addWidget(tile);
        hero.tiles << tile;
    }
    indicatorColumn->addLayout(wrap);
    indicatorColumn->addStretch(1);

    // The first number of each pair is a position in the widget list below: gauge column 0,
    // divider 1, indicators 2. The stacked form leaves out the divider, which only makes sense
    // between two columns.
    const ResponsiveReportGrid::Arrangement side{{{{0, 0}, {1, 0}, {2, 1}}}, false};
    const ResponsiveReportGrid::Arrangement stacked{{{{0, 1}}, {{2, 1}}}, false};
    // The function returns a position in {stacked, side}, so the order of that list matters: a
    // width of 899 gives 0, stacked, and 900 gives 1, side by side.
    auto *grid = new ResponsiveReportGrid(
        {gaugeColumn, divider, indicators}, {stacked, side}, [](int width) { return heroSideBySide(width) ? 1 : 0; },
        24, card);
    grid->setObjectName(QStringLiteral("heroGrid"));
    card->content()->addWidget(grid);
    return hero;
}

void HeroCard::show(const QString &line, const QList<CreativeIndicatorTile::Content> &contents) const {
    if (gaugeLine->text() != line)
        gaugeLine->setText(line);
    // Contents go to tiles by position. A shorter list leaves the remaining tiles as they were,
    // and surplus contents are ignored.
    for (qsizetype i = 0; i < std::min(tiles.size(), contents.size()); ++i)
        tiles[i]->setContent(contents[i]);
}

KpiRow kpiRow(qsizetype count, QWidget *parent) {
    KpiRow kpis;
    kpis.row = new QWidget(parent);
    auto *layout = new QHBoxLayout(kpis.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (qsizetype i = 0; i < count; ++i) {
        auto *card = new KpiCard(kpis.row);
        // The same stretch for each card is what shares the row's width out equally.
        layout->addWidget(card, 1);
        kpis.cards << card;
    }
    return kpis;
}

void KpiRow::show(const QList<KpiCard::Content> &contents) const {
    for (qsizetype i = 0; i < std::min(cards.size(), contents.size()); ++i)
        cards[i]->setContent(contents[i]);
}

namespace {

// Empties a layout, nested ones included, and deletes the widgets at once, so no pointer to them
// may be used afterwards. The widget has to be fetched before its item is deleted; for a spacer or
// an inner layout it is null, and deleting null does nothing.
void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item->widget();
        delete item;
    }
}

} // namespace

bool showFiguresOrNone(ReportSectionCard *card, bool figures, bool figuresBuilt, const std::function<void()> &forget,
                       const std::function<void()> &build, const QString &none, const char *icon) {
    // When the kind of content stays the same nothing is built, so new values must reach the
    // existing widgets by the caller's own hand. The count test lets the first call through even
    // if both flags are equal, as with false and false on a new card.
    if (card->content()->count() > 0 && figures == figuresBuilt)
        return figures;
    // Content of another kind (a chart where a placeholder was, or the other way round): the old goes.
    clearLayout(card->content());
    // Has to come after the old widgets are deleted and before build(): later, it would drop the
    // pointers to the new ones.
    forget();
    if (figures)
        build();
    else
        card->content()->addWidget(reportPlaceholder(none, icon, card));
    // The caller passes this back as figuresBuilt the next time.
    return figures;
}

QWidget *reportColumn(const QList<QWidget *> &sections, QWidget *parent) {
    auto *scroller = new QScrollArea(parent);
    scroller->setObjectName(QStringLiteral("reportScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // The column follows the width of the viewport. As the horizontal bar is off, a section whose
    // minimum width is larger is cut off, not scrolled.
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent by not filling, not by a style sheet: a sheet here would restyle every widget of the report
    // each time one is built (a third of building the outbound page).
    scroller->viewport()->setAutoFillBackground(false);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("reportColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(32, 8, 32, 32);
    layout->setSpacing(20);
    for (QWidget *section : sections)
        layout->addWidget(section);
    // Takes up the spare height, so that a short report stays at the top instead of being spread
    // over the page.
    layout->addStretch(1);
    scroller->setWidget(column);
    column->setAutoFillBackground(false); // setWidget turns it on
    return scroller;
}

} // namespace performance_parts

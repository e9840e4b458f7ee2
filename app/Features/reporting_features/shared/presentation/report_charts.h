#pragma once

#include "Features/reporting_features/shared/presentation/report_paint.h"

#include <QList>
#include <QPixmap>
#include <QString>

class QVariantAnimation;

// One coloured part of a ring.
struct RingSegment {
    double value = 0;
    QColor colour;
    friend bool operator==(const RingSegment &, const RingSegment &) = default;
};

// An arc of a ring in degrees, measured clockwise from twelve o'clock.
struct RingArc {
    double start = 0;
    double span = 0;
    QColor colour;
};

// A ring on the shorter side of its box: either segments sharing a total (a donut) or one progress arc (a
// gauge) that moves to a new value over an eased animation. Figures in its centre are painted with it.
class RingChart : public PaintedReportPiece {
    Q_OBJECT
public:
    struct Style {
        qreal inset = 10;  // from the box's half shorter side to the ring's middle
        qreal stroke = 18; // ring width
        bool roundCaps = false;
        qreal gapRadians = 0;       // taken off the end of every segment
        bool sweepGradient = false; // the progress arc from 60 % of its colour at the top to full
    };
    struct Centre {
        QString value;
        QString caption;
        QString pill;
        QColor pillColour;
        int valueSize = 28;
        friend bool operator==(const Centre &, const Centre &) = default;
    };

    RingChart(Style style, QWidget *parent = nullptr);

    void setTrack(const QColor &track);
    // Segments with a value of 0 or less take no room; nothing is drawn but the track while total < 1.
    void setSegments(const QList<RingSegment> &segments, double total);
    // The arc moves from where it stands to target (clamped to 0..1) over durationMs, eased out cubically.
    void setProgress(double target, const QColor &colour, int durationMs);
    void setCentre(const Centre &centre);

    QList<RingArc> arcs() const;
    double progressTarget() const { return target_; }
    const Centre &centre() const { return centre_; }

protected:
    void paintPicture(QPainter &painter, QSize size) override;

private:
    Style style_;
    QColor track_;
    QList<RingSegment> segments_;
    double total_ = 0;
    bool progressMode_ = false;
    double from_ = 0;
    double target_ = 0;
    QColor arcColour_;
    QVariantAnimation *motion_;
    Centre centre_;
};

// One bar of a BarStrip: the full height stands for total, the front bar for part of it.
struct BarStripItem {
    QString label; // under the bar
    QString tooltip;
    double total = 0;
    double part = 0;
    friend bool operator==(const BarStripItem &, const BarStripItem &) = default;
};

// Bars in equal shares of the width, each with its total above and its label below; bars grow from 0 over
// 700 ms whenever the items change. Behind, the total in the colour at 25 %; in front, the part, shaded from
// the colour at the foot to 70 % at the top.
class BarStrip : public PaintedReportPiece {
    Q_OBJECT
public:
    explicit BarStrip(QWidget *parent = nullptr);
    void setItems(const QList<BarStripItem> &items, double scale, const QColor &colour);
    const QList<BarStripItem> &items() const { return items_; }
    double scale() const { return scale_; }
    // The height of item index's total bar in pixels, once grown.
    double barHeight(int index) const;

protected:
    void paintPicture(QPainter &painter, QSize size) override;
    bool event(QEvent *event) override;

private:
    QRectF chartArea(QSize size) const;
    QList<BarStripItem> items_;
    double scale_ = 1;
    QColor colour_;
    QVariantAnimation *growth_;
};

// Rows of a swatch, a label at the start and a figure at the end.
struct LegendEntry {
    QColor colour;
    QString label;
    QString figure;
    friend bool operator==(const LegendEntry &, const LegendEntry &) = default;
};

class ReportLegend : public PaintedReportPiece {
    Q_OBJECT
public:
    enum class Swatch { dot, square };
    explicit ReportLegend(Swatch swatch, QWidget *parent = nullptr);
    void setEntries(const QList<LegendEntry> &entries);
    const QList<LegendEntry> &entries() const { return entries_; }
    QSize sizeHint() const override;

protected:
    void paintPicture(QPainter &painter, QSize size) override;

private:
    Swatch swatch_;
    QList<LegendEntry> entries_;
};

// A table painted in bands of rows, each band a cached picture painted when it first comes into view.
struct ReportColumn {
    QString title;
    int weight = 1;     // share of the width left after the fixed columns
    int fixedWidth = 0; // when set, the column's width
    Qt::Alignment alignment = Qt::AlignLeading;
};

struct ReportCell {
    enum class Kind { text, rankBadge, avatar, bar, pill, dotText };
    Kind kind = Kind::text;
    QString text;
    QString detail; // the second line of an avatar cell
    QString mark;   // the letter in an avatar
    QColor colour;  // the text's, or the badge's, bar's, pill's or dot's
    double fraction = 0;
    bool bold = false;
    friend bool operator==(const ReportCell &, const ReportCell &) = default;
};

class ReportTable : public QWidget {
    Q_OBJECT
public:
    struct Look {
        int rowHeight = 52;
        int headerHeight = 40;
        QColor headerFill;    // none when invalid
        QColor headerText;    // the secondary text colour when invalid
        bool stripes = false; // odd rows on the surface colour at 30 %
        friend bool operator==(const Look &, const Look &) = default;
    };
    using Row = QList<ReportCell>;

    explicit ReportTable(QWidget *parent = nullptr);
    void setColumns(const QList<ReportColumn> &columns, const Look &look);
    void setRows(const QList<Row> &rows);
    const QList<Row> &rows() const { return rows_; }
    int paintCount() const { return paintCount_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int bandRows = 16;
    void invalidate();
    QList<QRectF> cellRects(qreal top, qreal height) const;
    void paintHeader(QPainter &painter) const;
    void paintRow(QPainter &painter, int index, qreal top) const;
    void paintCell(QPainter &painter, const ReportCell &cell, const QRectF &rect, Qt::Alignment alignment) const;
    const QPixmap &band(int index);

    QList<ReportColumn> columns_;
    Look look_;
    QList<Row> rows_;
    QList<QPixmap> bands_;
    QPixmap header_;
    int paintCount_ = 0;
};

#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

class QScrollArea;

// One bar series: its name, one value per label, its colour.
struct BarSeries {
    QString name;
    QList<int64_t> values;
    QColor colour;
    friend bool operator==(const BarSeries &, const BarSeries &) = default;
};

// Grouped bars on a common baseline, one group per label, one bar per series (16 px wide, 1 px apart, top
// corners rounded), scaled to the largest value of any series (100 when all are 0), each bar 4 to 200 px high.
// Labels stand under their groups, turned to read upwards, cut to 8 characters and "...". Only the exposed part
// is painted, and a repaint of the same part without a data change reuses the last picture.
class BarCanvas : public QWidget {
public:
    explicit BarCanvas(QWidget *parent = nullptr);
    void setData(QStringList labels, QList<BarSeries> series);

    int groupCount() const { return int(labels_.size()); }
    // Bar heights in px, per group, in series order.
    QList<QList<int>> barHeights() const;
    QStringList shownLabels() const;
    static QString shortLabel(const QString &label);

    static constexpr int barWidth = 16;
    static constexpr int barGap = 1;
    static constexpr int groupGap = 14;
    static constexpr int maxBar = 200;
    static constexpr int minBar = 4;
    static constexpr int labelBand = 56;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int groupWidth() const;
    int64_t scaleMax() const;

    QStringList labels_;
    QList<BarSeries> series_;
    QPixmap cache_;
    QRect cacheRect_;
};

// The legend (a square and the name of each series, wrapping onto more lines when narrow) above a sideways
// scrolling BarCanvas.
class BarChart : public QWidget {
public:
    explicit BarChart(QWidget *parent = nullptr);
    void setData(QStringList labels, QList<BarSeries> series);
    BarCanvas *canvas() const { return canvas_; }

private:
    QWidget *legend_;
    QScrollArea *scroll_;
    BarCanvas *canvas_;
};

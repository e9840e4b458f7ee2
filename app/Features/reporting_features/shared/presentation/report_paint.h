#pragma once

#include "core/widgets/cached_picture.h"

#include <QColor>
#include <QWidget>

class QGradient;
class QPainter;

// The colours the report pages share, for the theme in effect.
struct ReportPalette {
    bool dark = false;
    QColor cardBg;
    QColor border;
    QColor textPrimary;
    QColor textSecondary;
    QColor surfaceBg;

    static ReportPalette current();
};

QColor reportAlpha(QColor colour, qreal alpha);
// widget's font at pixelSize, bold or not.
QFont reportFont(const QWidget *widget, int pixelSize, bool bold);
// rect, laid out from the left, mirrored within widget's width when it lays out right to left.
QRectF reportVisualRect(const QWidget *widget, const QRectF &rect);

// Outlines of the report icons on a 24 × 24 grid (see line_icon).
namespace report_icon {
extern const char *const filter;
extern const char *const award;
extern const char *const barChart;
extern const char *const pieChart;
extern const char *const trendUp;
extern const char *const trendDown;
extern const char *const clock;
extern const char *const users;
extern const char *const user;
extern const char *const layers;
extern const char *const activity;
extern const char *const phoneIn;
extern const char *const phoneOut;
extern const char *const check;
extern const char *const close;
extern const char *const chevronDown;
extern const char *const calendar;
extern const char *const refresh;
extern const char *const search;
extern const char *const alert;
extern const char *const inbox;
extern const char *const zap;
} // namespace report_icon

void paintReportIcon(QPainter &painter, const QRectF &rect, const char *outline, const QColor &colour,
                     qreal strokeWidth = 2.0);

// The rounded, bordered frame of a card or bar over widget's rect. It is drawn as nine tiles from a small
// shared picture of its corners, so a report built anew copies its frames instead of filling large
// antialiased shapes again, pixel for pixel the same.
void paintReportFrame(QPainter &painter, const QWidget *widget, qreal radius, const QColor &fill, const QColor &border);

// text in box, filled with gradient (in painter's coordinates) as a pen of that gradient would fill it, in
// painter's font. Qt's raster engine hands a glyph run in a gradient to its thread pool and waits for it, which
// held a repaint for milliseconds whenever other work had the cores; here the glyphs go in one colour on a layer
// the size of the text, which is then coloured and copied, each step too small to be handed out. A scaled or
// rotated painter keeps the pen.
void paintGradientText(QPainter &painter, const QRectF &box, int flags, const QString &text, const QGradient &gradient);

// A report widget painted once per change of what it shows, its size or the theme; a repaint in between is a
// copy of the picture. Widgets too large for one picture keep their own cache (see ReportTable).
class PaintedReportPiece : public QWidget {
    Q_OBJECT
public:
    // How many times the picture was painted anew (a repaint without a change does not count).
    int paintCount() const { return paintCount_; }
    // Paints the picture now, at the present size, unless it is painted already: a widget built before it shows
    // then costs a copy, and its shared backgrounds and glyphs are ready for the figures that replace these.
    void paintAhead();

protected:
    explicit PaintedReportPiece(QWidget *parent);
    // What is shown changed: paint the picture again at the next repaint.
    void refresh();
    virtual void paintPicture(QPainter &painter, QSize size) = 0;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    CachedPicture picture_;
    int paintCount_ = 0;
};

#pragma once

#include "Features/reporting_features/shared/presentation/report_paint.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QDateTime>

#include <functional>
#include <optional>

class CubitBase;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class RingChart;
namespace crm_compact {
class PullList;
}

// The pieces the compact report dashboards are built from.
namespace compact_report {

// "Showing all available data" without both dates; "Mar 1, 2024", or "Mar 1, 2024 → Mar 31, 2024".
QString rangeText(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to);
// fraction × 100 rounded to a whole number, halves away from zero.
int roundedPercent(double fraction);
// The first characters of the first two words of text, upper-cased; "?" without a word.
QString initials(const QString &text);
// The date panel's "yyyy-M-d HH:mm:ss" text read as a wall-clock time (DateRangeDraft::wallClock); none when it does
// not read.
std::optional<QDateTime> readPanelDate(const QString &text);
QString panelDateText(const QDateTime &date);

// One weighted part of a CompactBar.
struct BarPart {
    double weight = 0;
    QColor colour;
    friend bool operator==(const BarPart &, const BarPart &) = default;
};

// A rounded bar split into parts by weight over a total (the sum of the weights when 0); what the parts leave
// of the total is the empty track. Painted once per change.
class CompactBar : public PaintedReportPiece {
    Q_OBJECT
public:
    CompactBar(const QList<BarPart> &parts, double total, int height, QWidget *parent);
    // A single fill of fraction (clamped to 0..1).
    static CompactBar *fill(double fraction, const QColor &colour, int height, QWidget *parent);
    const QList<BarPart> &parts() const { return parts_; }
    // The share of the width each part takes.
    QList<double> widths() const;

protected:
    void paintPicture(QPainter &painter, QSize size) override;

private:
    QList<BarPart> parts_;
    double total_;
};

// A 38 × 38 round button in white at 14 % with a white icon, or a spinner while busy (it still takes taps).
class RoundIconButton : public QAbstractButton {
    Q_OBJECT
public:
    RoundIconButton(const char *icon, bool busy, QWidget *parent);
    bool isBusy() const { return busy_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const char *icon_;
    bool busy_;
};

struct MiniStat {
    const char *icon = nullptr;
    QString label;
    QString value;
};

// The coloured head of a dashboard: back (when there is a page to return to) and refresh, title and range, and
// the answer ring with the headline, a summary line and two small figures beside it.
struct HeroContent {
    QString title;
    QString range;
    double ring = 0;
    QColor ringColour;
    QString ringCaption;
    bool loading = false;
    QString headline;
    QString summary;
    QList<MiniStat> stats;
    QColor from;
    QColor to;
};

class CompactReportHero : public QWidget {
    Q_OBJECT
public:
    CompactReportHero(const HeroContent &content, std::function<void()> refresh, QWidget *parent);
    RoundIconButton *refreshButton() const { return refresh_; }
    RingChart *ring() const { return ring_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor from_;
    QColor to_;
    RoundIconButton *refresh_;
    RingChart *ring_;
};

// A figure tile: an icon tile in the colour, the value over the label; with a share, a thin bar and its text.
struct KpiContent {
    KpiContent(QString label, QString value, const char *icon, QColor colour, std::optional<double> share = {},
               QString shareText = {})
        : label(std::move(label)), value(std::move(value)), icon(icon), colour(colour), share(share),
          shareText(std::move(shareText)) {}
    QString label;
    QString value;
    const char *icon = nullptr;
    QColor colour;
    std::optional<double> share;
    QString shareText;
    friend bool operator==(const KpiContent &, const KpiContent &) = default;
};

class CompactKpiCard : public PaintedReportPiece {
    Q_OBJECT
public:
    CompactKpiCard(const KpiContent &content, QWidget *parent);
    const KpiContent &content() const { return content_; }

protected:
    void paintPicture(QPainter &painter, QSize size) override;

private:
    KpiContent content_;
};

// Tiles two to a row, 10 apart, each widthPerHeight times as wide as high.
class CompactKpiGrid : public QWidget {
    Q_OBJECT
public:
    CompactKpiGrid(const QList<KpiContent> &tiles, double widthPerHeight, QWidget *parent);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<CompactKpiCard *> cards_;
    double ratio_;
};

// A wrapping legend of colour squares and labels.
QWidget *legend(const QList<std::pair<QColor, QString>> &entries, QWidget *parent);
// "12 Ans": the count bold over a tint of the colour.
QWidget *pillCount(const QString &label, int64_t count, const QColor &colour, QWidget *parent);
// An icon tile in the colour, the label and the value at the end.
QWidget *breakdownRow(const char *icon, const QString &label, const QString &value, const QColor &colour,
                      QWidget *parent);
// A text in the primary or secondary colour, plain, one line with an ellipsis unless wrap.
QLabel *text(const QString &text, int pixelSize, bool bold, bool muted, QWidget *parent);

// A horizontally scrolling row of filter chips, 42 px high; the chips go into *row.
QWidget *chipStrip(const QString &name, QHBoxLayout **row, QWidget *parent);
// Runs render on a later turn after each change of holder (a change may come from a part of the view being
// rebuilt). error, when given, reads each new state as it is emitted; the text it gives shows in a red bar.
void followHolder(QWidget *view, CubitBase *holder, std::function<void()> render,
                  std::function<std::optional<QString>()> error = {});
// Runs run once, after the first frame of view, when view is still shown then.
void afterFirstFrame(QWidget *view, std::function<void()> run);

// The scroll of a dashboard: dragging scrolls (mouse too), a pull past the top runs refresh. Its sections are
// rebuilt from each new state; the scroll position stays.
class CompactDashboardScroll : public QWidget {
    Q_OBJECT
public:
    CompactDashboardScroll(std::function<void()> refresh, QWidget *parent);
    // One that fills view, which it lays out.
    static CompactDashboardScroll *filling(QWidget *view, std::function<void()> refresh);
    crm_compact::PullList *list() const { return list_; }
    // Ends the pull's spinner once reload completes.
    void endPullAfter(QCoro::Task<void> reload);
    // Ends the pull's spinner without waiting for the answer.
    void endPullNow();
    // Replaces the sections with those build adds to the column.
    void rebuild(const std::function<void(QVBoxLayout *column, QWidget *content)> &build);

private:
    crm_compact::PullList *list_;
};

} // namespace compact_report

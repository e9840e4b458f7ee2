#pragma once

#include <QElapsedTimer>
#include <QRectF>
#include <QStringList>
#include <QWidget>

class QVariantAnimation;

// The overview while no dashboard data is there: the dashboard tile growing in, "Loading Dashboard" and its
// line rising and fading in, a running bar, and four placeholder cards fading in one after another. The
// entrance plays once, from when the view is first shown; the bar runs while it is shown and waiting.
// Once a fetch has failed it waits no longer: the failure stands in place of the title and its line, and
// the bar is gone, until the failure is cleared.
class DashboardLoadingView : public QWidget {
public:
    explicit DashboardLoadingView(QWidget *parent = nullptr);

    // The failure of the last fetch, before any data arrived; empty: still waiting.
    void setProblem(const QString &text);
    QString problem() const { return problem_; }

    // The texts under the tile, from the top: the title and its line, or the failure.
    QStringList shownTexts() const;
    // The failure as drawn: its lines, wrapped to the view's width, and the box they fill. A failure longer than
    // the view has room for ends its last line with "…" and shows whole as the view's tooltip.
    QStringList problemLines() const { return problemText().lines; }
    QRectF problemBox() const { return problemText().box; }
    // Whether it still moves: the running bar, or the entrance playing out.
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct ProblemText {
        QStringList lines;
        QRectF box;
        bool elided = false;
    };
    ProblemText problemText() const;
    QFont problemFont() const;
    // The failure's own direction, from its first letter that has one.
    Qt::LayoutDirection problemDirection() const;
    void updateToolTip();
    // Where the texts under the tile begin.
    qreal textTop(qreal textHeight) const;
    static constexpr int entranceMs = 800; // the longest of the entrance's parts
    qreal progressOf(int delayMs, int durationMs) const;
    bool entranceOver() const;

    QVariantAnimation *ticker_;
    QElapsedTimer since_;
    QString problem_;
};

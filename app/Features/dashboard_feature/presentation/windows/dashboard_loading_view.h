#pragma once

#include <QElapsedTimer>
#include <QWidget>

class QVariantAnimation;

// The overview while no dashboard data is there: the dashboard tile growing in, "Loading Dashboard" and its
// line rising and fading in, a running bar, and four placeholder cards fading in one after another. The
// entrance plays once, from when the view is first shown; the bar runs while it is shown.
class DashboardLoadingView : public QWidget {
public:
    explicit DashboardLoadingView(QWidget *parent = nullptr);

    // Shown when a refresh failed before any data arrived; empty hides it.
    void setProblem(const QString &text);
    QString problem() const { return problem_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    qreal progressOf(int delayMs, int durationMs) const;

    QVariantAnimation *ticker_;
    QElapsedTimer since_;
    QString problem_;
};

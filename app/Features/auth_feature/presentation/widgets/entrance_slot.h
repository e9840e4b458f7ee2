#pragma once

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;

// Holds one part of a screen while it enters: the part fades in and slides up into place over its own
// sub-intervals of a shared entrance progress (0 to 1), both on an ease-out curve. Sizes follow the part.
class EntranceSlot : public QWidget {
public:
    struct Interval {
        double begin = 0;
        double end = 1;
    };

    // slideFrom: the starting offset as a fraction of the part's height (0: no slide).
    EntranceSlot(QWidget *part, double slideFrom, Interval slide, Interval fade, QWidget *parent = nullptr);

    void setProgress(double progress);
    QWidget *part() const { return part_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    // The eased value of progress within interval.
    static double easeOutWithin(double progress, Interval interval);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QWidget *part_;
    double slideFrom_;
    Interval slide_;
    Interval fade_;
    double progress_ = 1.0;
    QPointer<QGraphicsOpacityEffect> opacity_;
};

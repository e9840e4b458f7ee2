#pragma once

#include <QWidget>

class QVariantAnimation;

// The green "LIVE" chip: a 10-px dot behind which a 12-px disc grows to 1.8 times its size while fading
// out, once every 1.5 s, for as long as the chip is shown.
class PulseIndicator : public QWidget {
public:
    explicit PulseIndicator(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {78, 30}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *controller_;
    qreal progress_ = 0;
};

// The grey "IDLE" chip shown when no call is live.
class IdleChip : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {72, 30}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

#pragma once

#include <QObject>

class QVariantAnimation;

// The screen's 20-second background animation, 0 to 1 and again from 0, shared by every decoration.
// Ticks are thinned to about 30 a second: the decorations move a few pixels over the whole run.
class BackgroundAnimation : public QObject {
    Q_OBJECT
public:
    static constexpr int durationMs = 20000;

    explicit BackgroundAnimation(QObject *parent = nullptr);

    double value() const { return value_; }
    // Tests and screenshots hold the decorations at a chosen place.
    void stopAt(double value);

Q_SIGNALS:
    void ticked();

private:
    QVariantAnimation *animation_;
    double value_ = 0;
};

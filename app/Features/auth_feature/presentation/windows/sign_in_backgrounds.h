#pragma once

#include <QWidget>

class BackgroundAnimation;

// Two soft green glows drifting behind the medium layout.
class AnimatedBackgroundPatterns : public QWidget {
public:
    AnimatedBackgroundPatterns(BackgroundAnimation &animation, QWidget *parent = nullptr);

    struct Glow {
        QRectF rect;
        QColor inner;
        QColor middle;
    };
    // Where the two glows are in a window of the given size at the animation value.
    static QList<Glow> glows(QSizeF window, double value);
    // Where a glow's picture is copied: at whole pixels, so a tick that moves no glow by a whole
    // pixel repaints nothing.
    static QRect placement(const Glow &glow);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BackgroundAnimation &animation_;
};

// The curved band and the dot grid at the top of the compact layout.
class CompactBackgroundDecoration : public QWidget {
public:
    CompactBackgroundDecoration(bool dark, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool dark_;
};

#pragma once

#include <QImage>
#include <QWidget>

class QVariantAnimation;

// Logo and text sizes of the splash for the window's width.
struct SplashSizes {
    int logo;
    int title;
    int subtitle;

    static SplashSizes forWidth(qreal windowWidth);
    bool operator==(const SplashSizes &) const = default;
};

// The desktop splash: rising green waves, the logo springing in and breathing, the product name
// fading up, a loading bar and the version line. Every animation is a child of the view, so all
// of them stop and go away with it.
class WindowsSplashView : public QWidget {
    Q_OBJECT
public:
    explicit WindowsSplashView(QWidget *parent = nullptr);

    const QString &versionText() const { return version_; }
    QList<QVariantAnimation *> animations() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void startLoops();
    void paintBackground(QPainter &painter, bool dark, qreal wave, qreal pulse) const;
    void paintLogo(QPainter &painter, const QRectF &box, bool dark, qreal glow) const;
    void paintLoading(QPainter &painter, QPointF topCentre, bool dark) const;
    void paintFooter(QPainter &painter, bool dark) const;

    QImage logo_;
    QString version_;
    QVariantAnimation *logoAnimation_;
    QVariantAnimation *fadeAnimation_;
    QVariantAnimation *pulseAnimation_;
    QVariantAnimation *waveAnimation_;
    QVariantAnimation *loadingAnimation_;
};

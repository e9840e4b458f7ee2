#pragma once

#include "Features/auth_feature/presentation/widgets/box_shadow.h"
#include "core/widgets/cached_picture.h"

class BackgroundAnimation;

// The brand beside the form in the wide layout: logo, welcome, product name, features and figures over a
// green gradient with drifting circles.
class BrandingPanel : public ShadowHost {
public:
    static constexpr double circleScale = 1.0;

    BrandingPanel(BackgroundAnimation &animation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BackgroundAnimation &animation_;
    CachedPicture background_;
};

// The narrow brand column of the medium layout.
class CompactBrandingSidebar : public ShadowHost, public BoxShadowSource {
public:
    static constexpr int sidebarWidth = 280;
    static constexpr double circleScale = 0.6;

    CompactBrandingSidebar(BackgroundAnimation &animation, QWidget *parent = nullptr);

    std::optional<BoxShadow> boxShadow() const override;

protected:
    const QWidget *shadowWidget() const override { return this; }
    void paintEvent(QPaintEvent *event) override;

private:
    BackgroundAnimation &animation_;
    CachedPicture background_;
};

// The white box holding the logo, with its shadow.
class LogoBox : public QWidget, public BoxShadowSource {
public:
    LogoBox(int logoSize, int inset, qreal radius, BoxShadow shadow, QWidget *parent = nullptr);

    std::optional<BoxShadow> boxShadow() const override { return shadow_; }
    // The logo image of the application's assets (empty when it cannot be read).
    static QPixmap logo();
    // The logo smoothly scaled once to side × side logical pixels: scaling on every paint costs
    // more than the rest of the paint.
    static QPixmap logo(int side, qreal devicePixelRatio);

protected:
    const QWidget *shadowWidget() const override { return this; }
    void paintEvent(QPaintEvent *event) override;

private:
    int logoSize_;
    qreal radius_;
    BoxShadow shadow_;
};

/*
 * Paints the compact splash afresh on each paint event: a background by theme, then the logo,
 * which is loaded once in the constructor. Without a readable logo only the background shows.
 */
#include "Features/splash_feature/presentation/mobile/mobile_splash_view.h"

#include "core/app/app_environment.h"
#include "core/theme/c_colors.h"
#include "core/theme/t_helper_functions.h"

#include <QPainter>

MobileSplashView::MobileSplashView(QWidget *parent)
    : QWidget(parent), logo_(AppEnvironment::assetPath(QStringLiteral("assets/logos/logo.png"))) {
    setObjectName(QStringLiteral("MobileSplashView"));
}

void MobileSplashView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), THelperFunctions::isDarkMode(this) ? CColors::darkContainer : QColor(0xF5, 0xF5, 0xF5));
    if (logo_.isNull())
        return;
    // Half the width wide, stretched to fill its box.
    const qreal side = width() / 2.0;
    // A 400 by 800 view gives a side of 200, placed at (100, 300).
    painter.drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side), logo_);
}

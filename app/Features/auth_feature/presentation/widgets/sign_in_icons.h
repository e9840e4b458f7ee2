#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>

class QPainter;

// Line icons of the sign-in screens, drawn from small SVG outlines in any colour.
enum class SignInIcon {
    building,
    mail,
    lock,
    eye,
    eyeOff,
    server,
    cloud,
    phoneCall,
    shield,
    devices,
    users,
    check,
    close,
    chevronLeft,
    chevronRight,
    arrowRight,
    errorOutline,
    business,
    warning,
    personRemove,
    qrCode,
    cameraOff,
    trash,
};

namespace signin {

// The icon at size × size logical pixels for a screen of the given pixel ratio; cached.
QPixmap iconPixmap(SignInIcon icon, int size, const QColor &color, qreal devicePixelRatio = 1.0,
                   qreal strokeWidth = 1.8);
void paintIcon(QPainter &painter, const QRectF &rect, SignInIcon icon, const QColor &color, qreal strokeWidth = 1.8);

} // namespace signin

/*
 * Paints pictures into pixmaps at device resolution and hands them out again until their size or
 * pixel ratio changes. CachedPicture keeps one picture for its owner, while sharedPicture keeps a
 * program-wide cache found by key.
 */
#include "core/widgets/cached_picture.h"

#include <QCache>
#include <QPainter>
#include <QtMath>

namespace {

QPixmap paintPicture(QSize size, qreal devicePixelRatio, const CachedPicture::PaintFunction &paint,
                     bool opaque = false) {
    // Rounded up so no edge is cut: 101 logical pixels at a ratio of 1.25 need 126.25, so 127.
    QPixmap picture(qCeil(size.width() * devicePixelRatio), qCeil(size.height() * devicePixelRatio));
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(opaque ? Qt::black : Qt::transparent);
    QPainter painter(&picture);
    paint(painter, size);
    return picture;
}

} // namespace

const QPixmap &CachedPicture::at(QSize size, qreal devicePixelRatio) {
    if (picture_.isNull() || size != size_ || devicePixelRatio != devicePixelRatio_) {
        picture_ = paintPicture(size, devicePixelRatio, paint_, opaque_);
        size_ = size;
        devicePixelRatio_ = devicePixelRatio;
    }
    return picture_;
}

QPixmap sharedPicture(const QString &key, QSize size, qreal devicePixelRatio,
                      const CachedPicture::PaintFunction &paint) {
    // Each picture is inserted at the default cost of 1, so up to 64 stay and the least recently
    // used go first.
    static QCache<QString, QPixmap> pictures(64);
    // The paint function is not part of the key, so anything that changes the drawing, such as a
    // colour, must be in it.
    const QString fullKey =
        QStringLiteral("%1/%2x%3@%4").arg(key).arg(size.width()).arg(size.height()).arg(devicePixelRatio);
    if (const QPixmap *cached = pictures.object(fullKey))
        return *cached;
    auto *picture = new QPixmap(paintPicture(size, devicePixelRatio, paint));
    pictures.insert(fullKey, picture);
    return *picture;
}

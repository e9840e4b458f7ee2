/*
 * Covers the area with a picture of its old look, applies the change underneath, then fades the
 * picture out.
 */
#include "core/theme/theme_cross_fade.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QWidget>

void crossFade(QWidget *area, std::chrono::milliseconds duration, const std::function<void()> &change) {
    if (!area || !area->isVisible() || area->size().isEmpty() || duration.count() <= 0) {
        // change runs in every case, even with a null area or a zero duration; only the fade is
        // skipped.
        change();
        return;
    }
    auto *snapshot = new QLabel(area);
    snapshot->setObjectName(QStringLiteral("themeCrossFade"));
    snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Must be grabbed before change() runs, or the picture would already show the new look.
    snapshot->setPixmap(area->grab());
    snapshot->setGeometry(area->rect());
    snapshot->show();
    snapshot->raise();

    // Runs synchronously and must leave area alive, because its child snapshot is used afterwards.
    change();

    auto *opacity = new QGraphicsOpacityEffect(snapshot);
    opacity->setOpacity(1.0);
    snapshot->setGraphicsEffect(opacity);
    auto *fade = new QPropertyAnimation(opacity, "opacity", snapshot);
    fade->setDuration(int(duration.count()));
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    QObject::connect(fade, &QPropertyAnimation::finished, snapshot, &QObject::deleteLater);
    fade->start();
}

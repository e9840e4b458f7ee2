/*
 * Turns a wheel turn with Shift or Alt into a sideways scroll. A filter on the area's viewport
 * sees the event first, rebuilds it along the x axis and sends it straight to the horizontal bar;
 * all other events take their usual way.
 */
#include "core/widgets/sideways_wheel.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

constexpr Qt::KeyboardModifiers sidewaysKeys = Qt::ShiftModifier | Qt::AltModifier;

class SidewaysWheel : public QObject {
public:
    explicit SidewaysWheel(QAbstractScrollArea *area) : QObject(area), area_(area) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Wheel || !area_ || watched != area_->viewport())
            return QObject::eventFilter(watched, event);
        auto *wheel = static_cast<QWheelEvent *>(event);
        QScrollBar *bar = area_->horizontalScrollBar();
        // A bar without a range has nowhere to go, so the turn is left to the area.
        if (!(wheel->modifiers() & sidewaysKeys) || bar->maximum() <= bar->minimum())
            return QObject::eventFilter(watched, event);
        // The turn, on whichever axis it came: down the rows is on along the line.
        const QPoint angle = wheel->angleDelta();
        const QPoint pixels = wheel->pixelDelta();
        // The vertical axis wins when both are set: a delta of (0, -120) is sent on as (-120, 0).
        const int turn = angle.y() != 0 ? angle.y() : angle.x();
        const int moved = pixels.y() != 0 ? pixels.y() : pixels.x();
        if (turn == 0 && moved == 0)
            return QObject::eventFilter(watched, event);
        // Without the keys: Shift would move the bar a page at a time.
        QWheelEvent sideways(wheel->position(), wheel->globalPosition(), QPoint(moved, 0), QPoint(turn, 0),
                             wheel->buttons(), wheel->modifiers() & ~sidewaysKeys, wheel->phase(), wheel->inverted(),
                             wheel->source());
        QCoreApplication::sendEvent(bar, &sideways);
        // Accepting and returning true ends the original event here, so the rows do not scroll as
        // well.
        wheel->accept();
        return true;
    }

private:
    QPointer<QAbstractScrollArea> area_;
};

} // namespace

void scrollSidewaysOnShiftOrAltWheel(QAbstractScrollArea *area) {
    // The property marks a viewport already served; a second filter is not installed on it.
    if (area->viewport()->property("sidewaysWheel").toBool())
        return;
    area->viewport()->setProperty("sidewaysWheel", true);
    area->viewport()->installEventFilter(new SidewaysWheel(area));
}

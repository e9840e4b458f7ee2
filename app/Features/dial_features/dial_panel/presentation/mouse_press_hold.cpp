/*
 * Swallows mouse presses and double clicks aimed at one widget or its descendants until a
 * deadline, by filtering the events of the whole application. The filter goes in with the
 * constructor and comes off once through release(), on the timer or on destruction, whichever
 * comes first.
 */
#include "Features/dial_features/dial_panel/presentation/mouse_press_hold.h"

#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

MousePressHold::MousePressHold(QWidget *area, std::chrono::milliseconds span)
    : QObject(area), area_(area), until_(Clock::instance().now().addMSecs(span.count())) {
    // On the application, not on the area: a press goes to the control under the pointer first.
    QCoreApplication::instance()->installEventFilter(this);
    installed_ = true;
    // The timer only takes the filter off; isHolding() checks the deadline itself, so a late timer
    // does not lengthen the hold.
    timers::singleShot(this, span, [this] { release(); });
}

MousePressHold::~MousePressHold() { release(); }

bool MousePressHold::isHolding() const { return installed_ && Clock::instance().now() < until_; }

void MousePressHold::release() {
    if (!installed_)
        return;
    installed_ = false;
    QCoreApplication::instance()->removeEventFilter(this);
}

bool MousePressHold::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    // Qt reports the second press of a quick pair as a double click, which would otherwise get
    // through.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if ((widget == area_ || area_->isAncestorOf(widget)) && isHolding())
            return true;
    }
    return QObject::eventFilter(watched, event);
}

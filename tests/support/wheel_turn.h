#pragma once

#include <QAbstractScrollArea>
#include <QApplication>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <QtTest>

namespace wheel_turn {

// One notch of the wheel with the pointer at point of an area's viewport, delivered as the window system does: to
// the widget under the pointer, passed up while ignored.
inline void turnAt(QAbstractScrollArea *area, QPoint point, QPoint angle, Qt::KeyboardModifiers keys) {
    QWidget *window = area->window();
    const QPoint inWindow = area->viewport()->mapTo(window, point);
    QWidget *under = window->childAt(inWindow);
    QVERIFY2(under == area->viewport() || area->viewport()->isAncestorOf(under), "the pointer is not over the area");
    QWheelEvent wheel(under->mapFrom(window, inWindow), window->mapToGlobal(inWindow), QPoint(), angle, Qt::NoButton,
                      keys, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(under, &wheel);
}

} // namespace wheel_turn

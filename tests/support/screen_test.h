#pragma once

#include <QTest>
#include <QWidget>

namespace screen_test {

// A request to the local server now and then waits a few seconds on a loaded machine.
inline constexpr int networkWaitMs = 15000;

inline void click(QWidget *widget) {
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace screen_test

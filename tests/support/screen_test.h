#pragma once

#include <QTest>
#include <QWidget>

namespace screen_test {

// A request to the local server now and then waits a few seconds on a loaded machine.
inline constexpr int networkWaitMs = 15000;

// An agent clicks only what is on screen: a widget just added to a shown page appears on a later turn of the
// event loop, so the click waits for it.
inline void click(QWidget *widget) {
    QVERIFY(widget);
    QTRY_VERIFY2(widget->isVisible(), qPrintable(widget->objectName() + QStringLiteral(" is not on screen")));
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace screen_test

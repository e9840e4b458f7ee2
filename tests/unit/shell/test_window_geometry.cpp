#include "core/shell/window_layout.h"
#include "support/test_metatypes.h"

#include <QtTest>

class WindowGeometryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void geometryPerMode_data() {
        QTest::addColumn<AppMode>("mode");
        QTest::addColumn<QSizeF>("display");
        QTest::addColumn<QSizeF>("visible");
        QTest::addColumn<QSizeF>("minimum");
        QTest::addColumn<QSizeF>("maximum");
        QTest::addColumn<bool>("maximizable");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("position");

        const QSizeF fullHd(1920, 1080), fullHdWork(1920, 1040);
        QTest::newRow("dashboard on a small laptop")
            << AppMode::phoneAndDashboard << QSizeF(1366, 768) << QSizeF(1366, 728) << QSizeF(1100, 728)
            << QSizeF(1366, 728) << true << QSizeF(1229.4, 728) << QPointF(68.3, 0);
        QTest::newRow("dashboard full hd") << AppMode::dashboardOnly << fullHd << fullHdWork << QSizeF(1100, 760)
                                           << fullHdWork << true << QSizeF(1728, 936) << QPointF(96, 52);
        QTest::newRow("phone only full hd") << AppMode::phoneOnly << fullHd << fullHdWork << QSizeF(480, 700)
                                            << QSizeF(850, 1040) << false << QSizeF(600, 1026) << QPointF(1320, 0);
        QTest::newRow("no permission full hd") << AppMode::noPermission << fullHd << fullHdWork << QSizeF(680, 920)
                                               << QSizeF(680, 920) << false << QSizeF(680, 920) << QPointF(620, 60);
        QTest::newRow("no permission on a tiny screen")
            << AppMode::noPermission << QSizeF(640, 480) << QSizeF(640, 450) << QSizeF(640, 450) << QSizeF(640, 450)
            << false << QSizeF(640, 450) << QPointF(0, 0);
        QTest::newRow("phone only narrower than 600")
            << AppMode::phoneOnly << QSizeF(500, 800) << QSizeF(500, 760) << QSizeF(480, 700) << QSizeF(500, 760)
            << false << QSizeF(600, 760) << QPointF(0, 0);
        QTest::newRow("visible area not reported") << AppMode::dashboardOnly << fullHd << QSizeF() << QSizeF(1100, 760)
                                                   << fullHd << true << QSizeF(1728, 972) << QPointF(96, 54);
    }

    void geometryPerMode() {
        QFETCH(AppMode, mode);
        QFETCH(QSizeF, display);
        QFETCH(QSizeF, visible);
        const WindowGeometry g = windowGeometryFor(mode, DisplayMetrics{display, visible});
        QTEST(g.minimumSize, "minimum");
        QTEST(g.maximumSize, "maximum");
        QTEST(g.maximizable, "maximizable");
        QTEST(g.size, "size");
        QTEST(g.position, "position");
    }
};

QTEST_GUILESS_MAIN(WindowGeometryTest)
#include "test_window_geometry.moc"

/*
 * Runs windowGeometryFor over a table of modes, displays and window frames and compares the
 * limits, size and position it returns. The size is that of the content without the frame, while
 * the position places the outer corner, frame included. The test fetches the inputs itself, and
 * QTEST looks up the expected values by column name, so those names must match the data function.
 */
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
        QTest::addColumn<QPointF>("visibleOrigin");
        QTest::addColumn<QMarginsF>("frame");

        const QSizeF fullHd(1920, 1080), fullHdWork(1920, 1040);
        // Width is 0.9 × 1366 = 1229.4. A height of 0.9 × 728 = 655.2 would fall below the
        // minimum, itself 760 cut to the 728 available, so 728 is used; x is (1366 - 1229.4) / 2 =
        // 68.3.
        QTest::newRow("dashboard on a small laptop")
            << AppMode::phoneAndDashboard << QSizeF(1366, 768) << QSizeF(1366, 728) << QSizeF(1100, 728)
            << QSizeF(1366, 728) << true << QSizeF(1229.4, 728) << QPointF(68.3, 0) << QPointF() << QMarginsF();
        QTest::newRow("dashboard full hd")
            << AppMode::dashboardOnly << fullHd << fullHdWork << QSizeF(1100, 760) << fullHdWork << true
            << QSizeF(1728, 936) << QPointF(96, 52) << QPointF() << QMarginsF();
        // The height comes from the full display, 0.95 × 1080 = 1026, and fits the 1040 visible.
        // The window sits at the right edge: 1920 - 600 = 1320.
        QTest::newRow("phone only full hd")
            << AppMode::phoneOnly << fullHd << fullHdWork << QSizeF(480, 700) << QSizeF(850, 1040) << false
            << QSizeF(600, 1026) << QPointF(1320, 0) << QPointF() << QMarginsF();
        QTest::newRow("no permission full hd")
            << AppMode::noPermission << fullHd << fullHdWork << QSizeF(680, 920) << QSizeF(680, 920) << false
            << QSizeF(680, 920) << QPointF(620, 60) << QPointF() << QMarginsF();
        QTest::newRow("no permission on a tiny screen")
            << AppMode::noPermission << QSizeF(640, 480) << QSizeF(640, 450) << QSizeF(640, 450) << QSizeF(640, 450)
            << false << QSizeF(640, 450) << QPointF(0, 0) << QPointF() << QMarginsF();
        // The width stays 600 although the maximum is 500, and x is held at 0 instead of going to
        // 500 - 600 = -100.
        QTest::newRow("phone only narrower than 600")
            << AppMode::phoneOnly << QSizeF(500, 800) << QSizeF(500, 760) << QSizeF(480, 700) << QSizeF(500, 760)
            << false << QSizeF(600, 760) << QPointF(0, 0) << QPointF() << QMarginsF();
        // With no visible size the whole display counts: 0.9 × 1080 = 972, and y is (1080 - 972) /
        // 2 = 54.
        QTest::newRow("visible area not reported")
            << AppMode::dashboardOnly << fullHd << QSizeF() << QSizeF(1100, 760) << fullHd << true << QSizeF(1728, 972)
            << QPointF(96, 54) << QPointF() << QMarginsF();
        // With the frame a window manager draws (a 23 px title bar, 4 px borders), below or beside a panel.
        const QMarginsF frame(4, 23, 4, 4);
        // The frame takes 8 px of width and 27 of height, leaving 1358 × 701. Width is 0.9 × 1358
        // = 1222.2, x is (1366 - 1222.2 - 8) / 2 = 67.9, and y starts at the panel's 40.
        QTest::newRow("dashboard framed below a top panel")
            << AppMode::phoneAndDashboard << QSizeF(1366, 768) << QSizeF(1366, 728) << QSizeF(1100, 701)
            << QSizeF(1366, 728) << true << QSizeF(1222.2, 701) << QPointF(67.9, 40) << QPointF(0, 40) << frame;
        // The right edge of the visible area less the framed width: 48 + 1872 - 600 - 8 = 1312.
        QTest::newRow("phone only framed beside a left panel")
            << AppMode::phoneOnly << fullHd << QSizeF(1872, 1080) << QSizeF(480, 700) << QSizeF(850, 1053) << false
            << QSizeF(600, 1026) << QPointF(1312, 0) << QPointF(48, 0) << frame;
        // At 1.5x, 1920 × 1080 is 1280 × 720 logical pixels. The height is cut to 720 - 27 = 693,
        // and x is (1280 - 680 - 8) / 2 = 296.
        QTest::newRow("no permission framed at 1.5x on full hd")
            << AppMode::noPermission << QSizeF(1280, 720) << QSizeF(1280, 720) << QSizeF(680, 693) << QSizeF(680, 693)
            << false << QSizeF(680, 693) << QPointF(296, 0) << QPointF() << frame;
        // The origin (0, 40) is ignored along with the missing size: y is (1080 - 947.7 - 27) / 2
        // = 52.65, with no 40 added.
        QTest::newRow("framed, the visible area not reported")
            << AppMode::dashboardOnly << fullHd << QSizeF() << QSizeF(1100, 760) << fullHd << true
            << QSizeF(1720.8, 947.7) << QPointF(95.6, 52.65) << QPointF(0, 40) << frame;
    }

    void geometryPerMode() {
        QFETCH(AppMode, mode);
        QFETCH(QSizeF, display);
        QFETCH(QSizeF, visible);
        QFETCH(QPointF, visibleOrigin);
        QFETCH(QMarginsF, frame);
        const WindowGeometry g = windowGeometryFor(mode, DisplayMetrics{display, visible, visibleOrigin}, frame);
        QTEST(g.minimumSize, "minimum");
        QTEST(g.maximumSize, "maximum");
        QTEST(g.maximizable, "maximizable");
        QTEST(g.size, "size");
        QTEST(g.position, "position");
    }
};

QTEST_GUILESS_MAIN(WindowGeometryTest)
#include "test_window_geometry.moc"

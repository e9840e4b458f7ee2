// The attendance page's activity log in the application's window, at the laptop widths agents use, with the phone
// panel shown and hidden, in both languages: every event time reads whole on the page, and no two cells of a row
// lie over each other or outside it.

#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/desktop_layout.h"
#include "Features/layout/presentation/navigation_rail.h"
#include "Features/layout/presentation/phone_side_panel.h"
#include "Features/reporting_features/attendance_features/logic/windows_attendance_cubit.h"
#include "Features/reporting_features/attendance_features/presentation/windows_attendance_view.h"
#include "core/di/injection_container.h"
#include "core/services/shared_pref.h"
#include "core/utils/bidi_text.h"
#include "ui/settings/settings_test_support.h"
#include "unit/server/test_support.h"

#include "support/every_right.h"
#include "support/label_fit.h"
#include "support/screen_test.h"
#include <QAbstractAnimation>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>

#include <QtTest>

#include <algorithm>

using server_test::await;

namespace attendance_log_fit {

using screen_test::networkWaitMs;

QString sizeName(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

QString describe(const QRect &box) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
}

QRect inWindow(const QWidget *widget) { return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()); }

// The columns of the window a widget's parents let it show in, whatever they show of it up and down: its left and
// right edges, or an empty span.
std::pair<int, int> shownSpan(const QWidget *widget) {
    const QRect own = inWindow(widget);
    int left = own.left(), right = own.right();
    for (const QWidget *up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        left = std::max(left, inWindow(up).left());
        right = std::min(right, inWindow(up).right());
    }
    return right < left ? std::pair(0, -1) : std::pair(left, right);
}

// Whether anything in the window still moves towards where it stays: the sections' cross-fade, or a finite
// animation (a fade-in, the phone panel sliding), as opposed to the endless ones of spinners.
bool moving(const QWidget *window) {
    if (window->findChild<QWidget *>(QStringLiteral("sectionCrossFade")))
        return true;
    const QList<QAbstractAnimation *> animations = window->findChildren<QAbstractAnimation *>();
    return std::any_of(animations.begin(), animations.end(), [](const QAbstractAnimation *each) {
        return each->state() == QAbstractAnimation::Running && each->loopCount() != -1;
    });
}

QString fullTextOf(const QLabel *label) {
    return withoutIsolates(label->property("fullText").isValid() ? label->property("fullText").toString()
                                                                 : label->text());
}

// The attendance page on view. It carries no meta-object of its own: it is found by its name.
WindowsAttendanceView *shownAttendance(const QWidget *root) {
    for (QWidget *page : root->findChildren<QWidget *>(QStringLiteral("WindowsAttendanceView"))) {
        if (auto *view = dynamic_cast<WindowsAttendanceView *>(page); view && view->isVisible())
            return view;
    }
    return nullptr;
}

// A row's event time: the cell whose whole text is a date and a time, as the server sent it.
QLabel *timeCell(const QWidget *row) {
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    for (QLabel *label : row->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (stamp.match(fullTextOf(label)).hasMatch())
            return label;
    }
    return nullptr;
}

// What is wrong with one row of the log: its time cut or off the page, or two of its cells (the coloured edge, the
// time, the agent, the status chip, the reason, the duration) over each other or outside the row.
QStringList rowFaults(int index, const QWidget *row) {
    QStringList faults;
    const QString where = QStringLiteral("row %1").arg(index);
    QLabel *time = timeCell(row);
    if (!time)
        return {where + QStringLiteral(": no event time")};
    const QString full = fullTextOf(time);
    if (withoutIsolates(time->text()) != full)
        faults << QStringLiteral("%1: the time shows \"%2\" of \"%3\"").arg(where, time->text(), full);
    if (const QString cut = label_fit::cut(time); !cut.isEmpty())
        faults << where + QStringLiteral(": ") + cut;
    // At the page's first sideways place the time, on the row's start side, is on view across its whole width.
    const QRect own = inWindow(time);
    if (const auto [left, right] = shownSpan(time); left != own.left() || right != own.right())
        faults << QStringLiteral("%1: the time %2 shows only from x %3 to %4")
                      .arg(where, describe(own))
                      .arg(left)
                      .arg(right);
    QList<QWidget *> cells;
    for (QWidget *cell : row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (cell->isVisibleTo(row))
            cells << cell;
    }
    const auto name = [time](const QWidget *cell) {
        if (cell == time)
            return QStringLiteral("the time");
        if (const auto *label = qobject_cast<const QLabel *>(cell))
            return QStringLiteral("\"%1\"").arg(fullTextOf(label));
        if (cell->objectName() == u"attendanceStatusChip" ||
            cell->findChild<QWidget *>(QStringLiteral("attendanceStatusChip")))
            return QStringLiteral("the status chip");
        return QStringLiteral("the edge");
    };
    for (const QWidget *cell : cells) {
        if (!row->rect().contains(cell->geometry()))
            faults << QStringLiteral("%1: %2 %3 lies outside the row %4")
                          .arg(where, name(cell), describe(cell->geometry()), describe(row->rect()));
    }
    for (qsizetype i = 0; i < cells.size(); ++i) {
        for (qsizetype j = i + 1; j < cells.size(); ++j) {
            if (cells[i]->geometry().intersects(cells[j]->geometry()))
                faults << QStringLiteral("%1: %2 %3 and %4 %5 overlap")
                              .arg(where, name(cells[i]), describe(cells[i]->geometry()), name(cells[j]),
                                   describe(cells[j]->geometry()));
        }
    }
    return faults;
}

class AttendanceLogFitTest : public QObject {
    Q_OBJECT

    DevServer server_;
    quint16 port_ = 0;
    QTemporaryDir preferences_;
    std::unique_ptr<QWidget> window_;
    QtWindowManager windowManager_;
    ZambrelApp *root_ = nullptr;
    QString shown_;

    // The workspace in a window of the given size and language, its phone panel settled open or closed.
    DashboardLayoutScreen *workspace(QSize size, const QString &language) {
        if (language != shown_) {
            delete root_;
            root_ = nullptr;
            window_.reset();
            await(SharedPref::preferences().setString(QStringLiteral("LOCALE"), language));
            await(SharedPref::preferences().setString(
                QStringLiteral("mode"), language == u"ar" ? QStringLiteral("dark") : QStringLiteral("light")));
            root_ = settings_test::showRootView(window_, windowManager_, size, QStringLiteral("/home"));
            shown_ = language;
        }
        window_->resize(size);
        DashboardLayoutScreen *home = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    return (home = root_->findChild<DashboardLayoutScreen *>()) && home->desktopLayout() &&
                           home->desktopLayout()->phonePanel() && home->desktopLayout()->rail()->phoneButton();
                },
                networkWaitMs))
            return nullptr;
        return home;
    }

    // Lets what a resize or a section change queued land, the fades and the panel's slide end, and the layouts
    // settle.
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!moving(window_.get()));
        for (int pass = 0; pass < 5; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

private Q_SLOTS:
    void initTestCase() {
        port_ = settings_test::startSignedInWithEveryRight(server_, windowManager_, preferences_);
        QVERIFY(port_ != 0);
    }

    void cleanupTestCase() {
        delete root_;
        root_ = nullptr;
        window_.reset();
        WindowManager::setInstance(nullptr);
    }

    // The agent name gives way first; past its least the rows scroll sideways, and the time stays whole. English
    // in the light theme, Arabic in the dark, as they were seen.
    void activityLogKeepsEachTimeWholeAndApart_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("panel");
        for (const char *language : {"en", "ar"})
            for (const QSize size : {QSize(1366, 768), QSize(1100, 728)})
                for (const bool panel : {true, false})
                    QTest::addRow("%s %s %s", language, qPrintable(sizeName(size)), panel ? "panel" : "no panel")
                        << QString::fromLatin1(language) << size << panel;
    }
    void activityLogKeepsEachTimeWholeAndApart() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, panel);
        DashboardLayoutScreen *home = workspace(size, language);
        QVERIFY(home);
        DesktopLayout *layout = home->desktopLayout();
        PhonePanelContainer *phone = layout->phonePanel();
        // The agent hides or shows the panel with the rail's button.
        if ((phone->openFactor() > 0.5) != panel) {
            QTRY_VERIFY(!moving(window_.get()));
            QTest::mouseClick(layout->rail()->phoneButton(), Qt::LeftButton);
        }
        QTRY_COMPARE(phone->openFactor(), panel ? 1.0 : 0.0);

        home->sections()->openLanding(); // away first, so the page is built anew at this size
        home->sections()->emit(DashboardSection::attendance);
        WindowsAttendanceView *view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((view = shownAttendance(root_)), networkWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!view->cubit()->state().isLogsLoading && !view->cubit()->state().logs.items.isEmpty(),
                                 networkWaitMs);
        settle();
        QCOMPARE(window_->size(), size);
        const QList<QWidget *> rows = view->findChildren<QWidget *>(QStringLiteral("attendanceLogRow"));
        QCOMPARE(rows.size(), view->cubit()->state().logs.items.size());
        // Down to the log, as the agent scrolls to it; the page stays at its first place sideways.
        auto *page = view->findChild<QAbstractScrollArea *>(QStringLiteral("attendanceScroll"));
        QVERIFY(page);
        page->verticalScrollBar()->setValue(rows.first()->mapTo(page->viewport(), QPoint(0, 0)).y() - 80);
        settle();
        QVERIFY(settings_test::saveScreenshot(
            window_.get(),
            QStringLiteral("attendance_log_%1_%2_%3").arg(language, sizeName(size), panel ? "panel" : "bare")));

        QStringList faults;
        for (qsizetype i = 0; i < rows.size(); ++i)
            faults << rowFaults(int(i), rows[i]);
        // No text of the page is cut, the header's beside the phone panel included.
        faults << label_fit::cutLabels(view);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }
};

} // namespace attendance_log_fit

QTEST_MAIN(attendance_log_fit::AttendanceLogFitTest)
#include "test_attendance_log_fit.moc"

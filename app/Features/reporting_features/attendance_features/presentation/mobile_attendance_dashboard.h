#pragma once

#include "Features/reporting_features/attendance_features/data/attendance_summary_models.h"

#include <QColor>
#include <QDateTime>
#include <QScrollArea>
#include <QSet>

#include <memory>

class WindowsAttendanceCubit;
namespace compact_report {
class CompactDashboardScroll;
}

// The figures of the compact attendance dashboard.
namespace mobile_attendance {

struct AttendanceGrade {
    QColor colour;
    QString headline;
};
// By productivity: 0.75 green, 0.5 blue, 0.25 amber, above 0 red, else slate "No activity yet".
AttendanceGrade attendanceGrade(double productivity);
// AttendanceTotals of the three kinds over every row, and the reachable share of their sum (0 when it is 0).
struct AttendanceTotals {
    int64_t offline = 0;
    int64_t reachable = 0;
    int64_t pause = 0;
    static AttendanceTotals of(const QList<attendance::AgentAttendanceSummary> &rows);
    int64_t sum() const { return offline + reachable + pause; }
    double share(int64_t part) const;
};
// Best productivity first; ties by reachable time, then by the lower-cased name.
QList<attendance::AgentAttendanceSummary> ranked(QList<attendance::AgentAttendanceSummary> rows);
// Gold, silver and bronze for ranks 1 to 3; invalid beyond.
QColor medal(int rank);
bool isChampion(int rank, double productivity);
// "Today · live snapshot" without a start; "Sun, Dec 13", or two such dates joined by " → ".
QString formatRange(const std::optional<QDate> &from, const std::optional<QDate> &to);
QString shownName(const attendance::AgentAttendanceSummary &row);

} // namespace mobile_attendance

// A horizontally paged strip of cards, each page 78 % of the width, turned by dragging (the mouse too), with
// one dot per page under it.
class CompactCarousel : public QScrollArea {
    Q_OBJECT
public:
    CompactCarousel(const QList<QWidget *> &pages, int current, std::function<void(int)> turned, QWidget *parent);
    ~CompactCarousel() override;
    int pageCount() const { return int(pages_.size()); }
    int currentPage() const { return current_; }
    void goToPage(int page);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int pageWidth() const;
    QList<QWidget *> pages_;
    int current_;
    std::function<void(int)> turned_;
};

// The compact body of the attendance page: the overall productivity, the filter strip, four time tiles, the
// split of the tracked time, the six best agents in a carousel and the leaderboard of all. It owns its own
// attendance state holder.
class MobileAttendanceDashboard : public QWidget {
    Q_OBJECT
public:
    explicit MobileAttendanceDashboard(QWidget *parent = nullptr);
    ~MobileAttendanceDashboard() override;

    WindowsAttendanceCubit *cubit() const { return cubit_.get(); }
    CompactCarousel *carousel() const;
    void openAgentSheet();
    void openGroupSheet();
    void openDateRange();

private:
    void render();
    QWidget *filterStrip(QWidget *parent);
    QWidget *performers(const QList<attendance::AgentAttendanceSummary> &rows, QWidget *parent);
    QWidget *leaderboard(const QList<attendance::AgentAttendanceSummary> &rows, QWidget *parent);

    std::unique_ptr<WindowsAttendanceCubit> cubit_;
    compact_report::CompactDashboardScroll *scroll_;
    int carouselPage_ = 0;
    QSet<int> expanded_; // leaderboard ranks shown open
};

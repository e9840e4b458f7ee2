#pragma once

#include <QWidget>

#include <memory>

class WindowsAttendanceCubit;
struct WindowsAttendanceState;
class QScrollArea;

namespace attendance_page {
class FilterBar;
class KpiRow;
class ChartsRow;
class BreakdownPanel;
class ActivityLogPanel;
} // namespace attendance_page

// The "Attendance Intelligence" page: header, filter bar, then one scrolling column of KPI cards, the time
// ring and top performers, the per-agent breakdown and the paged activity log. It owns a new state holder
// from its first build and closes it when it goes; every part is drawn from the holder's latest state.
class WindowsAttendanceView : public QWidget {
public:
    explicit WindowsAttendanceView(QWidget *parent = nullptr);
    ~WindowsAttendanceView() override;

    WindowsAttendanceCubit *cubit() const { return cubit_.get(); }

private:
    void build();
    void render();
    void chooseDates();

    std::unique_ptr<WindowsAttendanceCubit> cubit_;
    QWidget *content_ = nullptr;
    attendance_page::FilterBar *filters_ = nullptr;
    attendance_page::KpiRow *kpis_ = nullptr;
    attendance_page::ChartsRow *charts_ = nullptr;
    attendance_page::BreakdownPanel *breakdown_ = nullptr;
    attendance_page::ActivityLogPanel *log_ = nullptr;
};

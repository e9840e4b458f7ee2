#pragma once

#include <QWidget>

#include <memory>

class DisplayAttendenceCubit;

// The attendance section and the "/attendanceReport" page: the desktop body with its own state holder. It
// also offers the older attendance holder, built only when first asked for.
class AttendanceScreen : public QWidget {
public:
    explicit AttendanceScreen(QWidget *parent = nullptr);
    ~AttendanceScreen() override;

    DisplayAttendenceCubit &dormantHolder();

private:
    std::unique_ptr<DisplayAttendenceCubit> dormant_;
};

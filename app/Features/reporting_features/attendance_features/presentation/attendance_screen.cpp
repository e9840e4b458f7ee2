#include "Features/reporting_features/attendance_features/presentation/attendance_screen.h"

#include "Features/reporting_features/attendance_features/logic/display_attendence_cubit.h"
#include "Features/reporting_features/attendance_features/presentation/windows_attendance_view.h"

#include <QVBoxLayout>

AttendanceScreen::AttendanceScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AttendanceScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WindowsAttendanceView(this));
}

AttendanceScreen::~AttendanceScreen() = default;

DisplayAttendenceCubit &AttendanceScreen::dormantHolder() {
    if (!dormant_)
        dormant_ = std::make_unique<DisplayAttendenceCubit>(AttendanceService{});
    return *dormant_;
}

/*
 * Puts the attendance views into the shared scaffold and builds the older report's state holder on
 * first request.
 */
#include "Features/reporting_features/attendance_features/presentation/attendance_screen.h"

#include "Features/reporting_features/attendance_features/logic/display_attendence_cubit.h"
#include "Features/reporting_features/attendance_features/presentation/mobile_attendance_dashboard.h"
#include "Features/reporting_features/attendance_features/presentation/windows_attendance_view.h"
#include "core/widgets/custom_scaffold.h"

#include <QVBoxLayout>

AttendanceScreen::AttendanceScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AttendanceScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each builder makes its view as a child of the frame it is handed, so Qt deletes the view
    // together with that frame.
    layout->addWidget(new CustomScaffold({nullptr, [](QWidget *frame) { return new MobileAttendanceDashboard(frame); },
                                          [](QWidget *frame) { return new WindowsAttendanceView(frame); }},
                                         this));
}

// Defined here because the header only forward-declares the holder, and unique_ptr needs the full
// type to delete it.
AttendanceScreen::~AttendanceScreen() = default;

DisplayAttendenceCubit &AttendanceScreen::dormantHolder() {
    // Building the holder starts its requests at once, so it is put off until somebody asks.
    if (!dormant_)
        dormant_ = std::make_unique<DisplayAttendenceCubit>(AttendanceService{});
    return *dormant_;
}

#pragma once

#include "core/widgets/placeholder_page.h"

// Stand-in page until this screen is built.
class AttendanceScreen : public PlaceholderPage {
public:
    AttendanceScreen() : PlaceholderPage(QStringLiteral("AttendanceScreen")) {}
};

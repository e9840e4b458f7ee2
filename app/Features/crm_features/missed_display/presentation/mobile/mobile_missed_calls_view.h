#pragma once

#include "core/widgets/placeholder_page.h"

// Stand-in page until this screen is built.
class MobileMissedCallsView : public PlaceholderPage {
public:
    MobileMissedCallsView() : PlaceholderPage(QStringLiteral("MobileMissedCallsView")) {}
};

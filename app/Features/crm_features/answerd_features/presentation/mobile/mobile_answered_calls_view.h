#pragma once

#include "core/widgets/placeholder_page.h"

// Stand-in page until this screen is built.
class MobileAnsweredCallsView : public PlaceholderPage {
public:
    MobileAnsweredCallsView() : PlaceholderPage(QStringLiteral("MobileAnsweredCallsView")) {}
};

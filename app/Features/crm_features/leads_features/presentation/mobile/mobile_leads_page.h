#pragma once

#include "core/widgets/placeholder_page.h"

// Stand-in page until this screen is built.
class MobileLeadsPage : public PlaceholderPage {
public:
    MobileLeadsPage() : PlaceholderPage(QStringLiteral("MobileLeadsPage")) {}
};

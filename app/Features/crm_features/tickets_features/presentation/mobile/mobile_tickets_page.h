#pragma once

#include "core/widgets/placeholder_page.h"

// Stand-in page until this screen is built.
class MobileTicketsPage : public PlaceholderPage {
public:
    MobileTicketsPage() : PlaceholderPage(QStringLiteral("MobileTicketsPage")) {}
};

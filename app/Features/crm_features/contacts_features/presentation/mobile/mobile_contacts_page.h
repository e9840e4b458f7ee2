#pragma once

#include "core/widgets/placeholder_page.h"

// Stand-in page until this screen is built.
class MobileContactsPage : public PlaceholderPage {
public:
    MobileContactsPage() : PlaceholderPage(QStringLiteral("MobileContactsPage")) {}
};

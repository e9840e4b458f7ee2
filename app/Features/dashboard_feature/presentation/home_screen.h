#pragma once

#include "core/widgets/placeholder_page.h"

// Stand-in page until this screen is built.
class HomeScreen : public PlaceholderPage {
public:
    HomeScreen() : PlaceholderPage(QStringLiteral("HomeScreen")) {}
};

#pragma once

#include "core/widgets/placeholder_page.h"

// Stand-in page until this screen is built.
class LayoutScreen : public PlaceholderPage {
public:
    LayoutScreen() : PlaceholderPage(QStringLiteral("LayoutScreen")) {}
};

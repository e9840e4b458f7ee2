#pragma once

#include "core/widgets/placeholder_page.h"

// Stand-in page until this screen is built.
class ProfileScreen : public PlaceholderPage {
public:
    ProfileScreen() : PlaceholderPage(QStringLiteral("ProfileScreen")) {}
};

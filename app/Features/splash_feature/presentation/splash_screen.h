#pragma once

#include "core/widgets/placeholder_page.h"

// Stand-in page until this screen is built.
class SplashScreen : public PlaceholderPage {
public:
    SplashScreen() : PlaceholderPage(QStringLiteral("SplashScreen")) {}
};

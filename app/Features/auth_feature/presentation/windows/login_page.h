#pragma once

#include "core/widgets/placeholder_page.h"

// Stand-in page until this screen is built.
class LoginPage : public PlaceholderPage {
public:
    LoginPage() : PlaceholderPage(QStringLiteral("LoginPage")) {}
};

#pragma once

#include "core/widgets/placeholder_page.h"

// Stand-in page until this screen is built.
class ForgetPasswordScreen : public PlaceholderPage {
public:
    ForgetPasswordScreen() : PlaceholderPage(QStringLiteral("ForgetPasswordScreen")) {}
};

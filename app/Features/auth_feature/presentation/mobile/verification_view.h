#pragma once

#include "core/widgets/placeholder_page.h"

// Stand-in page until this screen is built.
class VerificationView : public PlaceholderPage {
public:
    VerificationView() : PlaceholderPage(QStringLiteral("VerificationView")) {}
};

#pragma once

#include "core/widgets/placeholder_page.h"

// Stand-in page until this screen is built.
class OutboundScreen : public PlaceholderPage {
public:
    OutboundScreen() : PlaceholderPage(QStringLiteral("OutboundScreen")) {}
};

#pragma once

#include "core/widgets/placeholder_page.h"

// Stand-in page until this screen is built.
class TrafficScreen : public PlaceholderPage {
public:
    explicit TrafficScreen(bool initialOutbound)
        : PlaceholderPage(QStringLiteral("TrafficScreen")), initialOutbound_(initialOutbound) {}
    bool initialOutbound() const { return initialOutbound_; }

private:
    bool initialOutbound_;
};

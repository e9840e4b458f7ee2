#pragma once

#include "core/widgets/placeholder_page.h"

// Stand-in page until this screen is built.
class PerformanceScreen : public PlaceholderPage {
public:
    explicit PerformanceScreen(bool initialOutbound)
        : PlaceholderPage(QStringLiteral("PerformanceScreen")), initialOutbound_(initialOutbound) {}
    bool initialOutbound() const { return initialOutbound_; }

private:
    bool initialOutbound_;
};

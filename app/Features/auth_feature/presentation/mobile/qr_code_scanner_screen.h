#pragma once

#include "core/widgets/placeholder_page.h"

// Stand-in page until this screen is built.
class QRCodeScannerScreen : public PlaceholderPage {
public:
    QRCodeScannerScreen() : PlaceholderPage(QStringLiteral("QRCodeScannerScreen")) {}
};

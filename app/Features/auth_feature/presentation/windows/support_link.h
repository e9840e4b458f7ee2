#pragma once

#include <QUrl>

// The maker's support contact page behind "Contact Support": the installation's KIVORA_SUPPORT_URL
// (environment file, else process environment), else the built-in address. Only http and https
// addresses are opened.
class SupportLink {
public:
    static constexpr const char *settingKey = "KIVORA_SUPPORT_URL";
    static constexpr const char *defaultAddress = "https://kivora.app/support";

    static QUrl address();
    // Hands the address to the desktop's default browser without waiting; false when none was opened.
    static bool open();
};

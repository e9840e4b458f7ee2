#pragma once

#include <QString>

// Who the application is to the desktop's notification facility.
struct NotificationIdentity {
    QString appName;
    QString appUserModelId;
    QString activatorClassId; // GUID of the activator, for facilities that launch the app from a notification
    QString iconPath;         // empty: none

    static NotificationIdentity kivora() {
        return {QStringLiteral("Kivora"), QStringLiteral("com.zambrel.kivora"),
                QStringLiteral("d9b6a1e4-5c3f-4b2a-9e8d-7f1c2b3a4d5e"), QString()};
    }
};

#pragma once

#include <QString>

#include <chrono>

class QWidget;
class DesktopPermissionService;

// The red bar that asks for the microphone, with a "Settings" action that opens the system's
// privacy or sound settings through service. It shows for its duration; a click on it takes it
// away sooner.
struct PermissionPromptBar {
    static constexpr char color[] = "#C62828";
    static constexpr std::chrono::seconds duration{6};

    // On the nearest message-bar host above context; nothing when there is none.
    static void show(QWidget *context, const QString &message, DesktopPermissionService &service);
};

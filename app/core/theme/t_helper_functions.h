#pragma once

class QWidget;

struct THelperFunctions {
    // Whether the theme in effect for context is dark.
    static bool isDarkMode(const QWidget *context = nullptr);
};

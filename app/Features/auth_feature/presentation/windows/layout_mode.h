#pragma once

// The three arrangements of the desktop sign-in screen, chosen by the window's width.
enum class LayoutMode { wide, medium, compact };

// Over 1200: wide; over 800: medium; else compact.
constexpr LayoutMode layoutModeForWidth(int width) {
    if (width > 1200)
        return LayoutMode::wide;
    if (width > 800)
        return LayoutMode::medium;
    return LayoutMode::compact;
}

#pragma once

#include "core/theme/c_colors.h"

// Sheets that slide up from the bottom (also modal ones).
struct BottomSheetThemeData {
    QColor background;
    int borderRadius = 16; // all corners
    bool showDragHandle = true;
    bool fullWidth = true;

    bool operator==(const BottomSheetThemeData &) const = default;
};

struct TBottomSheetTheme {
    static BottomSheetThemeData lightBottomSheetTheme() { return {CColors::white}; }
    static BottomSheetThemeData darkBottomSheetTheme() { return {CColors::dark}; }
};

#pragma once

#include <QStringList>

#include <algorithm>

// The phone-only window's columns: the call history (only while numbers may be shown and the user
// may browse call logs), a 12-px divider and the dial panel, which keeps at least 280 px.
namespace phone_only_layout {

inline constexpr int initialHistoryWidth = 220;
inline constexpr int minHistoryWidth = 200;
inline constexpr int maxHistoryWidth = 500;
inline constexpr int dialPanelReserve = 280;
inline constexpr int dividerWidth = 12;

// window width − 292, kept within 200 to 500.
inline int maxHistoryColumnWidth(int windowWidth) {
    return std::clamp(windowWidth - dialPanelReserve - dividerWidth, minHistoryWidth, maxHistoryWidth);
}

inline int clampHistoryWidth(int width, int windowWidth) {
    return std::clamp(width, minHistoryWidth, maxHistoryColumnWidth(windowWidth));
}

inline bool showsHistory(bool showCid, const QStringList &permissions) {
    return showCid && permissions.contains(QStringLiteral("calllogs.browse"));
}

} // namespace phone_only_layout

#pragma once

#include <QColor>

#include <array>

// The eight accent colours the user can choose from, in their stored index order.
namespace AccentColors {

inline constexpr int count = 8;

// 0 green (brand, default), 1 indigo, 2 blue, 3 violet, 4 pink, 5 amber, 6 cyan, 7 red.
const std::array<QColor, count> &all();

// The brand green #5FB141.
QColor defaultColor();

// The colour at index; the default colour for any index outside 0..7.
QColor colorAt(qint64 index);

// The index of color in the list; 0 when it is not one of them.
int indexOf(const QColor &color);

} // namespace AccentColors

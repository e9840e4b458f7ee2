#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// One text style of the type scale: size in logical pixels, CSS-like weight (100..900), colour.
struct TextStyle {
    int size = 12;
    int weight = 400;
    QColor color;

    // The font of this style in family.
    QFont font(const QString &family) const;
    // The same style with another colour.
    TextStyle withColor(const QColor &other) const { return {size, weight, other}; }

    bool operator==(const TextStyle &) const = default;
};

// A CSS-like weight (400, 600 …) as Qt's font weight.
QFont::Weight fontWeightOf(int weight);

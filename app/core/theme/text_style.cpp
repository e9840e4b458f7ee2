#include "core/theme/text_style.h"

QFont::Weight fontWeightOf(int weight) {
    // QFont::Weight uses the same 100..900 scale as CSS.
    return static_cast<QFont::Weight>(std::clamp(weight, 100, 900));
}

QFont TextStyle::font(const QString &family) const {
    QFont f(family);
    f.setPixelSize(size);
    f.setWeight(fontWeightOf(weight));
    return f;
}

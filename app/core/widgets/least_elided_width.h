#pragma once

#include <QFontMetrics>
#include <QString>

#include <algorithm>

// The narrowest an eliding one-line text may get and still say something: its first letter and the ellipsis, or
// the whole text when that is shorter. Two pixels over the advance: eliding measures in fractions and would cut a
// text given its rounded width.
inline int leastElidedWidth(const QFontMetrics &metrics, const QString &full) {
    if (full.isEmpty())
        return 0;
    return std::min(metrics.horizontalAdvance(full), metrics.horizontalAdvance(QStringLiteral("W\u2026"))) + 2;
}

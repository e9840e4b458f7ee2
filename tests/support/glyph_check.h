#pragma once

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QWidget>

// Icons must not come from fonts: a plain desktop has no emoji or symbol font, and such a glyph shows
// as an empty box there. These checks find the texts that still carry one.
namespace glyph_check {

// A character drawn as a picture from a font: an emoji or other symbol (Unicode category So), anything
// outside the basic plane, or an emoji variation selector. The signs of Latin-1 ("©", "®", "°") are text
// that every text font carries; they count only when the label's font lacks them.
inline bool isIconGlyph(char32_t c) {
    return c > 0xFFFF || c == 0xFE0F || (c > 0xFF && QChar::category(c) == QChar::Symbol_Other);
}

// "objectName: text" of every label and button under root shown with root that holds an icon glyph,
// or a symbol its font does not have.
inline QStringList textIcons(const QWidget *root) {
    QStringList found;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root))
            continue;
        QString text;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            text = label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            text = button->text();
        else
            continue;
        const QFontMetrics metrics(widget->font());
        for (const char32_t c : text.toUcs4()) {
            const QChar::Category category = QChar::category(c);
            const bool symbol = category >= QChar::Symbol_Math && category <= QChar::Symbol_Other;
            if (isIconGlyph(c) || (symbol && !metrics.inFontUcs4(c))) {
                found << widget->objectName() + QStringLiteral(": ") + text;
                break;
            }
        }
    }
    return found;
}

// How many views under root show an icon drawn from an SVG outline (marked "symbolIcon").
inline int svgIcons(const QWidget *root) {
    int count = 0;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (widget->isVisibleTo(root) && widget->property("symbolIcon").isValid())
            ++count;
    }
    return count;
}

} // namespace glyph_check

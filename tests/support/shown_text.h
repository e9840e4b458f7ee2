#pragma once

// What a label or a tooltip puts on the screen, read the way Qt reads it: a label in rich text, or in
// automatic format with a text that looks like markup, and a tooltip that looks like markup, are laid out
// as HTML. A server text shown literally reads back unchanged; one taken as markup loses its tags. The
// directional isolates that keep a number or a path left to right show nothing, and read back as nothing.

#include "core/utils/bidi_text.h"

#include <QLabel>
#include <QString>
#include <QTextDocument>
#include <QWidget>

namespace shown_text {

inline QString fromHtml(const QString &html) {
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

inline bool rendersAsMarkup(const QLabel *label) {
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

inline QString ofLabel(const QLabel *label) {
    return withoutIsolates(rendersAsMarkup(label) ? fromHtml(label->text()) : label->text());
}

inline QString ofToolTip(const QString &toolTip) {
    return withoutIsolates(Qt::mightBeRichText(toolTip) ? fromHtml(toolTip) : toolTip);
}

// The visible labels under root that show text exactly, and those that take a text containing it as markup.
inline int labelsShowing(const QWidget *root, const QString &text) {
    int count = 0;
    for (const QLabel *label : root->findChildren<QLabel *>())
        count += label->isVisible() && ofLabel(label) == text;
    return count;
}
inline int labelsRenderingAsMarkup(const QWidget *root, const QString &text) {
    int count = 0;
    for (const QLabel *label : root->findChildren<QLabel *>())
        count += label->isVisible() && label->text().contains(text) && rendersAsMarkup(label);
    return count;
}

} // namespace shown_text

#pragma once

#include <QLabel>
#include <QStringList>
#include <QWidget>

// Whether a label shows all of its text: by the label's own geometry and font, as the text is laid out.
namespace label_fit {

// Why the label cuts its text without an ellipsis ("name \"text\" (120 of 180 px)"), or empty when the text
// reads whole. Eliding labels (the ellipsis is in their text) and rich text are left alone; a word-wrapped
// label needs the height its text takes at its width, any other the width of its longest line.
inline QString cut(const QLabel *label) {
    const QString text = label->text();
    if (text.isEmpty() || text.contains(QChar(0x2026)) || label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return {};
    const QString name =
        label->objectName().isEmpty() ? QString::fromLatin1(label->metaObject()->className()) : label->objectName();
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height() + 1)
            return QStringLiteral("%1 \"%2\" (%3 of %4 px high)").arg(name, text).arg(label->height()).arg(needed);
        return {};
    }
    const QFontMetrics metrics = label->fontMetrics();
    int widest = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        widest = qMax(widest, metrics.horizontalAdvance(line));
    const int room = label->contentsRect().width() - 2 * label->margin() - qMax(0, label->indent());
    if (widest > room)
        return QStringLiteral("%1 \"%2\" (%3 of %4 px)").arg(name, text).arg(room).arg(widest);
    const int high = lines.size() * metrics.height();
    if (lines.size() > 1 && high > label->contentsRect().height() + 1)
        return QStringLiteral("%1 \"%2\" (%3 of %4 px high)")
            .arg(name, text)
            .arg(label->contentsRect().height())
            .arg(high);
    return {};
}

// Every label among widgets that cuts its text.
inline QStringList cutLabels(const QList<QWidget *> &widgets) {
    QStringList found;
    for (const QWidget *widget : widgets) {
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            const QString why = cut(label);
            if (!why.isEmpty())
                found << QStringLiteral("cut: ") + why;
        }
    }
    return found;
}

// Every label under root shown with it that cuts its text.
inline QStringList cutLabels(const QWidget *root) {
    QList<QWidget *> shown;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root))
            shown << label;
    }
    return cutLabels(shown);
}

} // namespace label_fit

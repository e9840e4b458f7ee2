#include "core/widgets/plain_text.h"

#include <QTextDocument>
#include <QWidget>

QString plainToolTip(const QString &text) {
    if (text.isEmpty())
        return {};
    // One paragraph with tags and entities escaped and line breaks kept.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void setPlainToolTip(QWidget *widget, const QString &text) { widget->setToolTip(plainToolTip(text)); }

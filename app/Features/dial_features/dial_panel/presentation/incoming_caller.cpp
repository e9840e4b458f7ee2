/*
 * Picks the texts, initials and badge colour for a caller whose fields may each be missing; the
 * shown variants wrap numbers for right-to-left layouts.
 */
#include "Features/dial_features/dial_panel/presentation/incoming_caller.h"

#include "core/utils/bidi_text.h"

#include <QStringList>

QString IncomingCaller::displayName() const {
    if (name && !name->isEmpty())
        return *name;
    if (number)
        return *number;
    return QStringLiteral("Unknown");
}

QString IncomingCaller::displayNumber() const { return number.value_or(QString()); }

QString IncomingCaller::shownName() const {
    if (name && !name->isEmpty())
        return *name;
    // Without a number, displayName has only "Unknown" left to give, which needs no isolation.
    return number ? ltrIsolated(*number) : displayName();
}

QString IncomingCaller::shownNumber() const { return ltrIsolated(displayNumber()); }

QString IncomingCaller::initials() const {
    const QStringList words = displayName().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    if (words.size() == 1)
        return words.first().left(1).toUpper();
    // Later words are ignored: "anna maria berg" gives "AM". An empty number has no words and gave
    // "?" above.
    return (words.at(0).left(1) + words.at(1).left(1)).toUpper();
}

QColor IncomingCaller::typeColor(const QString &type) {
    if (type == u"Lead")
        return QColor(0xFF8B5CF6);
    if (type == u"Contact")
        return QColor(0xFF10B981);
    return QColor(0xFF9E9E9E);
}

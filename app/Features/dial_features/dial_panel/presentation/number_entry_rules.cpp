/*
 * Turns clipboard text into a dialable number and works out the text and caret after a paste or a
 * backspace, without touching a widget. Both edits clamp the selection to the text and take its
 * ends in either order.
 */
#include "Features/dial_features/dial_panel/presentation/number_entry_rules.h"

namespace number_entry {

bool isDialCharacter(QChar c) { return (c >= u'0' && c <= u'9') || c == u'+' || c == u'*' || c == u'#'; }

QString normalisePastedNumber(const QString &clipboard) {
    QString number;
    number.reserve(clipboard.size());
    for (const QChar c : clipboard) {
        if (c.unicode() >= 0x0660 && c.unicode() <= 0x0669)
            number.append(QChar(u'0' + (c.unicode() - 0x0660)));
        else if (isDialCharacter(c))
            number.append(c);
    }
    // A feature or service code ("*72#", "*67" and a number) is pasted as it is: the country
    // prefixes belong to plain numbers only.
    if (number.contains(u'*') || number.contains(u'#'))
        return number;
    // The order matters: "+201000000000" loses the plus, then "20", and the ten digits left gain a
    // 0, giving "01000000000".
    if (number.startsWith(u'+'))
        number.remove(0, 1);
    // Ten digits that happen to begin with 20 are kept whole: "2012345678" becomes "02012345678".
    if (number.startsWith(QLatin1String("20")) && number.size() > 10)
        number.remove(0, 2);
    if (!number.startsWith(u'0') && number.size() >= 10)
        number.prepend(u'0');
    if (number.startsWith(QLatin1String("00")))
        number.remove(0, 1);
    return number;
}

// Selection 3 to 1 in "12345" with "9" pasted gives "1945" and caret 2.
FieldEdit insertPasted(const QString &text, FieldSelection selection, const QString &pasted) {
    const int start = qBound(0, qMin(selection.start, selection.end), int(text.size()));
    const int end = qBound(start, qMax(selection.start, selection.end), int(text.size()));
    if (text.isEmpty())
        return {pasted, int(pasted.size())};
    return {text.left(start) + pasted + text.mid(end), start + int(pasted.size())};
}

// In "123", caret 2 gives "13" with caret 1, and caret 0 gives "12" with caret 2.
FieldEdit backspace(const QString &text, FieldSelection selection) {
    if (text.isEmpty())
        return {text, 0};
    const int start = qBound(0, qMin(selection.start, selection.end), int(text.size()));
    const int end = qBound(start, qMax(selection.start, selection.end), int(text.size()));
    if (end > start)
        return {text.left(start) + text.mid(end), start};
    if (start < 1) {
        const QString shorter = text.chopped(1);
        return {shorter, int(shorter.size())};
    }
    return {text.left(start - 1) + text.mid(start), start - 1};
}

} // namespace number_entry

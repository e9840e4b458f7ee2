/*
 * Keeps digits and plus signs, strips a leading 20 or 2 and puts a 0 in front, so "+20 100 000
 * 0000" becomes "01000000000". Empty input stays empty.
 */
#include "core/utils/phone_utils.h"

namespace PhoneUtils {

namespace {
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
} // namespace

QString stripCountryCode(const QString &number) {
    if (number.isEmpty())
        return number;

    QString s;
    // Room for the 0 that may be put in front.
    s.reserve(number.size() + 1);
    for (const QChar c : number) {
        if (isAsciiDigit(c) || c == u'+')
            s.append(c);
    }

    if (s.startsWith(u"+20"))
        s.remove(0, 3);
    else if (s.startsWith(u"+2") || (s.startsWith(u"20") && s.size() > 10))
        s.remove(0, 2);
    else if (s.startsWith(u'2') && s.size() == 12)
        s.remove(0, 1);

    if (!s.startsWith(u'0'))
        s.prepend(u'0');
    if (s.startsWith(u"00"))
        s.remove(0, 1);
    return s;
}

QString normalizeForComparison(const QString &number) {
    QString digits;
    // A plus sign left inside the stripped number is dropped here.
    for (const QChar c : stripCountryCode(number)) {
        if (isAsciiDigit(c))
            digits.append(c);
    }
    return digits;
}

} // namespace PhoneUtils

/*
 * Wraps text in Unicode isolate marks for showing and strips them again; the functions keep no
 * state.
 */
#include "core/utils/bidi_text.h"

namespace {

constexpr char16_t leftToRightIsolate = 0x2066;
constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;

// The range also takes in U+2067, the right-to-left isolate, which has no constant here.
bool opensIsolate(QChar c) { return c.unicode() >= leftToRightIsolate && c.unicode() <= firstStrongIsolate; }

// Whether text is a single left-to-right isolate: it opens with one, and only its last mark closes it.
bool isOneIsolate(const QString &text) {
    if (text.size() < 2 || text.front() != QChar(leftToRightIsolate) || text.back() != QChar(popDirectionalIsolate))
        return false;
    // Matching end marks are not enough: two isolates side by side, each around one letter, return
    // to depth 0 at index 2 of 5, so the answer is false.
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (opensIsolate(text.at(i)))
            ++depth;
        else if (text.at(i) == QChar(popDirectionalIsolate) && --depth == 0)
            return i == text.size() - 1;
    }
    return false;
}

} // namespace

QString ltrIsolated(const QString &value) {
    if (value.isEmpty() || isOneIsolate(value))
        return value;
    return QChar(leftToRightIsolate) + value + QChar(popDirectionalIsolate);
}

QString firstStrongIsolated(const QString &value) {
    if (value.isEmpty())
        return value;
    // An existing isolate is not looked for, so a second call nests the marks.
    return QChar(firstStrongIsolate) + value + QChar(popDirectionalIsolate);
}

QString withoutIsolates(QString text) {
    text.removeIf([](QChar c) { return c.unicode() >= leftToRightIsolate && c.unicode() <= popDirectionalIsolate; });
    return text;
}

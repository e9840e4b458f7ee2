#pragma once

#include "support/screen_walk.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

// Phone numbers, e-mail addresses, web addresses and file paths read left to right in both languages. In
// right-to-left text such a value must sit in a left-to-right isolate (U+2066 … U+2069), or be shown by a
// left-to-right widget; anywhere else a leading "+" or "/" moves to the far end, and groups of digits swap.
// These checks find the values that are neither.
namespace bidi_check {

// The runs that read left to right: a number of seven digits or more (perhaps opened by "+" and grouped
// by spaces, dashes or brackets) or any number opened by "+", an e-mail address, a web address, and an
// absolute file path.
inline const QList<QRegularExpression> &ltrValuePatterns() {
    static const QList<QRegularExpression> patterns = {
        QRegularExpression(QStringLiteral("\\+?\\(?\\d[\\d \\-()]*\\d")),
        QRegularExpression(QStringLiteral("[A-Za-z0-9._%+\\-]+@[A-Za-z0-9\\-]+(?:\\.[A-Za-z0-9\\-]+)+")),
        QRegularExpression(QStringLiteral("\\b(?:[a-z][a-z0-9+.\\-]*://|www\\.)\\S+")),
        QRegularExpression(QStringLiteral("(?<![\\w/.:<])(?:~?/|[A-Za-z]:[\\\\/])[\\w.\\-]+(?:[\\\\/][\\w.\\-]*)*")),
    };
    return patterns;
}

// Whether a number-shaped run is a phone number rather than a count, an amount, a date or a time.
inline bool looksLikePhoneNumber(const QString &run) {
    static const QRegularExpression date(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"));
    const QString trimmed = run.trimmed();
    if (date.match(trimmed).hasMatch())
        return false;
    qsizetype digits = 0;
    for (const QChar c : trimmed)
        digits += c.isDigit();
    return digits >= 7 || (trimmed.startsWith(QLatin1Char('+')) && digits >= 3);
}

// text with every left-to-right or first-strong isolate taken out (one that is never closed, as in an elided
// text, runs to the end), each replaced by an object mark so the runs on either side stay apart.
inline QString outsideIsolates(const QString &text) {
    QString outside;
    int depth = 0;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == 0x2066 || code == 0x2068 || (code == 0x2067 && depth > 0)) {
            if (depth++ == 0)
                outside += QChar(QChar::ObjectReplacementCharacter);
        } else if (code == 0x2069 && depth > 0) {
            --depth;
        } else if (depth == 0) {
            outside += c;
        }
    }
    return outside;
}

// The left-to-right runs of text that no isolate holds.
inline QStringList unisolatedRuns(const QString &text) {
    const QString outside = outsideIsolates(text);
    QStringList runs;
    const QList<QRegularExpression> &patterns = ltrValuePatterns();
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        for (const QRegularExpressionMatch &match : patterns.at(i).globalMatch(outside)) {
            if (i == 0 && !looksLikePhoneNumber(match.captured()))
                continue;
            runs << match.captured();
        }
    }
    return runs;
}

// What a shown text says once its markup is read: rich text (a label's, a tooltip's) loses its tags.
inline QString readText(const screen_walk::ShownText &shown) {
    if (!shown.rich || shown.document)
        return shown.text;
    QTextDocument document;
    document.setHtml(shown.text);
    return document.toPlainText();
}

// "where: text" of every text the screen shows (see screen_walk::shownTexts; the whole window without a
// screen) that sits in a right-to-left widget and holds a phone number, e-mail address, web address or path
// outside a left-to-right isolate. Tooltips follow the application's direction. Empty when every such value
// reads left to right.
inline QStringList unisolatedLtrValues(const QWidget *screen = nullptr) {
    QStringList found;
    for (const screen_walk::ShownText &shown : screen_walk::shownTexts(screen)) {
        if (!shown.widget)
            continue;
        const bool rightToLeft =
            shown.toolTip ? QGuiApplication::layoutDirection() == Qt::RightToLeft : shown.widget->isRightToLeft();
        if (!rightToLeft)
            continue;
        const QStringList runs = unisolatedRuns(readText(shown));
        if (!runs.isEmpty())
            found << shown.where + QStringLiteral(": ") + shown.text.left(160);
    }
    found.removeDuplicates();
    return found;
}

// The phone numbers, e-mail addresses, web addresses and paths the screen shows so that they read left to
// right: inside an isolate, or in a left-to-right widget; without the marks. Tooltips are left out.
inline QSet<QString> ltrReadingValues(const QWidget *screen = nullptr) {
    QSet<QString> values;
    for (const screen_walk::ShownText &shown : screen_walk::shownTexts(screen)) {
        if (shown.toolTip || !shown.widget)
            continue;
        QString plain = readText(shown);
        const QStringList outsideRead = shown.widget->isRightToLeft() ? unisolatedRuns(plain) : QStringList();
        plain.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
        for (const QString &run : unisolatedRuns(plain))
            if (!outsideRead.contains(run))
                values.insert(run.trimmed());
    }
    return values;
}

// Dates and times read left to right too: set in right-to-left text as they are, "2026-01-05 09:12" shows its
// time before its date and "Jan 02, 2026" its year before its month. The forms the lists write: "2026-01-05",
// "2026-01-05 09:12", "1/1/2026", "Jan 02, 2026", "09:12", "9:12 AM".
inline const QRegularExpression &dateTimePattern() {
    static const QRegularExpression pattern(
        QStringLiteral("\\d{4}-\\d{2}-\\d{2}(?:[ T]\\d{1,2}:\\d{2}(?::\\d{2})?)?|\\d{1,2}/\\d{1,2}/\\d{4}|"
                       "\\b[A-Z][a-z]{2} \\d{1,2}, \\d{4}|\\b\\d{1,2}:\\d{2}(?::\\d{2})?(?:\\s?[AP]M)?"));
    return pattern;
}

// The dates and times of text that no isolate holds.
inline QStringList unisolatedDateRuns(const QString &text) {
    QStringList runs;
    for (const QRegularExpressionMatch &match : dateTimePattern().globalMatch(outsideIsolates(text)))
        runs << match.captured();
    return runs;
}

// "where: text" of every text the screen shows in a right-to-left widget that holds a date or a time outside an
// isolate (as unisolatedLtrValues does for numbers and addresses). Tooltips are left out: a cell's tooltip
// is its full text, which elides nothing.
inline QStringList unisolatedDates(const QWidget *screen = nullptr) {
    QStringList found;
    for (const screen_walk::ShownText &shown : screen_walk::shownTexts(screen)) {
        if (shown.toolTip || !shown.widget || !shown.widget->isRightToLeft())
            continue;
        if (!unisolatedDateRuns(readText(shown)).isEmpty())
            found << shown.where + QStringLiteral(": ") + shown.text.left(160);
    }
    found.removeDuplicates();
    return found;
}

// The dates and times the screen shows so that they read left to right: inside an isolate, or in a
// left-to-right widget; without the marks. Tooltips are left out.
inline QSet<QString> ltrReadingDates(const QWidget *screen = nullptr) {
    QSet<QString> dates;
    for (const screen_walk::ShownText &shown : screen_walk::shownTexts(screen)) {
        if (shown.toolTip || !shown.widget)
            continue;
        QString plain = readText(shown);
        const QStringList outsideRead = shown.widget->isRightToLeft() ? unisolatedDateRuns(plain) : QStringList();
        plain.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
        for (const QRegularExpressionMatch &match : dateTimePattern().globalMatch(plain))
            if (!outsideRead.contains(match.captured()))
                dates.insert(match.captured());
    }
    return dates;
}

} // namespace bidi_check

/*
 * Decides what a table column holds and turns that into its width limits. classify() tries the
 * field's key, label and type first, in a fixed order where the first match wins, and falls back
 * on byShape(), which wants the telling cells to agree on one pattern. sizing() then maps the kind
 * to a TableColumns::Column, measured in the table's own font.
 */
#include "Features/crm_features/shared/presentation/table_column_rule.h"

#include "Features/crm_features/shared/logic/crm_phone_visibility.h"

#include <QRegularExpression>

#include <algorithm>

namespace table_column_rule {

namespace {

QStringList wordsOf(const std::optional<QString> &text) {
    // "Talk-Time (s)" becomes talk, time, s. "talkTime" is lowered first and stays one word,
    // "talktime". Letters outside a to z separate words too.
    static const QRegularExpression separators(QStringLiteral("[^a-z0-9]+"));
    return text ? text->trimmed().toLower().split(separators, Qt::SkipEmptyParts) : QStringList();
}

// Compares whole words: a field of type "string" must not count as "ring", nor "context" as
// "text".
bool hasWord(const QStringList &words, std::initializer_list<const char *> wanted) {
    return std::any_of(words.begin(), words.end(), [&](const QString &word) {
        return std::any_of(wanted.begin(), wanted.end(), [&](const char *each) { return word == QLatin1String(each); });
    });
}

bool describedBy(const std::optional<QString> &key, const std::optional<QString> &label,
                 const std::optional<QString> &type, std::initializer_list<const char *> wanted) {
    return hasWord(wordsOf(key), wanted) || hasWord(wordsOf(label), wanted) || hasWord(wordsOf(type), wanted);
}

// An identifier's key: "id", "ticket_id", "linkedid", "uniqueid"; its values must still look like one, as a
// lookup's key ("owned_by_id", "country_id") comes with a name.
bool idKey(const std::optional<QString> &key, const std::optional<QString> &label) {
    const QString lowered = key ? key->trimmed().toLower() : QString();
    return lowered == QLatin1String("id") || lowered.endsWith(QLatin1String("_id")) ||
           lowered.endsWith(QLatin1String("linkedid")) || lowered.endsWith(QLatin1String("uniqueid")) ||
           lowered.endsWith(QLatin1String("callid")) || hasWord(wordsOf(label), {"id"});
}

// Wants a digit and allows no space: "TK-1042" passes, "Alice" and "Ann Lee" do not.
bool looksLikeAnId(const QString &text) {
    static const QRegularExpression code(QStringLiteral("^#?[A-Za-z0-9._-]{1,24}$"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    return code.match(text).hasMatch() && digit.match(text).hasMatch();
}

// The cells' texts that say something: "—", "N/A" and blanks tell nothing of a column's shape.
QStringList telling(const QStringList &values) {
    QStringList kept;
    for (const QString &value : values) {
        QString text;
        // The patterns are anchored at both ends, so one invisible mark left in would keep a
        // number from matching.
        for (const QChar c : value)
            if (c.category() != QChar::Other_Format) // direction marks around a number
                text += c;
        text = text.trimmed();
        if (!text.isEmpty() && text != QStringLiteral("\u2014") && text != QLatin1String("N/A"))
            kept << text;
    }
    return kept;
}

std::optional<Holds> shapeOf(const QString &text) {
    static const QRegularExpression date(
        QStringLiteral("^(\\d{4}[-/.]\\d{1,2}[-/.]\\d{1,2}|\\d{1,2}[-/.]\\d{1,2}[-/.]\\d{2,4})([ T,].*)?$"));
    static const QRegularExpression clock(QStringLiteral("^\\d{1,2}:\\d{2}(:\\d{2})?\\s*[AaPp][Mm]$"));
    static const QRegularExpression duration(QStringLiteral("^\\d{1,3}(:\\d{2}){1,2}$|^\\d+\\s*(s|sec|secs|min)$"));
    static const QRegularExpression phone(QStringLiteral("^\\+?[0-9][0-9 ().-]{5,}$"));
    static const QRegularExpression number(QStringLiteral("^#?\\d{1,12}$"));
    // Dates come before phones, as "2026-01-12" has eight digits and would pass for a phone
    // number. A time needs AM or PM: "08:30 PM" is a clock time, "08:30" a duration.
    if (date.match(text).hasMatch() || clock.match(text).hasMatch())
        return Holds::dateTime;
    if (duration.match(text).hasMatch())
        return Holds::duration;
    // "1234567" is a phone number; "123456" fits the pattern but has only six digits and falls
    // through to id, as does "#1234567" for its sign.
    if (phone.match(text).hasMatch() &&
        std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }) >= 7)
        return Holds::phone;
    if (number.match(text).hasMatch())
        return Holds::id;
    return std::nullopt;
}

} // namespace

Holds byShape(const QStringList &values) {
    const QStringList texts = telling(values);
    if (texts.isEmpty())
        return Holds::freeText;
    const std::optional<Holds> first = shapeOf(texts.constFirst());
    if (!first)
        return Holds::freeText;
    // One cell of another kind, or of none, settles it: "0:45" and "1:20" make a duration column,
    // "0:45" and "12" free text.
    for (const QString &text : texts)
        if (shapeOf(text) != first)
            return Holds::freeText;
    return *first;
}

// The order decides where words of two kinds meet: "status_duration" is a status. Holds::name is
// never returned; a name column comes out as free text.
Holds classify(const std::optional<QString> &key, const std::optional<QString> &label,
               const std::optional<QString> &type, const QStringList &values) {
    if (crmIsPhoneDescriptor(key, label, type) || describedBy(key, label, type, {"extension", "ext"}))
        return Holds::phone;
    if (describedBy(key, label, type,
                    {"status", "priority", "stage", "direction", "disposition", "outcome", "event", "hangup"}))
        return Holds::status;
    if (describedBy(key, label, type, {"duration", "talk", "ring", "wait", "billsec", "talktime", "ringtime"}))
        return Holds::duration;
    if (crmIsDateDescriptor(key, label, type))
        return Holds::dateTime;
    if (idKey(key, label)) {
        const QStringList texts = telling(values);
        // True for no texts as well, so an empty "ticket_id" column is an id by its key alone.
        // "owned_by_id" with "Ann Lee" fails here and goes on to the checks below.
        if (std::all_of(texts.begin(), texts.end(), looksLikeAnId))
            return Holds::id;
    }
    // Told by its name as free text: never taken for a number, whatever a few cells hold.
    if (describedBy(key, label, type,
                    {"name", "email", "mail", "company", "subject", "description", "notes", "note", "comment",
                     "address", "title", "department", "website", "url", "text", "textarea"}))
        return Holds::freeText;
    return byShape(values);
}

bool readsWhole(Holds holds) { return holds != Holds::freeText && holds != Holds::name; }

TableColumns::Column sizing(Holds holds, const QFontMetrics &metrics, int lead) {
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    const int letter = std::max(1, metrics.averageCharWidth());
    // Some ten letters of running text: a name or a subject still reads as one.
    const int readable = lead + metrics.horizontalAdvance(QStringLiteral("abcdefghij"));
    switch (holds) {
    case Holds::freeText:
        // In TableColumns::widths() columns with a higher givesWay get spare room only after the
        // lower ones have grown to their widest cell.
        return {.stretch = 2, .least = readable, .givesWay = 1};
    case Holds::name:
        return {.stretch = 3, .least = readable};
    case Holds::phone: // "+971 50 100 1234 x12"
        // With digits 8 px wide and no lead the most is 160 px: a widest cell of 130 px makes the
        // column 130, one of 200 px makes it 160, unless the cells' least width is larger.
        return {.least = lead, .fitted = true, .most = lead + 20 * digit};
    case Holds::dateTime: // "2026-01-12 08:30:00 PM"
        return {.least = lead, .fitted = true, .most = lead + 24 * digit};
    case Holds::id:
        return {.least = lead, .fitted = true, .most = lead + 14 * digit};
    case Holds::status: // "Awaiting customer", "In Progress"; a tenant's longer one elides
        return {.least = lead, .fitted = true, .most = lead + 22 * letter};
    case Holds::duration:
        return {.least = lead, .fitted = true, .most = lead + 10 * digit};
    }
    // Each enumerator has returned above; only a value outside the enum gets here.
    return {};
}

// Being fitted keeps the column out of the sharing of spare room.
TableColumns::Column actions() { return {.stretch = 0, .fitted = true}; }

} // namespace table_column_rule

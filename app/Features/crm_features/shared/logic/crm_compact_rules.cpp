/*
 * Turns server JSON into what list cards and record pages show. For a card, indexEntriesOf reads
 * the row's display columns, and recordTitle and buildCardFieldsFromIndex make the title and lines
 * from them through indexText. For a details page, buildPanels asks fieldValue for each described
 * field, which relies on stringifyValue for JSON values, and groups the results. Phone hiding is
 * applied in recordTitle, buildCardFieldsFromIndex and buildPanels; fallbackCardFields and
 * callableNumber have no such switch, so their callers must decide. The functions keep no state
 * between calls.
 */
#include "Features/crm_features/shared/logic/crm_compact_rules.h"

#include "Features/crm_features/shared/logic/crm_phone_visibility.h"
#include "Features/crm_features/tickets_features/logic/ticket_display.h"

#include <QStringList>

#include <algorithm>
#include <initializer_list>

namespace crm_compact {

namespace {

// One table row: any of its words selects the glyph. Words must be lower case, as they are looked
// up in lower-cased text. The lists only refer to their words, so the tables are written directly
// inside the call that uses them.
struct WordGlyph {
    std::initializer_list<const char *> words;
    Glyph glyph;
};

// Rows are tried in order and the first hit wins, so the order of a table is part of its meaning:
// a narrower word has to stand before a broader one that can occur in the same text.
std::optional<Glyph> firstContained(const QString &lowered, std::initializer_list<WordGlyph> rows) {
    for (const WordGlyph &row : rows)
        for (const char *word : row.words)
            if (lowered.contains(QLatin1String(word)))
                return row.glyph;
    return std::nullopt;
}

// Strings are taken out directly because dump() would put quotes and escapes around them; numbers,
// booleans and nested values keep their JSON spelling.
QString plainText(const Json &value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return QStringLiteral("null");
    return QString::fromStdString(value.dump());
}

QString lowered(const std::optional<QString> &text) { return text.value_or(QString()).toLower(); }

} // namespace

// Plainer than stringifyValue: true stays "true", and a null inside a list is written out, so
// ["a", null, 2] gives "a, null, 2". List elements are not trimmed, and an empty list gives an
// empty text.
QString indexText(const Json &value) {
    if (value.is_array()) {
        QStringList parts;
        for (const Json &element : value)
            parts << plainText(element);
        return parts.join(QStringLiteral(", "));
    }
    return value.is_null() ? QString() : plainText(value).trimmed();
}

QList<IndexEntry> indexEntriesOf(const Json &row) {
    QList<IndexEntry> entries;
    const auto fields = row.find("index_fields");
    // A row that is no object, or whose "index_fields" is missing or no list, gives no entries;
    // below, list elements that are not objects are dropped.
    if (!row.is_object() || fields == row.end() || !fields->is_array())
        return entries;
    auto textOf = [](const Json &entry, const char *key) -> std::optional<QString> {
        const auto it = entry.find(key);
        if (it == entry.end() || it->is_null())
            return std::nullopt;
        return plainText(*it);
    };
    for (const Json &entry : *fields)
        if (entry.is_object())
            entries << IndexEntry{textOf(entry, "key"), textOf(entry, "label"), entry.value("value", Json())};
    return entries;
}

std::optional<QString> callableNumber(const Json &row) {
    for (const char *key : {"phone", "mobile"}) {
        const auto it = row.find(key);
        // Only string members count here, whereas an index value further down may also be a
        // number, since indexText writes it out.
        if (it != row.end() && it->is_string())
            if (const QString number = QString::fromStdString(it->get<std::string>()).trimmed(); !number.isEmpty())
                return number;
    }
    for (const IndexEntry &entry : indexEntriesOf(row)) {
        // The whole key must match, apart from case and outer blanks: "Phone " counts,
        // "work_phone" does not.
        const QString key = lowered(entry.key).trimmed();
        if (key != QLatin1String("phone") && key != QLatin1String("mobile"))
            continue;
        if (const QString number = indexText(entry.value); !number.isEmpty())
            return number;
    }
    return std::nullopt;
}

namespace {

// A telling key or a telling label is enough on its own, so a neutral key with a phone label is
// still recognised.
bool phoneLikeEntry(const IndexEntry &entry) {
    return crmIsPhoneDescriptor(entry.key, std::nullopt) || crmIsPhoneDescriptor(entry.label, std::nullopt);
}

} // namespace

QString recordTitle(const QList<IndexEntry> &entries, const QStringList &fallbacks, const QString &unnamed,
                    bool hidePhones) {
    // Only the first entry can be the title; when it is blank or hidden, the fallbacks follow, not
    // the second entry. The fallbacks are not tested for phones, so with hidePhones the caller
    // must not pass a number among them.
    if (!entries.isEmpty() && !(hidePhones && phoneLikeEntry(entries.first())))
        if (const QString first = indexText(entries.first().value).trimmed(); !first.isEmpty())
            return first;
    for (const QString &fallback : fallbacks)
        if (!fallback.trimmed().isEmpty())
            return fallback.trimmed();
    return unnamed;
}

std::optional<QString> statusName(const Json &row, const char *key) {
    const auto it = row.find(key);
    // A status given as plain text instead of an object yields none.
    return it != row.end() && it->is_object() ? memberText(*it, "name") : std::nullopt;
}

std::optional<QString> statusColorText(const Json &row, const char *key) {
    const auto it = row.find(key);
    return it != row.end() && it->is_object() ? memberText(*it, "color") : std::nullopt;
}

// The word of each pair only picks the icon; the text comes from the row's member under the key.
QList<CardField> fallbackCardFields(const Json &row, const QList<std::pair<const char *, QString>> &keysAndWords) {
    QList<CardField> lines;
    for (const auto &[key, word] : keysAndWords) {
        // The limit counts lines kept, not keys tried, so a blank member leaves its place to the
        // next key.
        if (lines.size() >= 3)
            break;
        if (const auto text = memberText(row, key); text && !text->trimmed().isEmpty())
            lines << CardField{iconForFieldLabel(word), text->trimmed()};
    }
    return lines;
}

QList<CardField> buildCardFieldsFromIndex(const QList<IndexEntry> &entries, bool hidePhones) {
    QList<CardField> lines;
    for (const IndexEntry &entry : entries) {
        if (lines.size() >= 3)
            break;
        // Skipped before it counts as a line, so hiding a number lets a later entry move up into
        // the three.
        if (hidePhones && phoneLikeEntry(entry))
            continue;
        const QString text = indexText(entry.value);
        if (!text.trimmed().isEmpty())
            lines << CardField{iconForFieldLabel(entry.label), text};
    }
    return lines;
}

Glyph iconForFieldLabel(const std::optional<QString> &label) {
    // "Company email" gets the email icon because that row stands above the company one.
    return firstContained(lowered(label), {{{"phone", "mobile", "tel"}, Glyph::call},
                                           {{"email", "mail"}, Glyph::email},
                                           {{"company", "account"}, Glyph::company},
                                           {{"job", "title", "position"}, Glyph::job},
                                           {{"city", "country", "state", "addr"}, Glyph::location},
                                           {{"industry"}, Glyph::industry},
                                           {{"source"}, Glyph::source},
                                           {{"rating"}, Glyph::rating},
                                           {{"department"}, Glyph::department},
                                           {{"website", "url"}, Glyph::web},
                                           {{"birth"}, Glyph::birthday}})
        .value_or(Glyph::generic);
}

Glyph iconForFieldByKey(const std::optional<QString> &key, const QString &label) {
    const QString k = lowered(key);
    // Tested before "mobile", so "mobile_phone" gets the call icon and only a key without "phone"
    // gets the mobile one. Fax needs the whole key to match.
    if (k.contains(QLatin1String("phone")))
        return Glyph::call;
    if (k.contains(QLatin1String("mobile")))
        return Glyph::mobile;
    if (k == QLatin1String("fax"))
        return Glyph::fax;
    // The email row stands before the location row, so "email_address" is shown as an email, not
    // as a place.
    if (const auto byKey = firstContained(k, {{{"email", "mail"}, Glyph::email},
                                              {{"company", "account"}, Glyph::company},
                                              {{"job", "title", "position"}, Glyph::job},
                                              {{"industry"}, Glyph::industry},
                                              {{"source"}, Glyph::source},
                                              {{"rating"}, Glyph::rating},
                                              {{"status"}, Glyph::status},
                                              {{"addr", "city", "state", "country", "zip", "street"}, Glyph::location},
                                              {{"website", "url"}, Glyph::web},
                                              {{"twitter", "facebook"}, Glyph::send},
                                              {{"skype"}, Glyph::skype},
                                              {{"birth"}, Glyph::birthday},
                                              {{"language"}, Glyph::language},
                                              {{"gender"}, Glyph::person},
                                              {{"description", "notes"}, Glyph::note},
                                              {{"revenue", "amount", "price"}, Glyph::money},
                                              {{"employee"}, Glyph::people},
                                              {{"department"}, Glyph::department}}))
        return *byKey;
    // Reached only when no word fits the key, for instance a key "cf_12" labelled "Work Email",
    // which gets the email icon here.
    return firstContained(label.toLower(),
                          {{{"phone"}, Glyph::call}, {{"email"}, Glyph::email}, {{"address"}, Glyph::location}})
        .value_or(Glyph::generic);
}

Glyph iconForPanel(const QString &panelKey) {
    // Address words come first, so "contact_address" gets the location icon and not the one for
    // contacts.
    return firstContained(panelKey.toLower(), {{{"address", "location"}, Glyph::location},
                                               {{"social", "media"}, Glyph::send},
                                               {{"description", "notes"}, Glyph::note},
                                               {{"company", "account", "business"}, Glyph::company},
                                               {{"contact"}, Glyph::call},
                                               {{"lead"}, Glyph::leads},
                                               {{"custom"}, Glyph::customFields},
                                               {{"personal", "basic"}, Glyph::person}})
        .value_or(Glyph::panel);
}

std::optional<quint32> parseHexColor(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    QString hex = text->trimmed();
    if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    // Six digits carry no alpha, so an opaque one is put in front: "#FF8800" becomes 0xFFFF8800.
    if (hex.size() == 6)
        hex.prepend(QStringLiteral("FF"));
    // Hexadecimal digits only: no sign, no "0x", no blanks inside.
    if (hex.size() != 8 || !std::all_of(hex.cbegin(), hex.cend(),
                                        [](QChar c) { return QStringLiteral("0123456789abcdefABCDEF").contains(c); }))
        return std::nullopt;
    bool ok = false;
    // Eight hexadecimal digits fill a quint32 exactly, so the value can't overflow.
    const quint32 argb = hex.toUInt(&ok, 16);
    return ok ? std::optional<quint32>(argb) : std::nullopt;
}

QString avatarLetter(const QString &text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

// Clamped before the cast to int, so a negative or very large position can't give a negative or
// overflowing delay; position 3 gives 180.
int panelEntranceDelayMs(qsizetype index) { return int(std::clamp<qsizetype>(index, 0, 6)) * 60; }

// Goes by type and key, not by the label. The kinds don't exclude each other: a key
// "email_address" is both an email and multiline, so a view that treats them differently has to
// choose which test comes first.
bool DetailField::isPhone() const {
    const QString k = lowered(key);
    return lowered(type) == QLatin1String("tel") || k.contains(QLatin1String("phone")) ||
           k.contains(QLatin1String("mobile")) || k == QLatin1String("fax");
}

bool DetailField::isEmail() const {
    const QString k = lowered(key);
    return lowered(type) == QLatin1String("email") || k.contains(QLatin1String("mail"));
}

bool DetailField::isLink() const {
    // Only whether a word was found matters here; the glyph in the row is a filler the table type
    // asks for, and so it is in isMultiline.
    return lowered(type) == QLatin1String("url") ||
           firstContained(lowered(key), {{{"website", "url", "twitter", "facebook", "skype"}, Glyph::web}});
}

bool DetailField::isMultiline() const {
    return firstContained(lowered(key), {{{"description", "notes", "address"}, Glyph::note}}) || value.size() > 80 ||
           value.contains(QLatin1Char('\n'));
}

QString prettyPanelTitle(const QString &text) {
    // Works on a copy, since replace() changes the string in place. Empty pieces are kept, so
    // repeated blanks survive the join; "billing_address" gives "Billing Address".
    QStringList pieces = QString(text).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString &piece : pieces)
        if (!piece.isEmpty())
            piece[0] = piece[0].toUpper();
    return pieces.join(QLatin1Char(' '));
}

QString formatPotentialDate(const QString &text, const std::optional<QString> &type) {
    // A capital "T" only makes the text a candidate; when writtenDate finds no date in it, the
    // text is returned as it came.
    if (lowered(type) != QLatin1String("date") && !text.contains(QLatin1Char('T')))
        return text;
    // Taken as written: a stored date must not move a day with the viewer's or the server's zone.
    const std::optional<QDate> date = ticket_display::writtenDate(text);
    return date ? date->toString(QStringLiteral("yyyy-MM-dd")) : text;
}

// Calls itself for list elements and object members, passing the type on so that dates inside them
// are formatted too. None means there is nothing to show, which lets fieldValue try its next
// source.
std::optional<QString> stringifyValue(const Json &value, const std::optional<QString> &type) {
    if (value.is_null())
        return std::nullopt;
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
        return text.isEmpty() ? std::nullopt : std::optional<QString>(formatPotentialDate(text, type));
    }
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("Yes") : QStringLiteral("No");
    if (value.is_number())
        return QString::fromStdString(value.dump());
    if (value.is_array()) {
        QStringList parts;
        // Elements without a text are left out, so ["a", null, " "] gives "a"; a list with nothing
        // left counts as no value.
        for (const Json &element : value)
            if (const auto text = stringifyValue(element, type); text && !text->trimmed().isEmpty())
                parts << *text;
        return parts.isEmpty() ? std::nullopt : std::optional<QString>(parts.join(QStringLiteral(", ")));
    }
    // The first of these members that gives a text stands for the whole object, so a null or blank
    // "display_value" gives way to "name". Nested objects are resolved the same way.
    for (const char *member : {"display_value", "name", "full_name", "label", "title", "value"})
        if (const auto it = value.find(member); it != value.end())
            if (auto text = stringifyValue(*it, type))
                return text;
    // Without such a member the object is written out, as in "{a: 1, b: null}"; an empty one gives
    // "{}", not none.
    QStringList members;
    for (auto it = value.begin(); it != value.end(); ++it)
        members << QString::fromStdString(it.key()) + QStringLiteral(": ") + plainText(it.value());
    return QStringLiteral("{") + members.join(QStringLiteral(", ")) + QStringLiteral("}");
}

std::optional<QString> memberText(const std::optional<Json> &record, const char *key) {
    if (!record || !record->is_object())
        return std::nullopt;
    const auto it = record->find(key);
    // No type is passed, so a date is only reformatted when its text holds a "T".
    return it == record->end() ? std::nullopt : stringifyValue(*it);
}

std::optional<QString> fieldValue(const ContactFieldMeta &field, const std::optional<Json> &record) {
    // A blank display text does not count, and the search goes on with the field's own value, then
    // the record.
    if (field.displayValue && !field.displayValue->trimmed().isEmpty())
        return formatPotentialDate(field.displayValue->trimmed(), field.type);
    if (field.value)
        if (auto text = stringifyValue(*field.value, field.type))
            return text;
    const QString key = field.key.value_or(QString());
    if (key.isEmpty() || !record || !record->is_object())
        return std::nullopt;
    const std::string name = key.toStdString();
    auto it = record->find(name);
    // The custom fields are consulted only when the record lacks the key altogether; a member that
    // is present but null ends the search with none.
    if (it == record->end()) {
        const auto custom = record->find("custom_fields");
        // The order of the tests matters: the iterator is moved into the custom fields only once
        // they are known to be an object. It still points into the record, so it stays valid for
        // the return below.
        if (custom == record->end() || !custom->is_object() || (it = custom->find(name)) == custom->end())
            return std::nullopt;
    }
    return stringifyValue(*it, field.type);
}

QList<DetailPanel> buildPanels(const QList<ContactFieldMeta> &fields, const std::optional<Json> &record,
                               bool showPhones) {
    QList<DetailPanel> panels;
    for (const ContactFieldMeta &field : fields) {
        const std::optional<QString> value = fieldValue(field, record);
        // Skipped before any panel is looked up, as hidden phones are below, so a panel without a
        // visible field is never created.
        if (!value)
            continue;
        QString label = field.label.value_or(QString()).trimmed();
        if (label.isEmpty())
            label = prettyPanelTitle(field.key.value_or(QStringLiteral("Field")));
        // Key, label or type can each mark a phone. The test comes after the label's fallback, so
        // a label made from the key is tested as well.
        if (!showPhones &&
            (crmIsPhoneDescriptor(field.key, std::nullopt) || crmIsPhoneDescriptor(label, std::nullopt) ||
             crmIsPhoneDescriptor(field.type, std::nullopt)))
            continue;
        const QString panelKey = field.panel.value_or(QStringLiteral("general"));
        // Searches all panels so far, so the fields of one panel need not follow each other in the
        // input.
        auto panel =
            std::find_if(panels.begin(), panels.end(), [&](const DetailPanel &p) { return p.key == panelKey; });
        if (panel == panels.end()) {
            panels << DetailPanel{panelKey, prettyPanelTitle(panelKey), {}};
            // Appending may move the list's storage, so the iterator from the search can't be used
            // any longer and is taken anew.
            panel = panels.end() - 1;
        }
        panel->fields << DetailField{label, *value, field.key, field.type};
    }
    return panels;
}

QString normalizeUrl(const QString &text) {
    // Trimmed first, so leading blanks can't hide a scheme that is already there.
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("http://")) || trimmed.startsWith(QLatin1String("https://")))
        return trimmed;
    return QStringLiteral("https://") + trimmed;
}

} // namespace crm_compact

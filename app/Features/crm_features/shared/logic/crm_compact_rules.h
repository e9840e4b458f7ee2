#pragma once

#include "Features/crm_features/contacts_features/data/contact_fields_meta.h"
#include "core/utils/json_utils.h"

#include <QList>
#include <QString>

#include <optional>

// The rules the compact CRM lists and record details share: card lines, field icons, status colours, the
// text of a server value and the grouping of a record's described fields into panels.
namespace crm_compact {

// The role of a field, panel or entity icon; the view picks the glyph.
enum class Glyph {
    call,
    mobile,
    fax,
    email,
    company,
    job,
    location,
    industry,
    source,
    rating,
    department,
    web,
    birthday,
    status,
    send,
    skype,
    language,
    person,
    note,
    money,
    people,
    generic,
    leads,
    customFields,
    panel,
    openLink
};

// One server-chosen display column of a row.
struct IndexEntry {
    std::optional<QString> key;
    std::optional<QString> label;
    Json value; // null when absent
};

struct CardField {
    Glyph icon = Glyph::generic;
    QString text;
    bool operator==(const CardField &) const = default;
};

// At most three lines from the entries that have a text; phone-like ones are skipped first when hidePhones.
QList<CardField> buildCardFieldsFromIndex(const QList<IndexEntry> &entries, bool hidePhones);
// A card line's icon by the first word group its lower-cased label contains.
Glyph iconForFieldLabel(const std::optional<QString> &label);
// A details row's icon by its key, else a few words of its label.
Glyph iconForFieldByKey(const std::optional<QString> &key, const QString &label);
Glyph iconForPanel(const QString &panelKey);
// #RRGGBB or #AARRGGBB (the "#" optional, either letter case) as 0xAARRGGBB; anything else none.
std::optional<quint32> parseHexColor(const std::optional<QString> &text);

// The server-chosen display columns of a row ("index_fields").
QList<IndexEntry> indexEntriesOf(const Json &row);
// The trimmed phone, else the trimmed mobile, else the first index value keyed phone or mobile; none without.
std::optional<QString> callableNumber(const Json &row);
// The first index entry's text, else the first non-blank fallback, else unnamed. With hidePhones a phone-like
// first entry is no title: the title would show the number that is hidden everywhere else.
QString recordTitle(const QList<IndexEntry> &entries, const QStringList &fallbacks, const QString &unnamed,
                    bool hidePhones);
// The name and colour text of the row's status object under key.
std::optional<QString> statusName(const Json &row, const char *key);
std::optional<QString> statusColorText(const Json &row, const char *key);
// Up to three lines of the row's own values, in order, each only when its trimmed text is not empty.
QList<CardField> fallbackCardFields(const Json &row, const QList<std::pair<const char *, QString>> &keysAndWords);

// An index value's text: a list's elements joined with ", ", any other value trimmed; empty when none.
QString indexText(const Json &value);
// The upper-cased first character of the trimmed text, "?" when it is blank.
QString avatarLetter(const QString &text);
// When the entrance of the panel card at this position starts: 60 ms a position, the seventh and later
// together at 360 ms.
int panelEntranceDelayMs(qsizetype index);

struct DetailField {
    QString label;
    QString value;
    std::optional<QString> key;
    std::optional<QString> type;

    bool isPhone() const;
    bool isEmail() const;
    bool isLink() const;
    bool isMultiline() const;
};

struct DetailPanel {
    QString key;
    QString title;
    QList<DetailField> fields;
};

// "_" as blanks, every blank-separated piece with its first character upper-cased.
QString prettyPanelTitle(const QString &text);
// A server value as text, none when it gives none; dates are read as written, never shifted to UTC.
std::optional<QString> stringifyValue(const Json &value, const std::optional<QString> &type = std::nullopt);
// yyyy-MM-dd of a text that reads as an ISO 8601 date (when typed "date" or holding a "T"), else the text.
QString formatPotentialDate(const QString &text, const std::optional<QString> &type);
// The shown value of a described field: its own value, else the record's (or its custom fields') member.
std::optional<QString> fieldValue(const ContactFieldMeta &field, const std::optional<Json> &record);
// The record's described fields with a value, grouped by panel in order of first appearance.
QList<DetailPanel> buildPanels(const QList<ContactFieldMeta> &fields, const std::optional<Json> &record,
                               bool showPhones);
// The text of a record member, or none.
std::optional<QString> memberText(const std::optional<Json> &record, const char *key);
// https:// put before a text that starts with neither http:// nor https://.
QString normalizeUrl(const QString &text);

} // namespace crm_compact

#pragma once

#include "Features/crm_features/contacts_features/data/contact_fields_meta.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// The engine of the server-described record forms (contacts, leads, tickets, call logs): it turns field
// descriptions and dependency rules into panels and inputs, resolves the choices of selects, clears
// dependent fields, validates the entered values by the field's server rules and builds the request body.
// It holds the entered values; the views only render it. Each form gives its own fallback choices.
namespace record_form {

// One choice of a select: an integer value, or a text value for the server's custom selects.
struct Item {
    Json value;
    QString text;
    bool heading = false; // a caption between choices, never chosen

    friend bool operator==(const Item &, const Item &) = default;
};

// Choices of a look-up list, by the key of the field they serve when the field brings none of its own.
using FallbackItems = QHash<QString, QList<Item>>;

enum class Icon {
    person,
    phone,
    work,
    place,
    classification,
    assistant,
    generic,
    mail,
    region,
    status,
    source,
    language,
    notes,
    calendar,
    owner
};

// Where a form family reads its descriptions differently from the contact forms (the defaults).
struct Rules {
    bool labelWheneverPresent = false;   // names are the label whenever present, else the key
    bool mobileIsPhone = false;          // "mobile" keys and the type "tel" also take the phone keyboard
    bool integerIdsOnly = false;         // standard selects offer integer ids only; no name shows as empty
    bool parentTextOrOwnOptions = false; // a dependant's parent may be typed; no parent or match: own options
    bool basicValidation = false;        // required, e-mail (by type or key) and number only
    bool wholeNumbersOnly = false;       // a number field sends an integer, else its text
    bool composeFullName = true;
    // A text-valued select of users and groups under headings, its items the fallbacks of this key.
    QString ownerKey;

    static Rules lead();
};

enum class InputKind { select, numericText, date, number, email, url, textarea, phoneText, emailText, plainText };

// One description with what the form derives from it.
struct Field {
    ContactFieldMeta meta;
    QString key;          // "" when absent
    QString displayLabel; // the label when not blank, else the key
    QString messageLabel; // the label when present (even blank), else the key
    QString kind;         // lower-cased type, "text" when absent
    bool required = false;

    static Field of(const ContactFieldMeta &meta);
    static Field of(const ContactFieldMeta &meta, const Rules &rules);
};

struct Panel {
    QString key;
    QString title;
    Icon icon = Icon::generic;
    QList<Field> fields; // by order, stably
};

inline constexpr int64_t unorderedPosition = 1 << 20;

// The visible fields grouped by panel ("general" when blank), panels ascending by their smallest order.
QList<Panel> groupByPanel(const QList<ContactFieldMeta> &fields);
// The same by the rules; a hidden field leaves its panel in place, empty when it was its only field.
QList<Panel> groupByPanel(const QList<ContactFieldMeta> &fields, const Rules &rules,
                          const std::function<bool(const Field &)> &hidden);
int64_t panelSortOrder(const QList<Field> &fields);
QString panelTitle(const QString &panelKey);
Icon panelIcon(const QString &panelKey);
Icon fieldIcon(const QString &fieldKey);

// The mail, phone, url etc. patterns the server rules name.
bool looksLikeEmail(const QString &text);
bool isWebAddress(const QString &text);
std::optional<int64_t> integerOf(const QString &text);
std::optional<double> numberOf(const QString &text);

// Integer items from look-up records, skipping those whose id is absent or no integer.
template <typename Record>
QList<Item> toDropdownItems(const QList<Record> &records) {
    QList<Item> items;
    for (const Record &record : records) {
        if (const auto id = record.id())
            items << Item{Json(*id), record.name().value_or(QString())};
    }
    return items;
}
// Owners: every user, then every group, each entry whose key is an integer.
QList<Item> ownerItems(const std::vector<std::pair<QString, QString>> &users,
                       const std::vector<std::pair<QString, QString>> &groups);

// Owners under the headings "── Users ──" and "── Groups ──", each entry keyed by its text key.
QList<Item> ownerItemsWithHeadings(const std::vector<std::pair<QString, QString>> &users,
                                   const std::vector<std::pair<QString, QString>> &groups);

// An edit page's update body: each key of now whose value differs from what the form showed when it was
// filled (shown), as it is now, and null for one that showed a value and is now blank. A key left as it was
// is not sent, so the server keeps it exactly as stored; a key in shown but not in now is not the agent's.
Json changedValues(const Json &shown, const Json &now);

// The value when one of items carries it, else none.
std::optional<Json> effectiveDropdownValue(const std::optional<Json> &value, const QList<Item> &items);

// What the record an edit page opened holds in a select, with the name it goes by (empty while none named it).
struct StoredChoice {
    Json value;
    QString name;
};
// How a stored choice that no list offers shows: under the name it was last known by, else "Unknown".
QString storedChoiceText(const QString &name);
// items, with stored added under storedChoiceText when items offer choices but none carries its value: the select
// goes on showing what the record holds (a required one is answered by it), and left untouched it sends nothing
// new. A select without choices is drawn as a text box and stays one.
QList<Item> withStoredChoice(QList<Item> items, const StoredChoice *stored);
// The name record gives the value it holds under key: the name of the object of the key without its "_id"
// ("lead_status" for "lead_status_id"); empty when it gives none.
QString storedNameIn(const Json &record, const QString &key);

// Validation of text and date inputs by the field's rules and kind; none when valid.
std::optional<QString> validateFieldValue(const Field &field, const QString &text);
// Only the required mark.
std::optional<QString> validateRequired(const Field &field, const QString &text);
// Required, then an e-mail (by type, or a key holding "email") and a number (type number or integer).
std::optional<QString> validateBasicFieldValue(const Field &field, const QString &text);

// The entered values and their rules. Read-only fields take no part.
class Form {
public:
    void setRules(Rules rules) { formRules_ = std::move(rules); }
    const Rules &formRules() const { return formRules_; }
    // Hidden fields are neither shown nor validated, and still sent.
    void setHidden(std::function<bool(const Field &)> hidden) { hidden_ = std::move(hidden); }
    Field fieldOf(const ContactFieldMeta &meta) const { return Field::of(meta, formRules_); }

    void setDescription(QList<ContactFieldMeta> fields, QList<ContactFieldRule> rules, FallbackItems fallbacks);

    const QList<ContactFieldMeta> &fields() const { return fields_; }
    QList<Panel> panels() const { return groupByPanel(fields_, formRules_, hidden_); }

    // The options that apply now: the field's own, or those of the first rule's matching condition.
    QList<ContactFieldOption> resolveOptionsForField(const Field &field) const;
    // The select's items after the fallback; empty when the field is shown as a numeric text input.
    QList<Item> itemsFor(const Field &field) const;
    InputKind inputKindOf(const Field &field) const;
    // What a select shows as chosen, by its items.
    std::optional<Json> shownValue(const Field &field) const;

    QString text(const QString &key) const { return texts_.value(key); }
    void setText(const QString &key, const QString &text) { texts_[key] = text; }
    std::optional<Json> selected(const QString &key) const;
    // Stores a pick, mirrors it as text and clears every field that depends on key.
    void select(const QString &key, const std::optional<Json> &value);
    // Stores a value as it was saved, clearing nothing: for filling the form from a stored record.
    void restoreSelection(const QString &key, const Json &value) { selected_[key] = value; }
    // The record being edited holds value in the select of key: while its list lacks the value the select still
    // offers it (withStoredChoice), under name, or the name a list gave it since. A dependency that clears the
    // select lets it go.
    void keepStored(const QString &key, const Json &value, const QString &name = {});
    // What keepStored holds for key, with the name known now; none when nothing is kept.
    const StoredChoice *storedChoice(const QString &key) const {
        const auto found = stored_.constFind(key);
        return found == stored_.cend() ? nullptr : &*found;
    }
    // Clears the dependents of key, depth first, each field at most once, so rules forming a cycle end.
    void clearDependentFields(const QString &key);

    bool isPanelExpanded(const QString &panelKey) const { return expanded_.value(panelKey, true); }
    void togglePanel(const QString &panelKey) { expanded_[panelKey] = !isPanelExpanded(panelKey); }

    // The message of every input that fails, by field key; empty when the form may be saved.
    QHash<QString, QString> validate() const;
    std::optional<QString> validateField(const Field &field) const;
    // The request body: each visible field with a value, in list order, and a composed "full_name". A select
    // drawn as a text box (it has no entries) sends what was typed there, never an older selection.
    Json payload() const;

private:
    bool isOwner(const Field &field) const {
        return !formRules_.ownerKey.isEmpty() && field.key == formRules_.ownerKey;
    }
    // The select's items as its description and the look-up lists give them.
    QList<Item> listedItemsFor(const Field &field) const;
    // A selected or stored value in the form the field's items carry.
    std::optional<Json> choiceValue(const Field &field, const Json &value) const;
    // Each stored choice a list now holds takes that list's name for it.
    void nameStoredChoices();

    Rules formRules_;
    std::function<bool(const Field &)> hidden_;
    QList<ContactFieldMeta> fields_;
    QList<ContactFieldRule> rules_;
    FallbackItems fallbacks_;
    QHash<QString, QString> texts_;
    QHash<QString, Json> selected_;
    QHash<QString, StoredChoice> stored_;
    QHash<QString, bool> expanded_;
};

} // namespace record_form

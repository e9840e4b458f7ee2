/*
 * Turns field descriptions into panels, inputs and choices, then checks the entered values and
 * builds the JSON body from them. Form keeps each entry in up to two stores sharing the field key:
 * a text, and for selects a typed JSON value. A pick writes both and then empties the dependents,
 * while typing writes the text alone. The list of items is the pivot: whether it is empty decides
 * if a select is drawn as one, and that in turn steers validation and the body. Values are
 * compared as typed JSON, so stored ones are first converted to the type the items carry.
 */
#include "Features/crm_features/shared/logic/record_form.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace record_form {
namespace {

// Accepts "required" alone or at the head of a piped list such as "required|max:5"; the "|" in the
// test keeps a longer rule name that merely starts with the word from counting.
bool isRequiredRule(const QString &entry) {
    const QString rule = entry.trimmed().toLower();
    return rule == QLatin1String("required") || rule.startsWith(QLatin1String("required|"));
}

// A field without an order gets 1048576 (1 << 20), which puts it behind the fields with smaller
// orders.
int64_t positionOf(const Field &field) { return field.meta.order.value_or(unorderedPosition); }

// A missing panel and a blank one both land in "general", so they share one panel. Case is kept,
// and groupByPanel compares keys exactly.
QString panelKeyOf(const ContactFieldMeta &meta) {
    const QString key = meta.panel.value_or(QStringLiteral("general")).trimmed();
    return key.isEmpty() ? QStringLiteral("general") : key;
}

bool containsAny(const QString &text, std::initializer_list<const char *> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](const char *word) { return text.contains(QLatin1String(word)); });
}

// The text form of an option id or a stored value: numbers in decimal, texts unchanged.
QString valueText(const Json &value) { return value.is_null() ? QString() : json::text(value); }

// N of a "max:N" or "min:N" rule: the integer after the last ":".
std::optional<int64_t> ruleBound(const QString &rule) { return integerOf(rule.section(QLatin1Char(':'), -1)); }

} // namespace

// Starts from the contact defaults and switches on the differences. Setting ownerKey is what makes
// isOwner true for "owned_by"; while it is empty no field takes the owner paths in Form.
Rules Rules::lead() {
    Rules rules;
    rules.labelWheneverPresent = true;
    rules.mobileIsPhone = true;
    rules.integerIdsOnly = true;
    rules.parentTextOrOwnOptions = true;
    rules.basicValidation = true;
    rules.wholeNumbersOnly = true;
    rules.composeFullName = false;
    rules.ownerKey = QStringLiteral("owned_by");
    return rules;
}

Field Field::of(const ContactFieldMeta &meta) { return of(meta, Rules{}); }

Field Field::of(const ContactFieldMeta &meta, const Rules &rules) {
    Field field;
    field.meta = meta;
    field.key = meta.key.value_or(QString());
    // A label of blanks only is replaced by the key for display but kept for messages. With
    // labelWheneverPresent both use the blank label; without any label both use the key.
    const bool labelled = meta.label && !meta.label->trimmed().isEmpty();
    field.displayLabel = labelled ? *meta.label : field.key;
    field.messageLabel = meta.label ? *meta.label : field.key;
    if (rules.labelWheneverPresent)
        field.displayLabel = field.messageLabel;
    field.kind = meta.type ? meta.type->toLower() : QStringLiteral("text");
    // Either source is enough: the description's own flag or a "required" entry among its
    // validation rules. Later checks read this result and do not look for the rule again.
    field.required = meta.required || std::any_of(meta.validation.begin(), meta.validation.end(), isRequiredRule);
    return field;
}

QList<Panel> groupByPanel(const QList<ContactFieldMeta> &fields) { return groupByPanel(fields, Rules{}, {}); }

QList<Panel> groupByPanel(const QList<ContactFieldMeta> &fields, const Rules &rules,
                          const std::function<bool(const Field &)> &hidden) {
    QList<Panel> panels;
    for (const ContactFieldMeta &meta : fields) {
        if (meta.readonly)
            continue;
        const QString key = panelKeyOf(meta);
        // The linear search keeps panels in the order their first field appears, which the stable
        // sort below preserves between panels of equal position.
        auto panel = std::find_if(panels.begin(), panels.end(), [&](const Panel &p) { return p.key == key; });
        if (panel == panels.end()) {
            panels << Panel{key, panelTitle(key), panelIcon(key), {}};
            // Appending may reallocate the list and invalidate iterators, so the new panel is
            // located again from the end.
            panel = std::prev(panels.end());
        }
        const Field field = Field::of(meta, rules);
        if (!hidden || !hidden(field))
            panel->fields << field;
    }
    for (Panel &panel : panels)
        std::stable_sort(panel.fields.begin(), panel.fields.end(),
                         [](const Field &a, const Field &b) { return positionOf(a) < positionOf(b); });
    std::stable_sort(panels.begin(), panels.end(), [](const Panel &a, const Panel &b) {
        return panelSortOrder(a.fields) < panelSortOrder(b.fields);
    });
    return panels;
}

// Starting at unorderedPosition gives an empty panel a defined place, the same as one whose fields
// carry no order. Fields with orders 7 and 3 give 3, whatever their sequence.
int64_t panelSortOrder(const QList<Field> &fields) {
    int64_t smallest = unorderedPosition;
    for (const Field &field : fields)
        smallest = std::min(smallest, positionOf(field));
    return smallest;
}

// "work_info" becomes "Work Info". Only the first letter of each word changes, so capitals further
// on stay. Doubled underscores yield an empty piece, which must be skipped because it has no first
// character to index.
QString panelTitle(const QString &panelKey) {
    QStringList pieces = QString(panelKey).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString &piece : pieces)
        if (!piece.isEmpty())
            piece[0] = piece[0].toUpper();
    return pieces.join(QLatin1Char(' '));
}

// The first match wins, so the order of the tests matters: "contact_address" gets the phone icon
// because "contact" is tested before "address".
Icon panelIcon(const QString &panelKey) {
    const QString key = panelKey.toLower();
    if (containsAny(key, {"basic", "general"}))
        return Icon::person;
    if (key.contains(QLatin1String("contact")))
        return Icon::phone;
    if (containsAny(key, {"work", "job"}))
        return Icon::work;
    if (containsAny(key, {"address", "location"}))
        return Icon::place;
    if (containsAny(key, {"classif", "status", "source"}))
        return Icon::classification;
    if (key.contains(QLatin1String("assistant")))
        return Icon::assistant;
    return Icon::generic;
}

// The first match wins here too: "assistant_phone" gets the phone icon and "assistant_name" the
// person, so the assistant icon is left for keys without those words. Unlike panelIcon the key is
// not lower-cased, so the match is case-sensitive.
Icon fieldIcon(const QString &key) {
    if (key.contains(QLatin1String("name")))
        return Icon::person;
    if (key.contains(QLatin1String("email")))
        return Icon::mail;
    if (containsAny(key, {"phone", "mobile"}) || key == QLatin1String("fax"))
        return Icon::phone;
    if (containsAny(key, {"job", "department"}))
        return Icon::work;
    if (containsAny(key, {"street", "city", "state"}))
        return Icon::place;
    if (containsAny(key, {"zip", "country"}))
        return Icon::region;
    if (key.contains(QLatin1String("status")))
        return Icon::status;
    if (key.contains(QLatin1String("source")))
        return Icon::source;
    if (key.contains(QLatin1String("language")))
        return Icon::language;
    if (key.contains(QLatin1String("notes")))
        return Icon::notes;
    if (containsAny(key, {"birth", "date"}))
        return Icon::calendar;
    if (key.contains(QLatin1String("assistant")))
        return Icon::assistant;
    if (containsAny(key, {"force", "owner", "assigned"}))
        return Icon::owner;
    return Icon::generic;
}

bool looksLikeEmail(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern.match(text).hasMatch();
}

// The scheme has to be written out; a bare host name parses as a relative URL with an empty scheme
// and fails.
bool isWebAddress(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Surrounding blanks are ignored, but the rest must be a whole decimal number: " 12 " gives 12,
// while "12.0", an empty text and a number beyond 64 bits give none.
std::optional<int64_t> integerOf(const QString &text) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<int64_t>(value) : std::nullopt;
}

std::optional<double> numberOf(const QString &text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

QList<Item> ownerItems(const std::vector<std::pair<QString, QString>> &users,
                       const std::vector<std::pair<QString, QString>> &groups) {
    QList<Item> items;
    for (const auto *entries : {&users, &groups})
        for (const auto &[id, name] : *entries)
            if (const auto value = integerOf(id))
                items << Item{Json(*value), name};
    return items;
}

QList<Item> ownerItemsWithHeadings(const std::vector<std::pair<QString, QString>> &users,
                                   const std::vector<std::pair<QString, QString>> &groups) {
    QList<Item> items;
    auto add = [&items](const std::vector<std::pair<QString, QString>> &entries, const char *heading,
                        const char *headingValue) {
        // An empty list adds no heading, so a caption never stands without entries below it.
        if (entries.empty())
            return;
        // These heading values must stay the same as the ones Form::select refuses, or a caption
        // could be picked as an owner.
        items << Item{Json(headingValue), QString::fromUtf8(heading), true};
        for (const auto &[key, name] : entries)
            items << Item{Json(key.toStdString()), name};
    };
    add(users, "\u2500\u2500 Users \u2500\u2500", "_users");
    add(groups, "\u2500\u2500 Groups \u2500\u2500", "_groups");
    return items;
}

// The comparison is by JSON type as well as content: the text "5" does not match an item holding
// the integer 5. Form::shownValue therefore converts the selection with choiceValue before it
// calls this.
std::optional<Json> effectiveDropdownValue(const std::optional<Json> &value, const QList<Item> &items) {
    if (!value)
        return std::nullopt;
    for (const Item &item : items)
        if (item.value == *value)
            return value;
    return std::nullopt;
}

QString storedChoiceText(const QString &name) { return name.isEmpty() ? QStringLiteral("Unknown") : name; }

QList<Item> withStoredChoice(QList<Item> items, const StoredChoice *stored) {
    if (!stored || stored->value.is_null() || items.isEmpty())
        return items;
    // Headings are passed over, so a caption with the same value does not count as the stored
    // choice being listed.
    for (const Item &item : items)
        if (!item.heading && item.value == stored->value)
            return items;
    items << Item{stored->value, storedChoiceText(stored->name)};
    return items;
}

QString storedNameIn(const Json &record, const QString &key) {
    if (!key.endsWith(QLatin1String("_id")))
        return {};
    const Json *named = json::field(record, key.chopped(3).toStdString().c_str());
    if (!named)
        return {};
    // Both shapes of the named entry work: for "lead_status_id", a "lead_status" of "New" and one
    // of {"name": "New"} each give "New".
    if (named->is_string())
        return valueText(*named).trimmed();
    const Json *name = named->is_object() ? json::field(*named, "name") : nullptr;
    return name && name->is_string() ? valueText(*name).trimmed() : QString();
}

// The server rules run in list order and the first failure supplies the message; entries that
// match none of the tests are ignored. An empty text is settled before the loop, so an optional
// field left blank passes even with "min:3".
std::optional<QString> validateFieldValue(const Field &field, const QString &entered) {
    const QString text = entered.trimmed();
    const QString &label = field.messageLabel;
    if (text.isEmpty())
        return field.required ? std::optional<QString>(label + QStringLiteral(" is required")) : std::nullopt;
    for (const QString &entry : field.meta.validation) {
        const QString rule = entry.trimmed().toLower();
        if (rule == QLatin1String("email") && !looksLikeEmail(text))
            return QStringLiteral("Invalid ") + label;
        if (rule == QLatin1String("url") && !isWebAddress(text))
            return QStringLiteral("Invalid ") + label;
        if (rule == QLatin1String("numeric") && !integerOf(text) && !numberOf(text))
            return label + QStringLiteral(" must be numeric");
        if (rule == QLatin1String("integer") && !integerOf(text))
            return label + QStringLiteral(" must be an integer");
        // The length is that of the trimmed text in UTF-16 units, so an emoji outside the basic
        // plane counts as two. With "max:5", "abcde" passes and "abcdef" fails; a bound that is no
        // integer switches the rule off.
        if (rule.startsWith(QLatin1String("max:")))
            if (const auto most = ruleBound(rule); most && text.size() > *most)
                return label + QStringLiteral(" must be at most %1 characters").arg(*most);
        if (rule.startsWith(QLatin1String("min:")))
            if (const auto least = ruleBound(rule); least && text.size() < *least)
                return label + QStringLiteral(" must be at least %1 characters").arg(*least);
    }
    // The kind is tested after the rules, so a more specific rule message comes first: "4.5x" in a
    // number field with the "integer" rule reports that it must be an integer.
    if (field.kind == QLatin1String("email") && !looksLikeEmail(text))
        return QStringLiteral("Invalid ") + label;
    if ((field.kind == QLatin1String("number") || field.kind == QLatin1String("integer")) && !numberOf(text))
        return label + QStringLiteral(" must be a number");
    return std::nullopt;
}

std::optional<QString> validateRequired(const Field &field, const QString &entered) {
    if (entered.trimmed().isEmpty() && field.required)
        return field.messageLabel + QStringLiteral(" is required");
    return std::nullopt;
}

// The field's validation list is not read here; it has an effect only through the required mark
// that Field::of drew from it.
std::optional<QString> validateBasicFieldValue(const Field &field, const QString &entered) {
    const QString text = entered.trimmed();
    if (text.isEmpty())
        return validateRequired(field, text);
    const bool mailLike = field.kind == QLatin1String("email") || field.key.contains(QLatin1String("email"));
    if (mailLike && !looksLikeEmail(text))
        return QStringLiteral("Invalid ") + field.messageLabel;
    const bool numeric = field.kind == QLatin1String("number") || field.kind == QLatin1String("integer");
    if (numeric && !integerOf(text) && !numberOf(text))
        return field.messageLabel + QStringLiteral(" must be a number");
    return std::nullopt;
}

// All three lists must be in place before the names are looked up, because the look-up resolves
// options through them. Texts, selections and stored choices are left alone, so values may be
// filled in before the description is set or replaced.
void Form::setDescription(QList<ContactFieldMeta> fields, QList<ContactFieldRule> rules, FallbackItems fallbacks) {
    fields_ = std::move(fields);
    rules_ = std::move(rules);
    fallbacks_ = std::move(fallbacks);
    nameStoredChoices();
}

// A null value is ignored and leaves an earlier stored choice standing. Naming runs here as well
// as in setDescription, so the two can be called in either order.
void Form::keepStored(const QString &key, const Json &value, const QString &name) {
    if (value.is_null())
        return;
    stored_.insert(key, StoredChoice{value, name});
    nameStoredChoices();
}

void Form::nameStoredChoices() {
    for (auto stored = stored_.begin(); stored != stored_.end(); ++stored) {
        for (const ContactFieldMeta &meta : fields_) {
            const Field field = fieldOf(meta);
            if (field.key != stored.key())
                continue;
            // The stored value is converted before comparing: a record holding the text "5" still
            // finds the item with the integer 5 of a standard select.
            const std::optional<Json> value = choiceValue(field, stored->value);
            // This reads listedItemsFor rather than itemsFor, because itemsFor adds the stored
            // choice itself; a nameless one would then match its own entry and take "Unknown" as
            // its name.
            for (const Item &item : listedItemsFor(field))
                if (value && !item.heading && item.value == *value && !item.text.trimmed().isEmpty())
                    stored->name = item.text;
        }
    }
}

QList<ContactFieldOption> Form::resolveOptionsForField(const Field &field) const {
    // Only the first rule for a field counts; its conditions are not merged with those of later
    // rules for the same field.
    const auto rule =
        std::find_if(rules_.begin(), rules_.end(), [&](const ContactFieldRule &r) { return r.field == field.key; });
    if (rule == rules_.end())
        return field.meta.options;
    const auto parent = selected(rule->whenField);
    const bool ownWithout = formRules_.parentTextOrOwnOptions;
    QString parentText = parent ? valueText(*parent) : QString();
    // Typed text stands in for the parent only when nothing is selected there, and only under
    // parentTextOrOwnOptions. The contact defaults return no options without a selected parent.
    if (!parent && ownWithout)
        parentText = text(rule->whenField).trimmed();
    if (!parent && !ownWithout)
        return {};
    if (ownWithout && parentText.isEmpty())
        return field.meta.options;
    // Conditions hold texts, so a selected parent of integer 3 matches the condition value "3".
    for (const ContactFieldRuleCondition &condition : rule->conditions)
        if (condition.value == parentText)
            return condition.options;
    return ownWithout ? field.meta.options : QList<ContactFieldOption>();
}

// Adds the stored choice to the listed items, except for the owner field. A stored value that
// choiceValue cannot convert, such as "abc" in a standard select, leaves the list as it is.
QList<Item> Form::itemsFor(const Field &field) const {
    const auto stored = stored_.constFind(field.key);
    if (stored == stored_.cend() || isOwner(field))
        return listedItemsFor(field);
    const std::optional<Json> value = choiceValue(field, stored->value);
    if (!value)
        return listedItemsFor(field);
    const StoredChoice shown{*value, stored->name};
    return withStoredChoice(listedItemsFor(field), &shown);
}

QList<Item> Form::listedItemsFor(const Field &field) const {
    QList<Item> items;
    if (isOwner(field)) {
        items = fallbacks_.value(field.key);
        // For the owner field the look-up list comes first and replaces the described options;
        // they serve only when that list is empty. Other fields work the opposite way round, with
        // the look-up list as the last resort below.
        if (!items.isEmpty())
            return items;
    }
    for (const ContactFieldOption &option : resolveOptionsForField(field)) {
        if (option.id.is_null())
            continue;
        const QString idText = valueText(option.id);
        // The option's own name ranks first, then the look-up list's name for the same id. Failing
        // both, the id itself is shown, or an empty text under integerIdsOnly.
        QString name = option.name.value_or(formRules_.integerIdsOnly ? QString() : idText);
        if (!option.name) // a described option without a name takes the look-up list's name for its id
            for (const Item &known : fallbacks_.value(field.key))
                if (!known.heading && valueText(known.value) == idText)
                    name = known.text;
        if (isOwner(field)) {
            items << Item{Json(idText.toStdString()), name};
            continue;
        }
        // The value's type depends on the field: id 7 becomes the text "7" in a custom select and
        // stays an integer in a standard one. A standard select also turns the text "7" into 7,
        // unless integerIdsOnly drops text ids. What cannot be an integer is left out.
        if (field.meta.isCustom) {
            items << Item{Json(idText.toStdString()), name};
        } else if (option.id.is_number_integer()) {
            items << Item{option.id, name};
        } else if (const auto parsed =
                       option.id.is_string() && !formRules_.integerIdsOnly ? integerOf(idText) : std::nullopt) {
            items << Item{Json(*parsed), name};
        }
    }
    // The look-up list also steps in when every option was dropped above or when a dependency rule
    // gave none, so a dependent field can still offer choices without a selected parent.
    if (items.isEmpty() && !field.meta.isCustom)
        items = fallbacks_.value(field.key);
    return items;
}

// Shown {"city": "Oslo", "zip": "1"} against now {"city": "", "zip": "2"} gives {"city": null,
// "zip": "2"}. An emptied field is noticed only if now still carries its key with a blank value,
// since keys found in shown alone are not visited.
Json changedValues(const Json &shown, const Json &now) {
    Json body = Json::object();
    if (!now.is_object())
        return body;
    // An absent key, null and white space all count as blank, so going from one to another is no
    // change.
    auto blank = [](const Json *value) { return !value || valueText(*value).trimmed().isEmpty(); };
    for (const auto &[key, value] : now.items()) {
        const Json *before = json::field(shown, key);
        if (blank(&value)) {
            if (!blank(before))
                body[key] = nullptr; // the agent emptied a value the form showed
        } else if (!before || *before != value) {
            body[key] = value;
        }
    }
    return body;
}

// The owner test comes first, then the kind, and hints in the key are used only when the kind has
// no input of its own. A "number" field keyed "phone_count" thus stays a number input, while a
// "text" field of that key gets the phone one.
InputKind Form::inputKindOf(const Field &field) const {
    const QString &kind = field.kind;
    if (isOwner(field))
        return itemsFor(field).isEmpty() ? InputKind::plainText : InputKind::select;
    if (kind == QLatin1String("select"))
        return itemsFor(field).isEmpty() ? InputKind::numericText : InputKind::select;
    if (kind == QLatin1String("date"))
        return InputKind::date;
    if (kind == QLatin1String("number") || kind == QLatin1String("integer"))
        return InputKind::number;
    if (kind == QLatin1String("email"))
        return InputKind::email;
    if (kind == QLatin1String("url"))
        return InputKind::url;
    if (kind == QLatin1String("textarea"))
        return InputKind::textarea;
    if (field.key.contains(QLatin1String("phone")) || field.key == QLatin1String("fax"))
        return InputKind::phoneText;
    if (formRules_.mobileIsPhone && (field.key.contains(QLatin1String("mobile")) || kind == QLatin1String("tel")))
        return InputKind::phoneText;
    if (field.key.contains(QLatin1String("email")))
        return InputKind::emailText;
    return InputKind::plainText;
}

// Must give the same JSON types as listedItemsFor, since items and values are matched by equality.
// Owners and custom selects use text, so 12 becomes "12"; standard selects turn "12" into 12 and
// have no value for a text like "abc".
std::optional<Json> Form::choiceValue(const Field &field, const Json &value) const {
    if (isOwner(field))
        return Json(valueText(value).toStdString());
    if (!field.meta.isCustom && value.is_string())
        return integerOf(valueText(value)) ? std::optional<Json>(Json(*integerOf(valueText(value)))) : std::nullopt;
    if (field.meta.isCustom && !value.is_string())
        return Json(valueText(value).toStdString());
    return value;
}

// A selection missing from the current items shows as none, though it stays in selected_.
std::optional<Json> Form::shownValue(const Field &field) const {
    const std::optional<Json> value = selected(field.key);
    return effectiveDropdownValue(value ? choiceValue(field, *value) : std::nullopt, itemsFor(field));
}

std::optional<Json> Form::selected(const QString &key) const {
    const auto found = selected_.constFind(key);
    return found == selected_.cend() ? std::nullopt : std::optional<Json>(*found);
}

void Form::select(const QString &key, const std::optional<Json> &value) {
    // The check returns before any change, so picking a heading keeps the current owner, its text
    // and the dependent fields.
    if (value && key == formRules_.ownerKey && !key.isEmpty() &&
        (*value == Json("_users") || *value == Json("_groups")))
        return; // a heading, not a choice
    if (value)
        selected_[key] = *value;
    else
        selected_.remove(key);
    // The text copy keeps text() in step with the pick, as rule resolution, validation and the
    // body fall back on it. Choosing none empties it too.
    texts_[key] = value ? valueText(*value) : QString();
    // There is no comparison with the old value, so picking the same entry again also clears the
    // dependents. Filling from a record uses restoreSelection to avoid this.
    clearDependentFields(key);
}

void Form::clearDependentFields(const QString &key) {
    // The starting key counts as visited from the outset, so in a cycle A to B to A the value just
    // picked for A is not erased.
    QSet<QString> visited{key};
    std::function<void(const QString &)> clear = [&](const QString &parent) {
        for (const ContactFieldRule &rule : rules_) {
            if (rule.whenField != parent || visited.contains(rule.field))
                continue;
            visited.insert(rule.field);
            selected_.remove(rule.field);
            stored_.remove(rule.field); // its stored value belongs to the parent's old value
            texts_[rule.field].clear();
            clear(rule.field);
        }
    };
    clear(key);
}

// The drawn input decides the check, not the described kind: a select without items is validated
// as text. Dates under basicValidation get the required check alone.
std::optional<QString> Form::validateField(const Field &field) const {
    if (inputKindOf(field) != InputKind::select) {
        if (!formRules_.basicValidation)
            return validateFieldValue(field, text(field.key));
        return inputKindOf(field) == InputKind::date ? validateRequired(field, text(field.key))
                                                     : validateBasicFieldValue(field, text(field.key));
    }
    if (isOwner(field)) {
        // The raw selection is tested instead of shownValue, so an owner who is not among the
        // listed items still satisfies a required field.
        const std::optional<Json> owner = selected(field.key);
        const bool none = !owner || valueText(*owner).trimmed().isEmpty();
        return field.required && none ? std::optional<QString>(field.displayLabel + QStringLiteral(" is required"))
                                      : std::nullopt;
    }
    if (!field.required)
        return std::nullopt;
    // Here the value must be among the items: a selection that the current options no longer offer
    // counts as unanswered.
    const std::optional<Json> shown = shownValue(field);
    const bool empty = !shown || (shown->is_string() && valueText(*shown).isEmpty());
    return empty ? std::optional<QString>(field.displayLabel + QStringLiteral(" is required")) : std::nullopt;
}

QHash<QString, QString> Form::validate() const {
    QHash<QString, QString> failures;
    for (const ContactFieldMeta &meta : fields_) {
        if (meta.readonly)
            continue;
        const Field field = fieldOf(meta);
        if (hidden_ && hidden_(field))
            continue;
        if (const auto message = validateField(field))
            failures.insert(field.key, *message);
    }
    return failures;
}

Json Form::payload() const {
    Json body = Json::object();
    bool describesFullName = false;
    for (const ContactFieldMeta &meta : fields_) {
        const Field field = fieldOf(meta);
        // Noted before read-only fields are skipped, so a read-only "full_name" is not sent itself
        // but still lets the composed name be added at the end.
        describesFullName = describesFullName || field.key == QLatin1String("full_name");
        if (field.key.isEmpty() || meta.readonly)
            continue;
        const std::string key = field.key.toStdString();
        const QString entered = text(field.key).trimmed();
        if (isOwner(field)) {
            if (const auto owner = selected(field.key); owner && !valueText(*owner).trimmed().isEmpty())
                body[key] = *owner;
            else if (!entered.isEmpty())
                body[key] = entered.toStdString(); // typed while no owners could be listed
            continue;
        }
        if (field.kind == QLatin1String("select")) {
            // The selection is sent only while the select has items. Otherwise the typed text goes
            // out, with "12" as the integer 12 for a standard field and as text for a custom one.
            const bool drawnAsSelect = inputKindOf(field) == InputKind::select;
            if (const auto value = selected(field.key); value && drawnAsSelect)
                body[key] = *value;
            else if (!entered.isEmpty())
                body[key] = integerOf(entered) && !field.meta.isCustom ? Json(*integerOf(entered))
                                                                       : Json(entered.toStdString());
            continue;
        }
        // Blank fields are left out of the body, not sent as null.
        if (entered.isEmpty())
            continue;
        // "42" is sent as the integer 42. "4.5" goes as a decimal by default, but as text under
        // wholeNumbersOnly, and anything unreadable keeps its text, so no entry is lost.
        if (field.kind == QLatin1String("number") || field.kind == QLatin1String("integer")) {
            if (const auto whole = integerOf(entered))
                body[key] = *whole;
            else if (formRules_.wholeNumbersOnly)
                body[key] = entered.toStdString();
            else if (const auto decimal = numberOf(entered))
                body[key] = *decimal;
            else
                body[key] = entered.toStdString();
        } else {
            body[key] = entered.toStdString();
        }
    }
    if (describesFullName && formRules_.composeFullName) {
        // The outer trim removes the joining space when one name is missing: "Ann" with no last
        // name gives "Ann", and two blanks give an empty text, which is not sent.
        const QString composed = (text(QStringLiteral("first_name")).trimmed() + QLatin1Char(' ') +
                                  text(QStringLiteral("last_name")).trimmed())
                                     .trimmed();
        const Json *current = json::field(body, "full_name");
        // A full name already in the body takes precedence; the composed one only fills a gap.
        const bool blank = !current || valueText(*current).trimmed().isEmpty();
        if (blank && !composed.isEmpty())
            body["full_name"] = composed.toStdString();
    }
    return body;
}

} // namespace record_form

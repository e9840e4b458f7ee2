/*
 * Keeps a contact form's values apart from its widgets and works out what to send to the server.
 * initializeFrom loads the stored contact, setState brings in the field descriptions and look-up
 * lists, and prefillCustomFields fills the extra described fields once state_ holds both a contact
 * and descriptions. Setters then change the held values, validate checks the shown fields, and
 * updateBody compares the present values with shown_, the picture taken while filling. Both sides
 * of that comparison come from fixedValues and customValues, so they are trimmed and typed alike.
 */
#include "Features/crm_features/contacts_features/logic/edit_contact_form.h"

#include "Features/crm_features/shared/logic/crm_phone_visibility.h"

#include <QRegularExpression>

#include <algorithm>

namespace edit_contact {
namespace {

using record_form::Item;

FixedField text(const char *key, const char *label, FixedKind kind = FixedKind::text) {
    return FixedField{QString::fromLatin1(key), QString::fromLatin1(label), kind};
}
FixedRow alone(FixedField field) { return FixedRow{std::move(field), std::nullopt}; }
FixedRow pair(FixedField first, FixedField second) { return FixedRow{std::move(first), std::move(second)}; }

// The keys for which fixedValues asks shouldShowField, so that a hidden number stays out of the
// update. Fax is among them although fixedSections gives it the plain text kind, so the kind alone
// would not find it.
bool isPhoneKey(const QString &key) {
    return key == QLatin1String("phone") || key == QLatin1String("mobile") || key == QLatin1String("fax") ||
           key == QLatin1String("assistant_phone");
}

// Null reads as the empty string, so a field stored as null fills its box with nothing.
QString storedText(const Json &value) { return value.is_null() ? QString() : json::text(value); }

// A JSON integer is taken as it is; any other value but null goes through its text, so an id
// stored as a string can still be read. Null and text that integerOf refuses give no value.
std::optional<int64_t> storedInteger(const Json &value) {
    if (value.is_number_integer())
        return value.get<int64_t>();
    return value.is_null() ? std::nullopt : record_form::integerOf(storedText(value));
}

} // namespace

// Built at the first call and kept until the program ends, so validate and fixedValues may hold
// pointers into it. The kind steers validate: a select is checked by its selection, a date is
// skipped, the rest are checked as text. A new text or select field also needs its key in
// standardKeys, in textKeys or selectKeys, and in the list inside fixedValues, or it is not loaded
// or not sent.
const QList<FixedSection> &fixedSections() {
    using K = FixedKind;
    static const QList<FixedSection> sections{
        {QStringLiteral("basic"),
         QStringLiteral("Basic Information"),
         {pair(text("first_name", "First Name"), text("last_name", "Last Name")),
          alone(text("email", "Email Address", K::email)), alone(text("birth_date", "Birth Date", K::date)),
          alone(text("notes", "Notes", K::multiline))}},
        {QStringLiteral("contact"),
         QStringLiteral("Contact Details"),
         {pair(text("phone", "Phone", K::phone), text("mobile", "Mobile", K::phone)), alone(text("fax", "Fax"))}},
        {QStringLiteral("work"),
         QStringLiteral("Work Information"),
         {alone(text("job_title", "Job Title")), alone(text("department", "Department"))}},
        {QStringLiteral("address"),
         QStringLiteral("Address Details"),
         {alone(text("street", "Street Address")), pair(text("city", "City"), text("state", "State")),
          alone(text("zip_code", "ZIP Code"))}},
        {QStringLiteral("assistant"),
         QStringLiteral("Assistant Information"),
         {pair(text("assistant_name", "Assistant Name"), text("assistant_phone", "Assistant Phone", K::phone))}},
        {QStringLiteral("classification"),
         QStringLiteral("Contact Classification"),
         {pair(text("contact_status_id", "Contact Status", K::select),
               text("contact_source_id", "Contact Source", K::select)),
          pair(text("language_id", "Language", K::select), text("country_id", "Country", K::select)),
          pair(text("referral_id", "Referral", K::select), text("account_id", "Account", K::select)),
          alone(text("force_assigned", "Assigned To", K::select))}},
    };
    return sections;
}

// customFields leaves these keys out, so a described standard key does not show up a second time
// as a custom field. full_name belongs here although no section has a box for it: fixedValues
// derives it from the two names.
const QStringList &standardKeys() {
    static const QStringList keys{"first_name",
                                  "last_name",
                                  "full_name",
                                  "email",
                                  "phone",
                                  "mobile",
                                  "job_title",
                                  "department",
                                  "street",
                                  "city",
                                  "state",
                                  "zip_code",
                                  "fax",
                                  "assistant_name",
                                  "assistant_phone",
                                  "notes",
                                  "contact_status_id",
                                  "contact_source_id",
                                  "language_id",
                                  "country_id",
                                  "force_assigned",
                                  "referral_id",
                                  "account_id",
                                  "birth_date"};
    return keys;
}

// The keys initializeFrom copies into texts_. full_name is missing because it is derived, and
// birth_date because it is parsed into birthDate_.
const QStringList &textKeys() {
    static const QStringList keys{"first_name",     "last_name",       "email", "phone", "mobile",   "job_title",
                                  "department",     "street",          "city",  "state", "zip_code", "fax",
                                  "assistant_name", "assistant_phone", "notes"};
    return keys;
}

// The keys whose value is an integer id, held in selected_ and written by fixedValues as a number
// or null.
const QStringList &selectKeys() {
    static const QStringList keys{"contact_status_id", "contact_source_id", "language_id", "country_id",
                                  "force_assigned",    "referral_id",       "account_id"};
    return keys;
}

QString displayDate(const QDate &date) {
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

std::optional<QDate> parseStoredDate(const QString &text) {
    // After the day there must be the end, a T or white space, so "1990-07-041" does not match.
    // Whatever follows the T or the space is ignored, and no time zone is applied.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{4})-(\\d{2})-(\\d{2})(?:$|[T ]|\\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The pattern checks digits, not the calendar: "2023-02-30" matches but is no valid date, and
    // gives no value.
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// Everything the fixed fields held before is dropped first, so a key the new contact lacks ends up
// empty and does not keep an older value. The custom fields are left to prefillCustomFields.
void EditContactForm::initializeFrom(const Json &stored) {
    texts_.clear();
    selected_.clear();
    stored_.clear();
    birthDate_.reset();
    for (const QString &key : textKeys())
        if (const Json *value = json::field(stored, key.toStdString()))
            texts_[key] = storedText(*value);
    // An id that cannot be read as an integer leaves the select empty. A readable one goes both
    // into selected_, which the agent may change, and into stored_, which keeps the original
    // choice on offer afterwards.
    for (const QString &key : selectKeys())
        if (const Json *value = json::field(stored, key.toStdString()))
            if (const auto id = storedInteger(*value)) {
                selected_[key] = *id;
                stored_.insert(key, {Json(*id), record_form::storedNameIn(stored, key)});
            }
    // A missing, non-string or unreadable date leaves birthDate_ empty. The base then holds null
    // for it, so the update does not mention the date unless the agent sets one.
    if (const Json *birth = json::field(stored, "birth_date"); birth && birth->is_string())
        birthDate_ = parseStoredDate(storedText(*birth));
    initialized_ = true;
    // Taken after all values are in place, and with false so that the base has every fixed key,
    // whatever the descriptions show at this moment. The object is held in a variable because
    // items() only refers to it; a temporary could be gone before the loop ran.
    const Json fixed = fixedValues(false);
    for (const auto &[key, value] : fixed.items())
        shown_[key] = value;
}

// May be called again for each new state: it replaces the descriptions and the phone rule but
// leaves the agent's texts and selections alone.
void EditContactForm::setState(const AddContactState &state, bool showPhones) {
    state_ = state;
    showPhones_ = showPhones;
    QList<ContactFieldMeta> custom;
    // customFields reads state_ and showPhones_, so both must be set before this loop; otherwise
    // custom_ would be described by the previous state.
    for (const record_form::Field &field : customFields())
        custom << field.meta;
    custom_.setDescription(custom, state.contactRules, {});
    // A stored value a list names takes that name, kept should a later list lack it.
    for (auto stored = stored_.begin(); stored != stored_.end(); ++stored)
        for (const Item &item : listedIntItems(stored.key()))
            if (!item.heading && item.value == stored->value && !item.text.trimmed().isEmpty())
                stored->name = item.text;
}

// Gives a copy of the first description whose trimmed key equals the argument. The argument is not
// trimmed here, which fieldMeta does before it calls.
std::optional<ContactFieldMeta> EditContactForm::fieldMetaExact(const QString &key) const {
    for (const ContactFieldMeta &meta : state_.contactFields)
        if (meta.key.value_or(QString()).trimmed() == key)
            return meta;
    return std::nullopt;
}

// A server may describe just full_name. Both name boxes then borrow that description, so a
// required full_name makes first_name and last_name required too.
std::optional<ContactFieldMeta> EditContactForm::fieldMeta(const QString &key) const {
    const QString trimmed = key.trimmed();
    if (auto found = fieldMetaExact(trimmed))
        return found;
    if (trimmed == QLatin1String("first_name") || trimmed == QLatin1String("last_name"))
        return fieldMetaExact(QStringLiteral("full_name"));
    return std::nullopt;
}

// With no descriptions at all every field counts as present, so the built-in form is usable
// without them. Once there is a single description, undescribed fields disappear.
bool EditContactForm::hasField(const QString &key) const {
    return state_.contactFields.isEmpty() || fieldMeta(key).has_value();
}

// Uses the exact description and not fieldMeta, as otherwise the label of full_name would stand
// over both the first and the last name. A blank label falls back to the built-in one.
QString EditContactForm::labelForField(const QString &key, const QString &builtInLabel) const {
    const auto meta = fieldMetaExact(key);
    const QString label = meta && meta->label ? meta->label->trimmed() : QString();
    return label.isEmpty() ? builtInLabel : label;
}

bool EditContactForm::isFieldRequired(const QString &key) const {
    if (state_.contactFields.isEmpty())
        return false;
    const auto meta = fieldMeta(key);
    return meta && (meta->required || meta->isRequiredFromValidation());
}

// While numbers are hidden, a field is judged by its key, label and type together. The built-in
// label stands in where the server gives none, so the test has a label to work with either way.
bool EditContactForm::shouldShowField(const QString &key, const QString &builtInLabel) const {
    if (!hasField(key))
        return false;
    if (showPhones_)
        return true;
    const auto meta = fieldMeta(key);
    const std::optional<QString> label = meta && meta->label ? meta->label : std::optional<QString>(builtInLabel);
    return !crmIsPhoneDescriptor(key, label, meta ? meta->type : std::nullopt);
}

QStringList EditContactForm::validationRules(const QString &key) const {
    const auto meta = fieldMeta(key);
    return meta ? meta->validation : QStringList();
}

// An absent field passes, and an empty value is tested only for being required. Otherwise the
// rules run in the server's order and the first failure gives the message; rules not named here
// are passed over.
std::optional<QString> EditContactForm::validateField(const QString &key, const QString &label,
                                                      const QString &value) const {
    if (!hasField(key))
        return std::nullopt;
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return isFieldRequired(key) ? std::optional<QString>(label + QStringLiteral(" is required")) : std::nullopt;
    for (const QString &entry : validationRules(key)) {
        const QString rule = entry.trimmed().toLower();
        if (rule == QLatin1String("email") && !record_form::looksLikeEmail(trimmed))
            return QStringLiteral("Invalid ") + label;
        if (rule == QLatin1String("url") && !record_form::isWebAddress(trimmed))
            return QStringLiteral("Invalid ") + label;
        if (rule == QLatin1String("numeric") && !record_form::numberOf(trimmed))
            return label + QStringLiteral(" must be numeric");
        if (rule == QLatin1String("integer") && !record_form::integerOf(trimmed))
            return label + QStringLiteral(" must be an integer");
        // For "max:50" the part after the last colon is 50, so a text of 51 fails and one of 50
        // passes. The size is that of a QString, in UTF-16 units, so a character outside the basic
        // plane counts as two. A limit that is no integer is ignored.
        if (rule.startsWith(QLatin1String("max:")))
            if (const auto most = record_form::integerOf(rule.section(QLatin1Char(':'), -1));
                most && trimmed.size() > *most)
                return label + QStringLiteral(" must be at most %1 characters").arg(*most);
    }
    return std::nullopt;
}

// Asks shownSelection and not selected, so a required select whose held id the dropdown cannot
// show counts as empty, just as the agent sees it.
std::optional<QString> EditContactForm::validateSelectField(const QString &key, const QString &label) const {
    if (!hasField(key) || !isFieldRequired(key) || shownSelection(key))
        return std::nullopt;
    return label + QStringLiteral(" is required");
}

QList<Item> EditContactForm::intDropdownItems(const QString &key) const {
    const auto stored = stored_.constFind(key);
    // The pointer leads into stored_ and is null where the contact had no readable id for this
    // key.
    return record_form::withStoredChoice(listedIntItems(key), stored == stored_.cend() ? nullptr : &*stored);
}

// The items the server offers, without the stored choice. setState relies on that: it looks here
// for a listed name, and the stored item added by intDropdownItems would only match itself.
QList<Item> EditContactForm::listedIntItems(const QString &key) const {
    if (!hasField(key))
        return {};
    QList<Item> fallback;
    if (key == QLatin1String("force_assigned")) {
        if (state_.leadOwners)
            fallback = record_form::ownerItems(state_.leadOwners->users(), state_.leadOwners->groups());
    } else {
        // Keys without a look-up list, such as account_id and referral_id, get a null pointer from
        // value() and so no fallback; their items can come only from the description's options.
        const QHash<QString, const QList<LeadStatus> *> lookups{
            {QStringLiteral("contact_status_id"), &state_.leadStatuses},
            {QStringLiteral("contact_source_id"), &state_.leadSources},
            {QStringLiteral("language_id"), &state_.leadLanguages},
            {QStringLiteral("country_id"), &state_.leadCountries}};
        if (const QList<LeadStatus> *list = lookups.value(key))
            fallback = record_form::toDropdownItems(*list);
    }
    // Options in the description replace the look-up list entirely. If none of them has a readable
    // id the result is empty, not the fallback.
    if (const auto meta = fieldMeta(key); meta && !meta->options.isEmpty()) {
        QList<Item> items;
        for (const ContactFieldOption &option : meta->options) {
            const auto id = storedInteger(option.id);
            if (!id)
                continue;
            QString name = option.name.value_or(QString());
            if (!option.name) // an option without a name takes the look-up list's name for its id
                for (const Item &known : fallback)
                    if (known.value == Json(*id))
                        name = known.text;
            items << Item{Json(*id), name};
        }
        return items;
    }
    return fallback;
}

// The held id if the dropdown can show it, else none. The id itself stays in selected_, so a list
// that arrives later can bring it back into view.
std::optional<int64_t> EditContactForm::shownSelection(const QString &key) const {
    const auto value = selected(key);
    if (!value || !record_form::effectiveDropdownValue(Json(*value), intDropdownItems(key)))
        return std::nullopt;
    return value;
}

std::optional<int64_t> EditContactForm::selected(const QString &key) const {
    const auto found = selected_.constFind(key);
    return found == selected_.cend() ? std::nullopt : std::optional<int64_t>(*found);
}

// No value removes the entry, which fixedValues then writes as null: that is how the update tells
// the server that the agent emptied the select.
void EditContactForm::select(const QString &key, std::optional<int64_t> value) {
    if (value)
        selected_[key] = *value;
    else
        selected_.remove(key);
}

QList<record_form::Field> EditContactForm::customFields() const {
    QList<record_form::Field> fields;
    for (const ContactFieldMeta &meta : state_.contactFields) {
        const QString key = meta.key.value_or(QString());
        if (meta.readonly || standardKeys().contains(key))
            continue;
        if (!showPhones_ && crmIsPhoneDescriptor(meta.key, meta.label, meta.type))
            continue;
        fields << record_form::Field::of(meta);
    }
    return fields;
}

QString EditContactForm::customLabel(const record_form::Field &field) const {
    const QString label = field.meta.label.value_or(QString());
    return label.trimmed().isEmpty() ? field.key : label;
}

// Option ids take one of two forms: text where the field's meta is marked isCustom, integers
// otherwise. An option whose id does not fit its form is left out. customShownValue must use the
// same forms to find its value here.
QList<Item> EditContactForm::customItems(const record_form::Field &field) const {
    QList<Item> items;
    for (const ContactFieldOption &option : custom_.resolveOptionsForField(field)) {
        if (field.meta.isCustom && !option.id.is_null())
            items << Item{Json(storedText(option.id).toStdString()), option.name.value_or(QString())};
        else if (!field.meta.isCustom && option.id.is_number_integer())
            items << Item{option.id, option.name.value_or(QString())};
    }
    return record_form::withStoredChoice(items, custom_.storedChoice(field.key));
}

std::optional<Json> EditContactForm::customShownValue(const record_form::Field &field) const {
    std::optional<Json> value = custom_.selected(field.key);
    if (!value)
        return std::nullopt;
    // Brings the held value into the form of the ids in customItems. In JSON the number 7 and the
    // text "7" are not equal, so without this a valid choice could look missing.
    if (field.meta.isCustom) {
        value = Json(storedText(*value).toStdString());
    } else {
        const auto id = storedInteger(*value);
        value = id ? std::optional<Json>(Json(*id)) : std::nullopt;
    }
    return record_form::effectiveDropdownValue(value, customItems(field));
}

// Checks only that a required field is filled. A select counts as empty when its value is not
// among the items or is an empty text.
std::optional<QString> EditContactForm::validateCustomField(const record_form::Field &field) const {
    if (!field.required)
        return std::nullopt;
    if (field.kind == QLatin1String("select")) {
        const auto shown = customShownValue(field);
        const bool empty = !shown || storedText(*shown).isEmpty();
        return empty ? std::optional<QString>(customLabel(field) + QStringLiteral(" is required")) : std::nullopt;
    }
    return custom_.text(field.key).trimmed().isEmpty() ? std::optional<QString>(QStringLiteral("Required"))
                                                       : std::nullopt;
}

void EditContactForm::prefillCustomFields() {
    // The flag lets the filling happen once, since a second run would overwrite what the agent has
    // typed. It is set after this test, so calls that come too early do not use up the one run.
    if (customPrefilled_ || !state_.contactData || state_.contactFields.isEmpty())
        return;
    customPrefilled_ = true;
    const Json &contact = *state_.contactData;
    for (const record_form::Field &field : customFields()) {
        if (field.key.isEmpty())
            continue;
        const std::string key = field.key.toStdString();
        const Json *raw = json::field(contact, key);
        // The contact's own member comes first; if it is missing or null, the nested custom_fields
        // object is asked.
        if (!raw || raw->is_null()) {
            const Json *extra = json::field(contact, "custom_fields");
            raw = extra && extra->is_object() ? json::field(*extra, key) : nullptr;
        }
        if (!raw || raw->is_null())
            continue;
        if (field.kind != QLatin1String("select")) {
            custom_.setText(field.key, storedText(*raw));
        } else if (!field.meta.isCustom) {
            if (const auto id = storedInteger(*raw)) {
                custom_.setText(field.key, QString::number(*id));
                // Restored, not picked through select, which clears the fields that depend on this
                // one; an earlier turn of the loop may already have filled those.
                custom_.restoreSelection(field.key, Json(*id));
                custom_.keepStored(field.key, Json(*id), record_form::storedNameIn(contact, field.key));
            }
        } else {
            custom_.setText(field.key, storedText(*raw));
            custom_.restoreSelection(field.key, Json(storedText(*raw).toStdString()));
            // A custom value reads as itself.
            custom_.keepStored(field.key, Json(storedText(*raw).toStdString()), storedText(*raw).trimmed());
        }
    }
    // Adds the filled custom values to the base. Without this step updateBody would take each of
    // them for a change by the agent.
    const Json custom = customValues();
    for (const auto &[key, value] : custom.items())
        shown_[key] = value;
}

QHash<QString, QString> EditContactForm::validate() const {
    QHash<QString, QString> failures;
    for (const FixedSection &section : fixedSections()) {
        for (const FixedRow &row : section.rows) {
            // A row without a second field gives a null pointer here, which the test below skips.
            for (const FixedField *field : {&row.first, row.second ? &*row.second : nullptr}) {
                if (!field || field->kind == FixedKind::date || !shouldShowField(field->key, field->builtInLabel))
                    continue;
                const QString label = labelForField(field->key, field->builtInLabel);
                const auto failure = field->kind == FixedKind::select
                                         ? validateSelectField(field->key, label)
                                         : validateField(field->key, label, text(field->key));
                if (failure)
                    failures.insert(field->key, *failure);
            }
        }
    }
    for (const record_form::Field &field : customFields())
        if (const auto failure = validateCustomField(field))
            failures.insert(QStringLiteral("custom:") + field.key, *failure);
    return failures;
}

// With shownOnly the result is what may be sent, without it the full base for initializeFrom.
// Texts are trimmed, so "Clerk " typed over a stored "Clerk" is no change.
Json EditContactForm::fixedValues(bool shownOnly) const {
    Json values = Json::object();
    auto textOf = [this](const QString &key) { return Json(text(key).trimmed().toStdString()); };
    const QString first = text(QStringLiteral("first_name")).trimmed();
    const QString last = text(QStringLiteral("last_name")).trimmed();
    for (const char *key : {"first_name",
                            "last_name",
                            "full_name",
                            "job_title",
                            "department",
                            "contact_status_id",
                            "contact_source_id",
                            "account_id",
                            "language_id",
                            "phone",
                            "mobile",
                            "email",
                            "fax",
                            "assistant_name",
                            "assistant_phone",
                            "street",
                            "city",
                            "state",
                            "country_id",
                            "zip_code",
                            "notes",
                            "birth_date",
                            "referral_id",
                            "force_assigned"}) {
        const QString name = QString::fromLatin1(key);
        bool shown = hasField(name);
        // hasField does not know the phone rule, so these keys go through shouldShowField. That
        // needs the built-in label, which is looked up in the sections.
        if (isPhoneKey(name)) {
            shown = false;
            for (const FixedSection &section : fixedSections())
                for (const FixedRow &row : section.rows)
                    for (const FixedField *candidate : {&row.first, row.second ? &*row.second : nullptr})
                        if (candidate && candidate->key == name)
                            shown = shouldShowField(name, candidate->builtInLabel);
        }
        if (shownOnly && !shown)
            continue;
        if (name == QLatin1String("full_name")) {
            // The outer trim removes the joining space when one name is empty: "Ann" and "" give
            // "Ann".
            values[key] = (first + QLatin1Char(' ') + last).trimmed().toStdString();
        } else if (name == QLatin1String("birth_date")) {
            values[key] = birthDate_ ? Json(birthDate_->toString(QStringLiteral("yyyy-MM-dd")).toStdString()) : Json();
        } else if (selectKeys().contains(name)) {
            // Takes the held id even if no list names it. Writing null for an id the dropdown
            // cannot show would look as though the agent had emptied the field.
            const auto value = selected(name);
            values[key] = value ? Json(*value) : Json();
        } else {
            values[key] = textOf(name);
        }
    }
    return values;
}

// Fields without a key are skipped, as there is no name to send them under. A select without a
// selection becomes null, and texts are trimmed as in fixedValues.
Json EditContactForm::customValues() const {
    Json values = Json::object();
    for (const record_form::Field &field : customFields()) {
        if (field.key.isEmpty())
            continue;
        const std::string key = field.key.toStdString();
        if (field.kind == QLatin1String("select")) {
            const auto value = custom_.selected(field.key);
            values[key] = value ? *value : Json();
        } else {
            values[key] = custom_.text(field.key).trimmed().toStdString();
        }
    }
    return values;
}

// Changing "Ann" to "Anna" beside the last name "Lee" yields first_name, and full_name as "Anna
// Lee" if that key is shown. The custom values cannot overwrite fixed ones, since customFields
// leaves out the standard keys.
Json EditContactForm::updateBody() const {
    Json now = fixedValues(true);
    const Json custom = customValues();
    for (const auto &[key, value] : custom.items())
        now[key] = value;
    return record_form::changedValues(shown_, now);
}

} // namespace edit_contact

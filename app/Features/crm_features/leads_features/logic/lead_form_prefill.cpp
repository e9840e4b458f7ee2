/*
 * Finds the stored value of each lead field and writes it into a record form in the shape that its
 * kind of input takes. The lookup is the same for all fields; after it the owner, dates, plain
 * inputs and selects go separate ways. Owner matching is shared, so prefill tries it along with
 * the rest and prefillOwner can repeat it alone. Nothing is kept between calls: the caller holds
 * the returned keys and decides when to try the owner again.
 */
#include "Features/crm_features/leads_features/logic/lead_form_prefill.h"

#include <QRegularExpression>

namespace {

QString prefillText(const Json &value) { return value.is_null() ? QString() : json::text(value); }

// JSON null counts as absent at every level, so the search moves on to the next source instead of
// ending with a null.
std::optional<Json> leadStoredValue(const LeadFieldMetaWithValue &field, const QString &key,
                                    const std::optional<Json> &lead) {
    if (field.value && !field.value->is_null())
        return field.value;
    if (!lead || !lead->is_object())
        return std::nullopt;
    auto entry = [](const Json &object, const std::string &name) -> std::optional<Json> {
        const Json *found = json::field(object, name.c_str());
        return found && !found->is_null() ? std::optional<Json>(*found) : std::nullopt;
    };
    std::optional<Json> value;
    // With "owned_by_id": 7 and "owned_by": "Sam" the value is 7; the entry under the field's own
    // key is read only when the id is missing or null.
    if (key == QLatin1String("owned_by"))
        value = entry(*lead, "owned_by_id");
    if (!value)
        value = entry(*lead, key.toStdString());
    if (const Json *custom = json::field(*lead, "custom_fields"); !value && custom && custom->is_object())
        value = entry(*custom, key.toStdString());
    return value;
}

// The field's own options come first, and the first match wins in resolveOwnerSelection, so they
// take precedence over the form's items. Ids become text so that numeric and textual ids compare
// alike, and headings are dropped because they cannot be chosen.
QList<record_form::Item> leadOwnerChoices(const record_form::Form &form, const record_form::Field &field) {
    QList<record_form::Item> choices;
    for (const LeadFieldOption &option : field.meta.options)
        if (!option.id.is_null())
            choices << record_form::Item{Json(prefillText(option.id).toStdString()), option.name.value_or(QString())};
    for (const record_form::Item &item : form.itemsFor(field))
        if (!item.heading)
            choices << item;
    return choices;
}

bool restoreOwner(record_form::Form &form, const record_form::Field &field, const Json &value) {
    const auto owner = lead_form_prefill::resolveOwnerSelection(value, leadOwnerChoices(form, field));
    if (owner)
        form.restoreSelection(field.key, Json(owner->toStdString()));
    return owner.has_value();
}

} // namespace

bool lead_form_prefill::prefillOwner(record_form::Form &form, const QList<LeadFieldMetaWithValue> &fields,
                                     const std::optional<Json> &lead) {
    // The first field with the owner key settles the answer: no stored value or no matching choice
    // gives false without looking at later fields.
    for (const LeadFieldMetaWithValue &meta : fields) {
        const record_form::Field field = form.fieldOf(meta);
        if (field.key.isEmpty() || field.key != form.formRules().ownerKey)
            continue;
        const std::optional<Json> value = leadStoredValue(meta, field.key, lead);
        return value && restoreOwner(form, field, *value);
    }
    return false;
}

std::optional<QString> lead_form_prefill::resolveOwnerSelection(const Json &value,
                                                                const QList<record_form::Item> &owners) {
    const QString wanted = prefillText(value).trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    static const QRegularExpression digitsOnly(QStringLiteral("^\\d+$"));
    const bool number = digitsOnly.match(wanted).hasMatch();
    // All three tests run on one owner before the next is looked at, so list order decides between
    // an earlier name match and a later id match.
    for (const record_form::Item &owner : owners) {
        const QString id = prefillText(owner.value);
        if (id == wanted)
            return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        // Compares the whole part after the last "-", so 7 finds "user-7" but not "user-17".
        // Splitting gives at least one part even for an empty id, which constLast needs.
        if (number && id.split(QLatin1Char('-')).constLast() == wanted)
            return id;
        if (!owner.text.isEmpty() && owner.text.toLower() == wanted.toLower())
            return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    }
    return std::nullopt;
}

QSet<QString> lead_form_prefill::prefill(record_form::Form &form, const QList<LeadFieldMetaWithValue> &fields,
                                         const std::optional<Json> &lead) {
    QSet<QString> filled;
    for (const LeadFieldMetaWithValue &meta : fields) {
        const record_form::Field field = form.fieldOf(meta);
        const QString &key = field.key;
        if (key.isEmpty())
            continue;
        const std::optional<Json> value = leadStoredValue(meta, key, lead);
        if (!value)
            continue;
        const QString text = prefillText(*value);
        // The owner is handled before the kinds, and its key is reported only when a choice was
        // found. Its absence from the result tells the caller that the owner is still open.
        if (key == form.formRules().ownerKey) {
            if (restoreOwner(form, field, *value))
                filled.insert(key);
            continue;
        }
        if (field.kind == QLatin1String("date")) {
            // "2024-05-01T10:30:00" becomes "2024-05-01"; text without a "T" stays whole.
            form.setText(key, text.section(QLatin1Char('T'), 0, 0));
        } else if (field.kind != QLatin1String("select")) {
            form.setText(key, text);
        } else if (meta.isCustom) {
            form.restoreSelection(key, Json(text.toStdString()));
            form.keepStored(key, Json(text.toStdString()), text.trimmed()); // a custom value reads as itself
            form.setText(key, text);
        } else if (const auto id = value->is_number_integer() ? std::optional<int64_t>(value->get<int64_t>())
                                                              : record_form::integerOf(text)) {
            form.restoreSelection(key, Json(*id));
            form.keepStored(key, Json(*id), lead ? record_form::storedNameIn(*lead, key) : QString());
            form.setText(key, QString::number(*id));
        } else {
            // Text that is no integer is taken for an option's name, so " Hot " finds "hot".
            // Without a match the field stays unset and its key is not reported.
            const QString name = text.trimmed().toLower();
            const auto match = std::find_if(meta.options.begin(), meta.options.end(), [&](const LeadFieldOption &o) {
                return !o.id.is_null() && o.name && o.name->trimmed().toLower() == name;
            });
            if (match == meta.options.end())
                continue;
            form.restoreSelection(key, match->id);
            form.setText(key, prefillText(match->id));
        }
        // A blank value is written but not counted as filled, so the key set holds only fields
        // that had something to lose.
        if (!text.trimmed().isEmpty())
            filled.insert(key);
    }
    return filled;
}

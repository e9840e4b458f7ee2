/*
 * Holds the values of one call-log form and builds what is sent to create or update a call log.
 * setFields comes first and describes the fields to the shared form_; then either applyPrefill or
 * fillFromStored sets the starting values, once, guarded by prefilled_. Edits go into form_, and
 * editableValues collects them by walking fields_. For an update, the values right after filling
 * are kept in shown_, and only differences from them are sent.
 */
#include "Features/crm_features/call_logs_features/logic/call_log_form.h"

#include "Features/crm_features/shared/logic/crm_phone_visibility.h"
#include "core/utils/print_line.h"

namespace {

QString lowerType(const FieldItem &field) { return field.type().toLower(); }

// Both names must already be lower-cased, since the comparison is exact.
bool sameDirection(const QString &name, const QString &wanted) {
    if (name == wanted)
        return true;
    const auto either = [&](const char *a, const char *b) {
        return (name == QLatin1String(a) && wanted == QLatin1String(b)) ||
               (name == QLatin1String(b) && wanted == QLatin1String(a));
    };
    return either("inbound", "incoming") || either("outbound", "outgoing");
}

// Used for stored values and chosen ids alike, so a stored 3 and a chosen "3" end up as the same
// text.
QString storedText(const Json &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : json::text(value);
}

} // namespace

QString CallLogForm::leadDisplayName(const Lead &lead) {
    if (const auto name = lead.fullName())
        return *name;
    return QStringLiteral("Lead #") + (lead.id() ? QString::number(*lead.id()) : QString());
}

// A stored time part "T09:30:00.000Z" shows as " 09:30:00": cutting at the dot drops the fraction
// and whatever follows it. A text without "T" is returned as it is.
QString CallLogForm::shownDate(const QString &stored) {
    if (!stored.contains(QLatin1Char('T')))
        return stored;
    QString shown = stored;
    shown[shown.indexOf(QLatin1Char('T'))] = QLatin1Char(' ');
    if (const qsizetype dot = shown.indexOf(QLatin1Char('.')); dot >= 0)
        shown.truncate(dot);
    return shown;
}

// Wanted "Inbound" finds an option named "Incoming" and gives its id as text. The first match
// decides: if it has no id, later options are not tried.
std::optional<QString> CallLogForm::directionOptionId(const FieldItem &field, const QString &wanted) {
    const QString lowered = wanted.toLower();
    for (const FieldOption &option : field.options()) {
        if (!sameDirection(option.name().value_or(QString()).toLower(), lowered))
            continue;
        if (!option.value("id"))
            return std::nullopt;
        return option.idText();
    }
    return std::nullopt;
}

void CallLogForm::setFields(const QList<FieldItem> &fields, bool showPhones) {
    // The items are kept as the server sent them, because editableValues goes by their own
    // readOnly and not by the masking below.
    fields_ = fields;
    masked_.clear();
    QList<ContactFieldMeta> metas;
    for (const FieldItem &item : fields) {
        ContactFieldMeta meta;
        meta.key = item.key();
        meta.label = item.label();
        // A lead key overrides the declared type, so the form treats it as a lead whatever the
        // server calls it.
        meta.type = isLeadKey(item.key().value_or(QString())) ? QStringLiteral("lead") : item.type().toLower();
        meta.required = item.required();
        meta.isCustom = true; // option ids are compared as text: 3 and "3" are one choice
        const bool masked = !showPhones && crmIsPhoneDescriptor(item.key(), item.label(), item.type());
        if (masked && item.key())
            masked_.insert(*item.key());
        // Masking makes the field read-only in form_ only. Its value is still part of the payload
        // unless the server itself marked the field read-only.
        meta.readonly = item.readOnly() || masked;
        for (const FieldOption &option : item.options())
            meta.options << ContactFieldOption{option.value("id") ? *option.value("id") : Json(), option.name()};
        metas << meta;
    }
    form_.setDescription(metas, {}, {});
}

void CallLogForm::applyPrefill(const Prefill &prefill, const QDateTime &now) {
    // A call before the fields have arrived leaves prefilled_ unset, so a later call can still
    // fill the form.
    if (prefilled_ || fields_.isEmpty())
        return;
    prefilled_ = true;
    printLine(QStringLiteral("[AddCallLog] _setInitialValues prefillDirection=") +
              prefill.direction.value_or(QStringLiteral("null")) + QStringLiteral(" prefillCallDate=") +
              prefill.callDate.value_or(QStringLiteral("null")));
    // Set without looking for such a field; it reaches the payload only if fields_ has a
    // "phone_number" entry, as editableValues walks that list.
    if (prefill.phone)
        form_.setText(QStringLiteral("phone_number"), *prefill.phone);
    for (const FieldItem &field : fields_) {
        const QString key = field.key().value_or(QString());
        if (key == QLatin1String("direction") && prefill.direction) {
            if (const auto id = directionOptionId(field, *prefill.direction)) {
                form_.select(key, Json(id->toStdString()));
                printLine(QStringLiteral("[AddCallLog] set _selectValues[direction] = ") + *id);
            } else {
                printLine(QStringLiteral("[AddCallLog] no matching direction option for ") +
                          prefill.direction->toLower());
            }
        }
        if (key == QLatin1String("call_date") || key == QLatin1String("calldate")) {
            // A handed date wins over a text already there; the current time is used only when
            // both are missing.
            if (prefill.callDate)
                form_.setText(key, *prefill.callDate);
            else if (form_.text(key).isEmpty())
                form_.setText(key, now.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        }
    }
}

// Needs setFields to have run: without fields nothing is filled, yet prefilled_ is set and a
// second call returns at once. The flag is shared with applyPrefill, so whichever fills first
// shuts out the other.
void CallLogForm::fillFromStored(const Json &callLog) {
    if (prefilled_)
        return;
    prefilled_ = true;
    for (const FieldItem &field : fields_) {
        const QString key = field.key().value_or(QString());
        const Json *stored = key.isEmpty() ? nullptr : json::field(callLog, key.toStdString());
        if (!stored || stored->is_null())
            continue;
        const QString text = storedText(*stored);
        // Remembers which keys had a value on the server. Only these are sent as null once
        // emptied; a field that was blank from the start is just left out.
        if (!text.trimmed().isEmpty())
            storedKeys_.insert(key);
        const QString type = lowerType(field);
        if (isLeadKey(key)) {
            form_.setText(key, text);
            // The stored record gives only the id here, so "Lead #12" stands in for the name until
            // chooseLead sets another.
            leadNames_[key] = QStringLiteral("Lead #") + text;
            lastLeadName_ = leadNames_[key];
        } else if (type == QLatin1String("select")) {
            form_.restoreSelection(key, Json(text.toStdString()));
            form_.keepStored(key, Json(text.toStdString()), text.trimmed()); // offered still, as it reads
            // The text is set as well because valueOf reads it, and not the selection, when the
            // select is drawn as a text box.
            form_.setText(key, text);
        } else if (type == QLatin1String("date") || type == QLatin1String("datetime")) {
            form_.setText(key, shownDate(text));
        } else {
            form_.setText(key, text);
        }
    }
    // Must come after the loop. The baseline passes through the same conversion as later values,
    // so a date reshaped by shownDate does not count as a change.
    shown_ = editableValues(std::nullopt, false);
}

void CallLogForm::chooseLead(const QString &key, const Lead &lead) {
    // A lead without an id empties the field, and an empty value is not sent.
    form_.setText(key, lead.id() ? QString::number(*lead.id()) : QString());
    leadNames_[key] = leadDisplayName(lead);
    lastLeadName_ = leadNames_[key];
}

QString CallLogForm::valueOf(const FieldItem &field) const {
    const QString key = field.key().value_or(QString());
    if (lowerType(field) == QLatin1String("select") && !isLeadKey(key)) {
        // A select without entries is drawn as a text box: what was typed there is the value, not the
        // selection the stored record left behind.
        for (const ContactFieldMeta &meta : form_.fields()) {
            if (meta.key != field.key())
                continue;
            if (form_.inputKindOf(form_.fieldOf(meta)) != record_form::InputKind::select)
                return form_.text(key).trimmed();
            break;
        }
        const auto chosen = form_.selected(key);
        return chosen ? storedText(*chosen) : QString();
    }
    return form_.text(key).trimmed();
}

// Values are sent as text, and empty ones are left out unless markEmptied turns them into null.
// handedPhone is tested only for presence: it lets a read-only "phone_number" through, while the
// value sent still comes from the form.
Json CallLogForm::editableValues(const std::optional<QString> &handedPhone, bool markEmptied) const {
    Json body = Json::object();
    for (const FieldItem &field : fields_) {
        const QString key = field.key().value_or(QString());
        if (key.isEmpty())
            continue;
        // A read-only field is not the agent's to send, except the lead and the number of the call itself.
        const bool handedNumber = handedPhone && key == QLatin1String("phone_number");
        if (field.readOnly() && !isLeadKey(key) && !handedNumber)
            continue;
        if (const QString value = valueOf(field); !value.isEmpty())
            body[key.toStdString()] = value.toStdString();
        else if (markEmptied && storedKeys_.contains(key))
            body[key.toStdString()] = nullptr; // emptied by the agent: cleared on the server
    }
    return body;
}

Json CallLogForm::createPayload(const Prefill &prefill) const {
    Json body = editableValues(prefill.phone, false);
    // Added directly to the body, so it is sent even when the form has no such field.
    if (prefill.linkedId)
        body["linkedid"] = prefill.linkedId->toStdString();
    return body;
}

std::pair<Json, QStringList> CallLogForm::updatePayload() const {
    // The baseline was taken without markEmptied and holds no nulls, so a null here stands for a
    // field emptied since. A body of {"subject": "C", "notes": null} gives the cleared list
    // ["notes"], and the null stays in the body too.
    const Json body = record_form::changedValues(shown_, editableValues(std::nullopt, true));
    QStringList cleared;
    for (const auto &[key, value] : body.items())
        if (value.is_null())
            cleared << QString::fromStdString(key);
    return {body, cleared};
}

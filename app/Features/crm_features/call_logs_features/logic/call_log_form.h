#pragma once

#include "Features/crm_features/call_logs_features/data/call_log_records.h"
#include "Features/crm_features/leads_features/data/leads_response.h"
#include "Features/crm_features/shared/logic/record_form.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <optional>

// The call-log form over the shared form engine: the server's fields as they come (read-only ones shown and
// never checked), lead fields that hold the chosen lead's id, the hand-off's prefill, the stored record's
// fill-in, and the create and update bodies. While numbers are hidden, phone-like fields are read-only and
// their values are never shown.
class CallLogForm {
public:
    // What the add page starts from; all parts optional.
    struct Prefill {
        std::optional<QString> phone;
        std::optional<QString> direction;
        std::optional<QString> callDate;
        std::optional<QString> linkedId;
    };

    static bool isLeadKey(const QString &key) {
        return key == QLatin1String("lead") || key == QLatin1String("lead_id");
    }
    // "full_name" when the lead has one (even empty), else "Lead #" and its id.
    static QString leadDisplayName(const Lead &lead);
    // A stored date or date-time as the form shows it: "2025-03-04T10:15:30.000000Z" → "2025-03-04 10:15:30".
    static QString shownDate(const QString &stored);
    // The id text of the first option named as wanted, inbound and incoming (outbound and outgoing) being
    // the same; none when that option has no id or no option matches.
    static std::optional<QString> directionOptionId(const FieldItem &field, const QString &wanted);

    void setFields(const QList<FieldItem> &fields, bool showPhones);
    bool hasFields() const { return !fields_.isEmpty(); }
    const QList<FieldItem> &fields() const { return fields_; }
    record_form::Form &form() { return form_; }
    const record_form::Form &form() const { return form_; }

    // A phone-like field while numbers are hidden.
    bool isMasked(const QString &key) const { return masked_.contains(key); }

    // The add page's start: the phone, the chosen direction, the call date (the given one, else now to the
    // minute). Runs once; later calls change nothing.
    void applyPrefill(const Prefill &prefill, const QDateTime &now);
    bool prefilled() const { return prefilled_; }
    // The edit page's start: every field from the stored call log. Runs once.
    void fillFromStored(const Json &callLog);

    void chooseLead(const QString &key, const Lead &lead);
    // The name shown in a lead field: the chosen lead's, or "Lead #<id>" of a stored one.
    QString leadName(const QString &key) const { return leadNames_.value(key); }
    // The name of the lead chosen last on this form, for the hint of the other lead field.
    QString lastLeadName() const { return lastLeadName_; }

    // The create body, in field order: editable fields with a value, lead ids, the hand-off's phone even in
    // a read-only field, then "linkedid" when given.
    Json createPayload(const Prefill &prefill) const;
    // The update body: what the agent changed since the stored record filled the form, with null for each
    // field the agent emptied that had a stored value, and those keys. An untouched value is not sent, so the
    // server keeps it exactly as stored (a date keeps its seconds and zone).
    std::pair<Json, QStringList> updatePayload() const;

private:
    Json editableValues(const std::optional<QString> &handedPhone, bool markEmptied) const;
    QString valueOf(const FieldItem &field) const;

    QList<FieldItem> fields_;
    record_form::Form form_;
    QSet<QString> masked_;
    QHash<QString, QString> leadNames_;
    QString lastLeadName_;
    QSet<QString> storedKeys_;    // keys that held a value when the record was loaded
    Json shown_ = Json::object(); // the values the stored record filled the form with
    bool prefilled_ = false;
};

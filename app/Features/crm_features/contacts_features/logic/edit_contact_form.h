#pragma once

#include "Features/crm_features/contacts_features/data/contacts_response.h"
#include "Features/crm_features/contacts_features/logic/add_contact_cubit.h"
#include "Features/crm_features/shared/logic/record_form.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The edit-contact form: fixed sections for the standard contact keys, which the server's descriptions show,
// label and mark required, and a "Custom Fields" section for every other described key. It holds the values
// the agent edits and builds the update body; the page only renders it.
namespace edit_contact {

enum class FixedKind { text, email, phone, multiline, date, select };

struct FixedField {
    QString key;
    QString builtInLabel;
    FixedKind kind = FixedKind::text;
};

// One row: a field alone, or a pair sharing the row.
struct FixedRow {
    FixedField first;
    std::optional<FixedField> second;
};

struct FixedSection {
    QString key;
    QString title;
    QList<FixedRow> rows;
};

const QList<FixedSection> &fixedSections();
// The 24 standard keys; any other described key is a custom field.
const QStringList &standardKeys();
const QStringList &textKeys();
const QStringList &selectKeys();

// "3/5/1990" for 3 May 1990.
QString displayDate(const QDate &date);
// The calendar date a stored text begins with, as written: "1990-07-04T00:00+03:00" is 4 July.
std::optional<QDate> parseStoredDate(const QString &text);

class EditContactForm {
public:
    // Fills the fixed fields from the stored contact as fetched, never from a list row that may be stale or
    // partial, and keeps what they show as the base the update is measured against.
    void initializeFrom(const Json &stored);
    bool initialized() const { return initialized_; }
    // The latest state of the form's state holder, and the phone rule in effect.
    void setState(const AddContactState &state, bool showPhones);

    std::optional<ContactFieldMeta> fieldMetaExact(const QString &key) const;
    std::optional<ContactFieldMeta> fieldMeta(const QString &key) const;
    bool hasField(const QString &key) const;
    QString labelForField(const QString &key, const QString &builtInLabel) const;
    bool isFieldRequired(const QString &key) const;
    bool shouldShowField(const QString &key, const QString &builtInLabel) const;
    QStringList validationRules(const QString &key) const;

    std::optional<QString> validateField(const QString &key, const QString &label, const QString &value) const;
    std::optional<QString> validateSelectField(const QString &key, const QString &label) const;
    // A fixed select's items; the stored contact's own value stays on offer while the lists lack it.
    QList<record_form::Item> intDropdownItems(const QString &key) const;
    std::optional<int64_t> shownSelection(const QString &key) const;

    QString text(const QString &key) const { return texts_.value(key); }
    void setText(const QString &key, const QString &text) { texts_[key] = text; }
    std::optional<int64_t> selected(const QString &key) const;
    void select(const QString &key, std::optional<int64_t> value);
    std::optional<QDate> birthDate() const { return birthDate_; }
    void setBirthDate(const QDate &date) { birthDate_ = date; }

    // Custom fields: described, not read-only, not standard, and not phone-like while numbers are hidden.
    QList<record_form::Field> customFields() const;
    QString customLabel(const record_form::Field &field) const;
    QList<record_form::Item> customItems(const record_form::Field &field) const;
    std::optional<Json> customShownValue(const record_form::Field &field) const;
    QString customText(const QString &key) const { return custom_.text(key); }
    void setCustomText(const QString &key, const QString &text) { custom_.setText(key, text); }
    // Stores a pick and clears the custom fields that depend on it.
    void selectCustom(const QString &key, const std::optional<Json> &value) { custom_.select(key, value); }
    std::optional<Json> customValue(const QString &key) const { return custom_.selected(key); }
    std::optional<QString> validateCustomField(const record_form::Field &field) const;
    // Once the stored contact and a field list are both there: the custom fields take its values.
    void prefillCustomFields();

    // Every shown field's message, by key ("custom:" before a custom key); empty when the form may be saved.
    QHash<QString, QString> validate() const;
    // The update body: each shown field whose value the agent changed since the form was filled, and null for
    // one the agent emptied that showed a value. What the agent left alone is not sent, so the server keeps it
    // exactly as stored (the same text, the same date and time).
    Json updateBody() const;

private:
    // The form's values by key: only the fields it shows, or every key it holds.
    Json fixedValues(bool shownOnly) const;
    Json customValues() const;
    QList<record_form::Item> listedIntItems(const QString &key) const;

    AddContactState state_;
    bool showPhones_ = false;
    QHash<QString, QString> texts_;
    QHash<QString, int64_t> selected_;
    QHash<QString, record_form::StoredChoice> stored_; // the fixed selects' values as fetched, with their names
    std::optional<QDate> birthDate_;
    record_form::Form custom_;
    bool customPrefilled_ = false;
    bool initialized_ = false;
    Json shown_ = Json::object(); // what the form showed when it was filled
};

} // namespace edit_contact

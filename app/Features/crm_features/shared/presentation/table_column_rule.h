#pragma once

#include "Features/crm_features/shared/presentation/table_columns.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include <optional>

// One rule for how wide a CRM table's column may be, by what it holds. Values an agent reads out or dials (phone
// numbers, dates and times, ids, statuses and priorities, durations) keep their whole width, up to a most that a
// tenant's unusually long value elides at; free text (names, e-mails, companies, subjects, descriptions) gives way,
// down to some ten letters, and past that the table scrolls sideways.
namespace table_column_rule {

enum class Holds {
    freeText, // gives way first
    name,     // free text too, the one a row is known by: it grows before the other free text
    phone,
    dateTime,
    id,
    status, // a status, a priority, a direction: a word or two out of a short list
    duration,
};

// What a column holds, by its field's key, label and type as the server describes them; where they say nothing,
// by the shape of the texts its cells show (values: those texts, "—" and "N/A" left out or not).
Holds classify(const std::optional<QString> &key, const std::optional<QString> &label,
               const std::optional<QString> &type, const QStringList &values);
// By the shape of the cells' texts alone: free text unless every one of them is a number, a date, a time or a
// duration of one kind.
Holds byShape(const QStringList &values);

bool readsWhole(Holds holds);

// The column's sizing in a table whose text has the given metrics. lead: what stands before the text in every cell
// of the column, such as an initial's square and its gap.
TableColumns::Column sizing(Holds holds, const QFontMetrics &metrics, int lead = 0);

// A row's buttons: as wide as the most buttons a row shows, and no wider, so that no room stands empty beside them.
TableColumns::Column actions();

} // namespace table_column_rule

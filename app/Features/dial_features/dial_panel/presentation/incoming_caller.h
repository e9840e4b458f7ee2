#pragma once

#include <QColor>
#include <QString>

#include <optional>

// Who the incoming-call card names, from what the dial panel hands it.
struct IncomingCaller {
    std::optional<QString> name;   // a CRM name or "Customer"; only while numbers are hidden
    std::optional<QString> number; // only while numbers are shown
    std::optional<QString> type;   // "Lead", "Contact" or "Customer"; only while numbers are hidden

    // name when non-empty; else number when given, even empty; else "Unknown".
    QString displayName() const;
    // number when non-empty; else empty.
    QString displayNumber() const;
    // displayName and displayNumber as the card shows them: a number as a left-to-right isolate, so that it
    // reads left to right in either language.
    QString shownName() const;
    QString shownNumber() const;
    // Up to two upper-cased first letters of the display name's words; "?" without any word.
    QString initials() const;
    // Violet for leads, emerald for contacts, grey for any other type.
    static QColor typeColor(const QString &type);

    bool operator==(const IncomingCaller &) const = default;
};

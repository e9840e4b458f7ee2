#pragma once

#include <QString>

// A UI locale: a language code and, optionally, a country code.
struct AppLocale {
    QString languageCode;
    QString countryCode;

    static AppLocale fromName(const QString &name); // "ar", "en_US", "en-US"
    QString name() const;                           // "ar", "en_US"

    // The codes with deprecated language and region codes replaced by their current ones
    // ("iw" → "he", "DD" → "DE").
    AppLocale canonical() const;
    // Same language and country once both are canonical.
    bool matches(const AppLocale &other) const;

    bool operator==(const AppLocale &) const = default;
};

#pragma once

#include "core/locale/app_locale.h"

#include <QHash>
#include <QString>

#include <memory>

class QWidget;

namespace assets {

// Texts looked up by key in a JSON table shipped with the application ("assets/lang/<code>.json",
// one object whose members are the keys). Used by screens that take their texts by key.
class AppLocalizations {
public:
    explicit AppLocalizations(AppLocale locale) : locale_(std::move(locale)) {}

    const AppLocale &locale() const { return locale_; }

    // Reads the locale's table; false (and an empty table) when it is missing or not a JSON object.
    bool load();
    // Loads from a file path instead of the application's assets.
    bool loadFile(const QString &path);

    // The text for key, or key itself when the table has none.
    QString translate(const QString &key) const;

    // The table the widget tree around context provides. Throws std::logic_error when it
    // provides none: only views inside the root view may ask.
    static const AppLocalizations &of(const QWidget *context);

    static QString assetKey(const AppLocale &locale); // "assets/lang/ar.json"

private:
    AppLocale locale_;
    QHash<QString, QString> localizedStrings_;
};

// Provides the key tables for the two supported languages.
struct AppLocalizationsDelegate {
    static bool isSupported(const AppLocale &locale);
    static std::unique_ptr<AppLocalizations> load(const AppLocale &locale);
};

} // namespace assets

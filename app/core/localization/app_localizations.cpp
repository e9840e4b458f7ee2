/*
 * Turns a JSON asset into a key-to-text table and serves lookups from it. The delegate reduces a
 * locale to its canonical language code, which names the asset file, so all countries of a
 * language share one table. A failed load leaves the table empty, and lookups then return their
 * keys.
 */
#include "core/localization/app_localizations.h"

#include "core/app/app_environment.h"
#include "core/localization/localizations_scope.h"
#include "core/utils/json_utils.h"
#include "core/utils/print_line.h"

#include <QFile>

#include <stdexcept>

namespace assets {

QString AppLocalizations::assetKey(const AppLocale &locale) {
    return QStringLiteral("assets/lang/") + locale.languageCode + QStringLiteral(".json");
}

bool AppLocalizations::load() { return loadFile(AppEnvironment::assetPath(assetKey(locale_))); }

bool AppLocalizations::loadFile(const QString &path) {
    // Cleared before the file is opened, so both failure exits leave an empty table rather than
    // the previous texts.
    localizedStrings_.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        printLine(QStringLiteral("[AppLocalizations] Translation table not readable: ") + path);
        return false;
    }
    const QByteArray text = file.readAll();
    const std::optional<Json> table = json::tryParse(std::string_view(text.constData(), size_t(text.size())));
    if (!table || !table->is_object()) {
        printLine(QStringLiteral("[AppLocalizations] Translation table is not a JSON object: ") + path);
        return false;
    }
    for (const auto &[key, value] : table->items())
        localizedStrings_.insert(QString::fromStdString(key), json::text(value));
    return true;
}

QString AppLocalizations::translate(const QString &key) const { return localizedStrings_.value(key, key); }

const AppLocalizations &AppLocalizations::of(const QWidget *context) {
    const LocalizationsScope *scope = LocalizationsScope::of(context);
    if (!scope || !scope->table())
        throw std::logic_error("no translation table is provided above this view");
    return *scope->table();
}

bool AppLocalizationsDelegate::isSupported(const AppLocale &locale) {
    const QString language = locale.canonical().languageCode;
    return language == QLatin1String("en") || language == QLatin1String("ar");
}

std::unique_ptr<AppLocalizations> AppLocalizationsDelegate::load(const AppLocale &locale) {
    // The country is dropped here: "en_US" reads assets/lang/en.json.
    auto table = std::make_unique<AppLocalizations>(AppLocale{locale.canonical().languageCode, {}});
    // A failed read still hands out a table, an empty one, so views show keys instead of getting
    // an exception.
    table->load();
    return table;
}

} // namespace assets

#pragma once

#include "core/locale/app_locale.h"

#include <QList>
#include <QString>

#include <memory>

class QWidget;

// The fixed texts of the UI in each supported language; one subclass per language.
class AppLocalizations {
public:
    explicit AppLocalizations(QString localeName) : localeName_(std::move(localeName)) {}
    virtual ~AppLocalizations() = default;

    const QString &localeName() const { return localeName_; }

    virtual QString call() const = 0;
    virtual QString cancel() const = 0;
    virtual QString extension() const = 0;
    virtual QString name() const = 0;
    virtual QString port() const = 0;
    virtual QString status() const = 0;
    virtual QString user() const = 0;

    static const QList<AppLocale> &supportedLocales();

    // The translations the widget tree around context provides. Throws std::logic_error when it
    // provides none: only views inside the root view may ask.
    static const AppLocalizations &of(const QWidget *context);

private:
    QString localeName_;
};

// AppLocalizationsAr for "ar", AppLocalizationsEn for "en"; std::invalid_argument otherwise.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const AppLocale &locale);

// Provides the generated translations for the two supported languages.
struct AppLocalizationsDelegate {
    static bool isSupported(const AppLocale &locale);
    static std::unique_ptr<AppLocalizations> load(const AppLocale &locale) { return lookupAppLocalizations(locale); }
};

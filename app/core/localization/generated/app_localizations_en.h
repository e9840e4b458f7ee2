/*
 * Holds the English UI texts as literals behind the virtual getters of AppLocalizations.
 */
#pragma once

#include "core/localization/generated/app_localizations.h"

/* L10n::isEnglish recognises English by this type, so a subclass would count as English too. */
class AppLocalizationsEn : public AppLocalizations {
public:
    explicit AppLocalizationsEn(QString localeName = QStringLiteral("en")) : AppLocalizations(std::move(localeName)) {}

    QString call() const override { return QStringLiteral("Call"); }
    QString cancel() const override { return QStringLiteral("Cancel"); }
    QString extension() const override { return QStringLiteral("Extension"); }
    QString name() const override { return QStringLiteral("Name"); }
    QString port() const override { return QStringLiteral("Port"); }
    QString status() const override { return QStringLiteral("Status"); }
    QString user() const override { return QStringLiteral("User"); }
};

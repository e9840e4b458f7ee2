/*
 * Holds the Arabic UI texts as literals behind the virtual getters of AppLocalizations; a text
 * added there as pure virtual needs an override here too.
 */
#pragma once

#include "core/localization/generated/app_localizations.h"

class AppLocalizationsAr : public AppLocalizations {
public:
    /* The name is merely stored: the texts stay Arabic whatever is passed. */
    explicit AppLocalizationsAr(QString localeName = QStringLiteral("ar")) : AppLocalizations(std::move(localeName)) {}

    QString call() const override { return QStringLiteral("اتصال"); }
    QString cancel() const override { return QStringLiteral("إلغاء"); }
    QString extension() const override { return QStringLiteral("الرقم الداخلي"); }
    QString name() const override { return QStringLiteral("الاسم"); }
    QString port() const override { return QStringLiteral("المنفذ"); }
    QString status() const override { return QStringLiteral("الحالة"); }
    QString user() const override { return QStringLiteral("مستخدم"); }
};

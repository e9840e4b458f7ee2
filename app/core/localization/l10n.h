#pragma once

#include "core/localization/generated/app_localizations.h"

class QWidget;

// The language test of the bilingual views.
struct L10n {
    // The generated translations context is given, or English when it is given none. Never fails.
    static const AppLocalizations &of(const QWidget *context);

    // English when of(context) is the English object; every other language counts as Arabic.
    static bool isEnglish(const QWidget *context);
    // english or arabic by that test: how a bilingual view picks its literal.
    static QString text(const QWidget *context, const QString &english, const QString &arabic);
};

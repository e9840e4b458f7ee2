#pragma once

#include "core/locale/change_locale_state.h"
#include "core/locale/language_cache_helper.h"
#include "core/utils/cubit.h"

#include <QCoroTask>

// The chosen UI language. Starts with English; the root view then asks for the saved language.
class LocaleCubit : public Cubit<ChangeLocaleState> {
    Q_OBJECT
public:
    explicit LocaleCubit(QObject *parent = nullptr);
    LocaleCubit(LanguageCacheHelper cache, QObject *parent = nullptr);

    QCoro::Task<void> getSavedLanguage();
    // Stores code, waits for the write, then shows the new language.
    QCoro::Task<void> changeLanguage(QString languageCode);

private:
    LanguageCacheHelper cache_;
};

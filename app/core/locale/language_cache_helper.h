#pragma once

#include <QCoroTask>
#include <QString>

class SharedPref;

// The chosen UI language in the preference store, under "LOCALE".
class LanguageCacheHelper {
public:
    static inline const QString localeKey = QStringLiteral("LOCALE");

    explicit LanguageCacheHelper(SharedPref &store);
    LanguageCacheHelper(); // the process-wide store

    // "en" when nothing (or something other than text) is stored.
    QCoro::Task<QString> getCachedLanguageCode() const;
    QCoro::Task<void> cacheLanguageCode(QString languageCode);

private:
    SharedPref &store_;
};

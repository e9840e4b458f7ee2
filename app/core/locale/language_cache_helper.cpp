/*
 * Reads and writes one language code in the preference store; while the store is closed, a read
 * gives "en" and a write is dropped without an error.
 */
#include "core/locale/language_cache_helper.h"

#include "core/services/shared_pref.h"

LanguageCacheHelper::LanguageCacheHelper(SharedPref &store) : store_(store) {}

LanguageCacheHelper::LanguageCacheHelper() : LanguageCacheHelper(SharedPref::preferences()) {}

QCoro::Task<QString> LanguageCacheHelper::getCachedLanguageCode() const {
    QString code = QStringLiteral("en");
    if (store_.isOpen()) {
        try {
            code = store_.getString(localeKey).value_or(code);
        } catch (const PreferenceError &) {
            // Another kind under the key: treated as nothing stored.
        }
    }
    co_return code;
}

// The code is taken by value because the coroutine can suspend at the write.
QCoro::Task<void> LanguageCacheHelper::cacheLanguageCode(QString languageCode) {
    if (!store_.isOpen())
        co_return;
    QCoro::Task<void> write = store_.setString(localeKey, languageCode);
    co_await write;
}

/*
 * Moves the language between the cache and the cubit's state: both coroutines wait for the cache
 * first and emit afterwards.
 */
#include "core/locale/locale_cubit.h"

#include <QPointer>

LocaleCubit::LocaleCubit(QObject *parent) : LocaleCubit(LanguageCacheHelper(), parent) {}

LocaleCubit::LocaleCubit(LanguageCacheHelper cache, QObject *parent)
    : Cubit(ChangeLocaleState{{QStringLiteral("en"), {}}}, parent), cache_(cache) {}

QCoro::Task<void> LocaleCubit::getSavedLanguage() {
    // The cubit can be destroyed while the read is suspended; the guard is then null and emit is
    // skipped.
    QPointer<LocaleCubit> self(this);
    QCoro::Task<QString> read = cache_.getCachedLanguageCode();
    const QString code = co_await read;
    if (!self)
        co_return;
    emit(ChangeLocaleState{{code, {}}});
}

QCoro::Task<void> LocaleCubit::changeLanguage(QString languageCode) {
    QPointer<LocaleCubit> self(this);
    QCoro::Task<void> write = cache_.cacheLanguageCode(languageCode);
    co_await write;
    if (!self)
        co_return;
    emit(ChangeLocaleState{{languageCode, {}}});
}

/*
 * Keeps the chosen theme mode and mirrors it to the preference store. Construction reads the
 * stored mode through initialMode; the setters start the writes and then emit the new mode. Two
 * keys are kept, the mode's name and a dark flag.
 */
#include "core/theme/theme_cubit.h"

#include "core/services/shared_pref.h"
#include "core/shell/app_startup.h"
#include "core/utils/run_detached.h"

ThemeCubit::ThemeCubit(QObject *parent) : ThemeCubit(SharedPref::preferences(), parent) {}

// The base class is built before store_, so initialMode has to use the parameter.
ThemeCubit::ThemeCubit(SharedPref &store, QObject *parent) : Cubit(initialMode(store), parent), store_(store) {}

ThemeMode ThemeCubit::initialMode(const SharedPref &store) {
    if (!store.isOpen())
        return ThemeMode::light;
    // A value of another kind (written by something else) counts as absent rather than failing the
    // root view.
    try {
        if (const std::optional<QString> mode = store.getString(modeKey))
            return themeModeFromName(*mode);
    } catch (const PreferenceError &) {
    }
    // Reached when the mode key is absent or of another kind.
    try {
        return store.getBool(darkKey) ? ThemeMode::dark : ThemeMode::light;
    } catch (const PreferenceError &) {
        return ThemeMode::light;
    }
}

void ThemeCubit::toggleTheme(bool isDark) {
    if (store_.isOpen()) {
        runDetached(store_.setBool(darkKey, isDark));
        runDetached(store_.setString(modeKey, isDark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
    emit(isDark ? ThemeMode::dark : ThemeMode::light);
}

void ThemeCubit::setThemeMode(const QString &modeName) {
    const ThemeMode mode = themeModeFromName(modeName);
    if (store_.isOpen()) {
        // The name is stored as given; an unknown one reads back as system. For system the dark
        // flag keeps its last value.
        runDetached(store_.setString(modeKey, modeName));
        if (mode != ThemeMode::system)
            runDetached(store_.setBool(darkKey, mode == ThemeMode::dark));
    }
    emit(mode);
}

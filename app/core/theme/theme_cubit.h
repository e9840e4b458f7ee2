#pragma once

#include "core/theme/theme_mode.h"
#include "core/utils/cubit.h"

class SharedPref;

// The user's choice of theme. Read from the preference store once, when created; afterwards the
// store is only written. Writes are started, not awaited: the new mode shows at once.
class ThemeCubit : public Cubit<ThemeMode> {
    Q_OBJECT
public:
    static inline const QString modeKey = QStringLiteral("mode");
    static inline const QString darkKey = QStringLiteral("theme"); // older form, read when "mode" is absent

    // Uses the process-wide store.
    explicit ThemeCubit(QObject *parent = nullptr);
    ThemeCubit(SharedPref &store, QObject *parent = nullptr);

    static ThemeMode initialMode(const SharedPref &store);

    void toggleTheme(bool isDark);
    void setThemeMode(const QString &modeName);

private:
    SharedPref &store_;
};

#pragma once

#include "core/locale/app_locale.h"

// The state of LocaleCubit: one locale (a language code, no country).
struct ChangeLocaleState {
    AppLocale locale;

    bool operator==(const ChangeLocaleState &) const = default;
};

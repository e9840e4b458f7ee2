/*
 * Holds the chosen accent colour as cubit state and keeps its index in the preference store. The
 * colour is derived from the index on the way in, and currentIndex finds the index again from the
 * colour.
 */
#include "core/theme/accent_color_cubit.h"

#include "core/services/shared_pref.h"
#include "core/theme/accent_colors.h"

#include <QPointer>

AccentColorCubit::AccentColorCubit(QObject *parent) : AccentColorCubit(SharedPref::preferences(), parent) {}

AccentColorCubit::AccentColorCubit(SharedPref &store, QObject *parent)
    : Cubit(initialColor(store), parent), store_(store) {}

QColor AccentColorCubit::initialColor(const SharedPref &store) {
    if (!store.isOpen())
        return AccentColors::defaultColor();
    try {
        // Nothing stored reads as index 0, the brand green; a stored 9 is outside the list and
        // gives the default colour.
        return AccentColors::colorAt(store.getInt(accentKey).value_or(0));
    } catch (const PreferenceError &) {
        return AccentColors::defaultColor(); // a value of another kind counts as absent
    }
}

QCoro::Task<void> AccentColorCubit::setAccentColorIndex(qint64 index) {
    if (store_.isOpen()) {
        QPointer<AccentColorCubit> self(this);
        QCoro::Task<void> write = store_.setInt(accentKey, index);
        co_await write;
        // self is tested first, because isClosed may not be called on a destroyed object.
        if (!self || isClosed())
            co_return; // the root view went away while the store wrote
    }
    emit(AccentColors::colorAt(index));
}

int AccentColorCubit::currentIndex() const { return AccentColors::indexOf(state()); }

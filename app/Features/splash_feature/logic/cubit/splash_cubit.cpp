#include "Features/splash_feature/logic/cubit/splash_cubit.h"

#include "core/utils/clock.h"

void SplashCubit::navigateToLogin() {
    // Owned by the holder: the delay ends with it, and emits after close are dropped anyway.
    timers::singleShot(this, splashTime, [this] { emit(SplashNavigateToLogin{}); });
}

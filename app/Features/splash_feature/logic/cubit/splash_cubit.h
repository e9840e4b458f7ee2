#pragma once

#include "Features/splash_feature/logic/cubit/splash_state.h"
#include "core/utils/cubit.h"

#include <chrono>

// Holds the splash for its time, then tells the page to navigate.
class SplashCubit : public Cubit<SplashState> {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds splashTime{3000};

    explicit SplashCubit(QObject *parent = nullptr) : Cubit<SplashState>(SplashInitial{}, parent) {}

    // Emits SplashNavigateToLogin once the splash time has passed on the application clock.
    void navigateToLogin();
};

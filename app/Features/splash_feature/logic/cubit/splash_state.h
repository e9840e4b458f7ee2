#pragma once

#include <variant>

// The state at creation.
struct SplashInitial {
    bool operator==(const SplashInitial &) const = default;
};

// The splash time is over: the page must navigate.
struct SplashNavigateToLogin {
    bool operator==(const SplashNavigateToLogin &) const = default;
};

using SplashState = std::variant<SplashInitial, SplashNavigateToLogin>;

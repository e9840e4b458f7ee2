#include "core/app/app_environment.h"

namespace {
AppEnvironment &storage() {
    static AppEnvironment environment;
    return environment;
}
} // namespace

const AppEnvironment &AppEnvironment::current() { return storage(); }

void AppEnvironment::set(AppEnvironment environment) { storage() = std::move(environment); }

#include "core/app/app_environment.h"

#include <QDir>

namespace {
AppEnvironment &storage() {
    static AppEnvironment environment;
    return environment;
}
} // namespace

const AppEnvironment &AppEnvironment::current() { return storage(); }

void AppEnvironment::set(AppEnvironment environment) { storage() = std::move(environment); }

QString AppEnvironment::assetPath(const QString &key) {
    // Keys are relative paths inside the assets folder; nothing may climb out of it.
    const QString clean = QDir::cleanPath(key);
    if (clean.startsWith(u"../") || clean == u".." || QDir::isAbsolutePath(clean))
        return {};
    return QDir(current().assetsPath).filePath(clean);
}

#pragma once

#include <QString>
#include <QStringList>

namespace kivora::engine {
class BinaryMessenger;
}

// What the host handed the application at start: where its assets are, the messenger to the
// host's channels and the entry arguments (kept, though the application does not read them).
struct AppEnvironment {
    QString assetsPath;
    QStringList entryArguments;
    kivora::engine::BinaryMessenger *messenger = nullptr;

    static const AppEnvironment &current();
    // The file of an asset, by its key ("assets/.env", "assets/sounds/ringtone.wav").
    static QString assetPath(const QString &key);
    static void set(AppEnvironment environment);
};

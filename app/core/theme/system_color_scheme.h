#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusVariant;

// The desktop's light/dark preference, read from the desktop portal's "color-scheme" setting over
// D-Bus and followed while the application runs. Light when no portal answers.
class SystemColorScheme : public QObject {
    Q_OBJECT
public:
    static inline const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
    static inline const QString colorSchemeKey = QStringLiteral("color-scheme");

    // Reads the setting once (a short blocking call) and subscribes to its changes.
    explicit SystemColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    bool isDark() const { return dark_; }

    // The portal's value: 1 prefers dark; 0 (no preference) and 2 (prefers light) mean light.
    static bool isDarkValue(uint value) { return value == 1; }

Q_SIGNALS:
    void changed(bool isDark);

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    bool readOnce();
    void setDark(bool dark);

    QDBusConnection bus_;
    bool dark_ = false;
};

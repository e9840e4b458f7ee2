/*
 * Follows the desktop's dark setting through the settings portal on D-Bus. The constructor
 * subscribes to changes and reads the value once; both ways pass through unwrapValue and setDark,
 * which emits changed only when the state differs.
 */
#include "core/theme/system_color_scheme.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace {

// Applies to one call, and the call blocks: if ReadOne and Read both time out, the constructor
// takes about 600 ms.
constexpr int readTimeoutMs = 300;

// The portal wraps the value in one (ReadOne) or two (the older Read) variants.
std::optional<uint> unwrapValue(QVariant value) {
    // Peels one variant a round, at most three: a 1 wrapped twice comes out after two rounds.
    for (int depth = 0;
         depth < 3 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint number = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace

SystemColorScheme::SystemColorScheme(QDBusConnection bus, QObject *parent) : QObject(parent), bus_(std::move(bus)) {
    if (!bus_.isConnected())
        return;
    // Subscribed before the first read, so a change made in between is not lost.
    bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    readOnce();
}

bool SystemColorScheme::readOnce() {
    // An error, an empty reply or a value that is not a number leads on to the older method.
    for (const QString &method : {QStringLiteral("ReadOne"), QStringLiteral("Read")}) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
        call << appearanceNamespace << colorSchemeKey;
        const QDBusMessage reply = bus_.call(call, QDBus::Block, readTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            continue;
        if (const std::optional<uint> value = unwrapValue(reply.arguments().constFirst())) {
            setDark(isDarkValue(*value));
            return true;
        }
    }
    return false;
}

void SystemColorScheme::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value) {
    if (group != appearanceNamespace || key != colorSchemeKey)
        return;
    if (const std::optional<uint> number = unwrapValue(QVariant::fromValue(value)))
        setDark(isDarkValue(*number));
}

void SystemColorScheme::setDark(bool dark) {
    if (dark == dark_)
        return;
    dark_ = dark;
    Q_EMIT changed(dark);
}

#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>

// An error answer of a method channel: its code and message.
class PlatformChannelError : public std::runtime_error {
public:
    PlatformChannelError(QString code, QString message)
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()), code_(std::move(code)) {}
    const QString &code() const { return code_; }

private:
    QString code_;
};

// One event channel: the platform side sends maps (or errors) through it to whoever listens.
class PlatformEventChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void event(const QVariant &value);
    void error(const QString &message);
};

// The named message channels between the application and a native plug-in, in process: the platform
// side installs a handler per method channel and sends on event channels. A method channel without a
// handler answers a "MissingPluginException" error.
class PlatformChannels {
public:
    using MethodHandler = std::function<QCoro::Task<QVariant>(QString method, QVariantMap arguments)>;

    static PlatformChannels &instance();

    PlatformChannels() = default;
    // The event channels go with their owner.
    ~PlatformChannels();
    PlatformChannels(const PlatformChannels &) = delete;
    PlatformChannels &operator=(const PlatformChannels &) = delete;

    void setMethodHandler(const QString &channel, MethodHandler handler);
    QCoro::Task<QVariant> invokeMethod(QString channel, QString method, QVariantMap arguments = {});
    PlatformEventChannel &eventChannel(const QString &name);

private:
    QHash<QString, MethodHandler> handlers_;
    QHash<QString, PlatformEventChannel *> events_;
};

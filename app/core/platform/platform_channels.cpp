/*
 * Routes calls and events between the two sides by channel name. Handlers are looked up at each
 * call, so replacing one affects later calls only, while event channels are created when first
 * asked for, by whichever side comes first.
 */
#include "core/platform/platform_channels.h"

PlatformChannels &PlatformChannels::instance() {
    static PlatformChannels channels;
    return channels;
}

PlatformChannels::~PlatformChannels() { qDeleteAll(events_); }

void PlatformChannels::setMethodHandler(const QString &channel, MethodHandler handler) {
    if (handler)
        handlers_.insert(channel, std::move(handler));
    else
        handlers_.remove(channel);
}

QCoro::Task<QVariant> PlatformChannels::invokeMethod(QString channel, QString method, QVariantMap arguments) {
    // A copy, so the handler outlives its replacement or removal while the call is suspended.
    const MethodHandler handler = handlers_.value(channel);
    if (!handler)
        throw PlatformChannelError(QStringLiteral("MissingPluginException"),
                                   QStringLiteral("No implementation found for method ") + method +
                                       QStringLiteral(" on channel ") + channel);
    co_return co_await handler(method, arguments);
}

PlatformEventChannel &PlatformChannels::eventChannel(const QString &name) {
    // A reference to the hash slot, null when just inserted, so the assignment below stores the
    // new channel.
    PlatformEventChannel *&channel = events_[name];
    if (!channel)
        channel = new PlatformEventChannel;
    return *channel;
}

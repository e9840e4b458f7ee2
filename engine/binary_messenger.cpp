/*
 * Queues each message as a call on the messenger's own event loop and looks up the channel's
 * handler only when that call runs. The reply handed to the handler queues the sender's callback
 * in the same way, so send returns before either of them has run.
 */
#include "engine/binary_messenger.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>

namespace kivora::engine {

EventLoopMessenger::EventLoopMessenger(QObject *parent) : QObject(parent) {}

void EventLoopMessenger::send(const std::string &channel, const uint8_t *message, size_t size,
                              BinaryReply reply) const {
    // The caller's buffer need only last until send returns; the queued call owns this copy.
    std::vector<uint8_t> copy(message, message + size);
    QMetaObject::invokeMethod(
        const_cast<EventLoopMessenger *>(this),
        [this, channel, copy = std::move(copy), reply = std::move(reply)]() mutable {
            deliver(channel, std::move(copy), std::move(reply));
        },
        Qt::QueuedConnection);
}

void EventLoopMessenger::deliver(const std::string &channel, std::vector<uint8_t> message, BinaryReply reply) const {
    // Answers travel back on a later turn too; a reply sent after the messenger is gone is dropped.
    QPointer<const EventLoopMessenger> self(this);
    // Copying a std::function copies its captures, so the flag is shared: all copies of the reply
    // together answer once.
    auto answered = std::make_shared<bool>(false);
    BinaryReply queuedReply = [self, reply = std::move(reply), answered](const uint8_t *data, size_t size) {
        if (*answered || !reply || !self)
            return;
        *answered = true;
        std::vector<uint8_t> copy(data, data + size);
        QMetaObject::invokeMethod(
            const_cast<EventLoopMessenger *>(self.data()),
            [reply, copy = std::move(copy)]() { reply(copy.data(), copy.size()); }, Qt::QueuedConnection);
    };

    // Looked up at delivery, so a handler set after send but before this turn still gets the
    // message.
    const auto it = handlers_.find(channel);
    if (it == handlers_.end()) {
        queuedReply(nullptr, 0);
        return;
    }
    const BinaryMessageHandler handler = it->second; // the handler may replace itself
    handler(message.data(), message.size(), queuedReply);
}

void EventLoopMessenger::setMessageHandler(const std::string &channel, BinaryMessageHandler handler) {
    if (handler)
        handlers_[channel] = std::move(handler);
    else
        handlers_.erase(channel);
}

} // namespace kivora::engine

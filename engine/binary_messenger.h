#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kivora::engine {

using BinaryReply = std::function<void(const uint8_t *reply, size_t size)>;
using BinaryMessageHandler = std::function<void(const uint8_t *message, size_t size, BinaryReply reply)>;

// Carries byte messages between the application and the host, by channel name.
class BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;
    // The reply, when given, is called once with the answer (empty when no handler is set).
    virtual void send(const std::string &channel, const uint8_t *message, size_t size,
                      BinaryReply reply = nullptr) const = 0;
    // An empty handler removes the channel's handler.
    virtual void setMessageHandler(const std::string &channel, BinaryMessageHandler handler) = 0;
};

// Delivers every message and every reply on a later turn of the Qt event loop of the
// messenger's thread, each side holding its own copy of the bytes, so neither side can
// re-enter the other or see memory it does not own.
class EventLoopMessenger : public QObject, public BinaryMessenger {
public:
    explicit EventLoopMessenger(QObject *parent = nullptr);

    void send(const std::string &channel, const uint8_t *message, size_t size,
              BinaryReply reply = nullptr) const override;
    void setMessageHandler(const std::string &channel, BinaryMessageHandler handler) override;

private:
    void deliver(const std::string &channel, std::vector<uint8_t> message, BinaryReply reply) const;

    std::unordered_map<std::string, BinaryMessageHandler> handlers_;
};

} // namespace kivora::engine

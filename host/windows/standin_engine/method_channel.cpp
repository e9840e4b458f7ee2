/*
 * Turns raw channel messages into decoded method calls and encodes their answers. The handler
 * receives each call with a MethodResult it owns, which it may keep and answer later.
 */
#include "method_channel.h"

namespace kivora::standin {

using engine::MethodResponse;
using engine::StandardMethodCodec;

MethodResult::MethodResult(BinaryReply reply) : reply_(std::move(reply)) {}

MethodResult::~MethodResult() {
    if (!answered_)
        answer(MethodResponse::notImplemented());
}

void MethodResult::answer(const MethodResponse &response) {
    if (answered_)
        return;
    // Set before the reply runs, so a nested answer is ignored.
    answered_ = true;
    if (!reply_)
        return;
    const std::vector<uint8_t> bytes = StandardMethodCodec::encodeResponse(response);
    reply_(bytes.data(), bytes.size());
}

MethodChannel::MethodChannel(BinaryMessenger *messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const {
    // Wrapped in the lambda below, an empty handler would look like a real one.
    if (!handler) {
        messenger_->setMessageHandler(name_, nullptr);
        return;
    }
    messenger_->setMessageHandler(
        name_, [handler = std::move(handler)](const uint8_t *message, size_t size, BinaryReply reply) {
            // Made before decoding, so that a malformed call can still be answered.
            auto result = std::make_unique<MethodResult>(std::move(reply));
            engine::MethodCall call;
            try {
                call = StandardMethodCodec::decodeMethodCall(message, size);
            } catch (const engine::CodecError &error) {
                result->answer(MethodResponse::error("MALFORMED_CALL", error.what()));
                return;
            }
            handler(call, std::move(result));
        });
}

} // namespace kivora::standin

/*
 * Turns typed method calls and answers into bytes and back on both sides of a named channel.
 * Incoming bytes are decoded, passed to the handler with a MethodResult, and answered through a
 * reply that works once. Outgoing calls are encoded and sent, and their answer is decoded for a
 * callback; the coroutine form builds on that callback and resumes when it fires.
 */
#include "engine/method_channel.h"

#include <QtGlobal>

#include <exception>
#include <utility>

namespace kivora::engine {

// Records how many exceptions are already in flight, so the destructor can tell a new one from an
// old one. With 1 at creation, a count of 1 at destruction still sends the default answer, while 2
// means the handler itself is being unwound.
MethodResult::MethodResult(BinaryReply reply)
    : reply_(std::move(reply)), exceptionsAtCreation_(std::uncaught_exceptions()) {}

MethodResult::~MethodResult() {
    // While an exception unwinds the handler, the channel answers with the error instead.
    if (!answered_ && std::uncaught_exceptions() <= exceptionsAtCreation_)
        notImplemented();
}

void MethodResult::success(EncodableValue value) { answer(MethodResponse::success(std::move(value))); }

void MethodResult::error(const std::string &code, const std::string &message, EncodableValue details) {
    answer(MethodResponse::error(code, message, std::move(details)));
}

void MethodResult::notImplemented() { answer(MethodResponse::notImplemented()); }

void MethodResult::answer(const MethodResponse &response) {
    if (answered_) {
        qWarning("MethodResult: a call was answered twice; the second answer is ignored");
        return;
    }
    // Set before the reply runs, so an answer made from inside the reply meets the warning above
    // instead of being sent.
    answered_ = true;
    if (reply_) {
        const std::vector<uint8_t> bytes = StandardMethodCodec::encodeResponse(response);
        reply_(bytes.data(), bytes.size());
    }
}

MethodChannel::MethodChannel(BinaryMessenger *messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const {
    if (!handler) {
        messenger_->setMessageHandler(name_, nullptr);
        return;
    }
    messenger_->setMessageHandler(
        name_, [handler = std::move(handler)](const uint8_t *message, size_t size, BinaryReply reply) {
            auto answered = std::make_shared<bool>(false);
            // The MethodResult and the catch blocks below share this flag. If the handler answers
            // and then throws, the later error finds it set and is dropped.
            BinaryReply once = [reply, answered](const uint8_t *data, size_t n) {
                if (std::exchange(*answered, true))
                    return;
                reply(data, n);
            };
            auto answer = [&once](const MethodResponse &response) {
                const std::vector<uint8_t> bytes = StandardMethodCodec::encodeResponse(response);
                once(bytes.data(), bytes.size());
            };
            MethodCall call;
            try {
                call = StandardMethodCodec::decodeMethodCall(message, size);
            } catch (const CodecError &e) {
                answer(MethodResponse::error("MALFORMED_CALL", e.what()));
                return;
            }
            try {
                // The handler may move the result elsewhere and answer after returning. If a throw
                // destroys it unanswered, it stays silent and the catch blocks answer.
                handler(call, std::make_unique<MethodResult>(once));
            } catch (const std::exception &e) {
                answer(MethodResponse::error("UNHANDLED_EXCEPTION", e.what()));
            } catch (...) {
                answer(MethodResponse::error("UNHANDLED_EXCEPTION", "unknown exception"));
            }
        });
}

void MethodChannel::invokeMethod(const std::string &method, EncodableValue arguments,
                                 std::function<void(MethodResponse)> onResponse) const {
    const std::vector<uint8_t> bytes = StandardMethodCodec::encodeMethodCall({method, std::move(arguments)});
    BinaryReply reply;
    // Without a callback the reply stays empty, and the answer is never decoded.
    if (onResponse) {
        reply = [onResponse = std::move(onResponse)](const uint8_t *data, size_t n) {
            try {
                onResponse(StandardMethodCodec::decodeResponse(data, n));
            } catch (const CodecError &e) {
                onResponse(MethodResponse::error("MALFORMED_RESPONSE", e.what()));
            }
        };
    }
    messenger_->send(name_, bytes.data(), bytes.size(), std::move(reply));
}

namespace {

// Resumes the awaiting coroutine with the answer, which may arrive before or after it suspends.
struct PendingResponse {
    // Empty until the answer arrives, which is also how the awaiter knows whether it must suspend.
    std::optional<MethodResponse> response;
    std::coroutine_handle<> waiter;

    void resolve(MethodResponse r) {
        response = std::move(r);
        // The handle is cleared before resuming, so a second resolve cannot resume the same
        // suspension. It is null when the answer came before the coroutine suspended.
        if (waiter)
            std::exchange(waiter, nullptr).resume();
    }
};

// A plain pointer keeps the awaiter trivially destructible, which g++ 12 needs of an aggregate
// awaiter (CONVENTIONS.md); the caller's local shared_ptr keeps the state alive.
struct ResponseAwaiter {
    PendingResponse *pending;
    bool await_ready() const noexcept { return pending->response.has_value(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { pending->waiter = h; }
    MethodResponse await_resume() { return std::move(*pending->response); }
};

} // namespace

QCoro::Task<MethodResponse> MethodChannel::call(const std::string &method, EncodableValue arguments) const {
    auto pending = std::make_shared<PendingResponse>();
    // The call goes out before the await. Either resolve has stored the answer by then and
    // await_ready skips the suspension, or the coroutine suspends and resolve wakes it.
    invokeMethod(method, std::move(arguments), [pending](MethodResponse r) { pending->resolve(std::move(r)); });
    ResponseAwaiter awaiter{pending.get()};
    MethodResponse response = co_await awaiter;
    co_return response;
}

} // namespace kivora::engine

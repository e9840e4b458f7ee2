#pragma once

#include "engine/binary_messenger.h"
#include "engine/standard_method_codec.h"

#include <QCoroTask>

#ifndef Q_MOC_RUN // moc cannot parse the coroutine header
#include <coroutine>
#endif
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kivora::engine {

// The answer handle of one incoming call. The first answer counts; later ones are ignored.
// A handle dropped without an answer answers "not implemented", so every call gets exactly one.
class MethodResult {
public:
    explicit MethodResult(BinaryReply reply);
    ~MethodResult();
    MethodResult(const MethodResult &) = delete;
    MethodResult &operator=(const MethodResult &) = delete;

    void success(EncodableValue value = {});
    void error(const std::string &code, const std::string &message, EncodableValue details = {});
    void notImplemented();
    bool answered() const { return answered_; }

private:
    void answer(const MethodResponse &response);

    BinaryReply reply_;
    bool answered_ = false;
    int exceptionsAtCreation_;
};

using MethodCallHandler = std::function<void(const MethodCall &call, std::unique_ptr<MethodResult> result)>;

// Method calls by name over a messenger, encoded with StandardMethodCodec.
class MethodChannel {
public:
    MethodChannel(BinaryMessenger *messenger, std::string name);

    const std::string &name() const { return name_; }

    // Undecodable calls are answered with the error "MALFORMED_CALL"; a handler that throws
    // is answered with "UNHANDLED_EXCEPTION" and the exception's text, when it has not answered yet.
    void setMethodCallHandler(MethodCallHandler handler) const;

    void invokeMethod(const std::string &method, EncodableValue arguments,
                      std::function<void(MethodResponse)> onResponse = nullptr) const;

    // Awaits the answer; an undecodable answer becomes the error "MALFORMED_RESPONSE".
    QCoro::Task<MethodResponse> call(const std::string &method, EncodableValue arguments = {}) const;

private:
    BinaryMessenger *messenger_;
    std::string name_;
};

} // namespace kivora::engine

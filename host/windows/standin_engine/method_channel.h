#pragma once

#include "standin_engine.h"

#include "engine/standard_method_codec.h"

#include <functional>
#include <memory>
#include <string>

namespace kivora::standin {

// The answer handle of one incoming call. The first answer counts; a handle dropped without
// an answer answers "not implemented", so every call gets exactly one.
class KIVORA_ENGINE_API MethodResult {
public:
    explicit MethodResult(BinaryReply reply);
    ~MethodResult();
    MethodResult(const MethodResult &) = delete;
    MethodResult &operator=(const MethodResult &) = delete;

    void answer(const engine::MethodResponse &response);
    bool answered() const { return answered_; }

private:
    BinaryReply reply_;
    bool answered_ = false;
};

using MethodCallHandler = std::function<void(const engine::MethodCall &call, std::unique_ptr<MethodResult> result)>;

// Method calls by name over the messenger, encoded with the standard method codec.
class KIVORA_ENGINE_API MethodChannel {
public:
    MethodChannel(BinaryMessenger *messenger, std::string name);

    // Undecodable calls are answered with the error "MALFORMED_CALL".
    void setMethodCallHandler(MethodCallHandler handler) const;

private:
    BinaryMessenger *messenger_;
    std::string name_;
};

} // namespace kivora::standin

#pragma once

#include "engine/encodable_value.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kivora::engine {

// Thrown for malformed, truncated or unsupported input. Decoding never reads out of bounds.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MethodCall {
    std::string method;
    EncodableValue arguments;
};

// The answer to one method call: exactly one of success, error or not implemented.
struct MethodResponse {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    EncodableValue value; // success value, or the error's details
    std::string errorCode;
    std::string errorMessage;

    static MethodResponse success(EncodableValue value = {}) { return {Kind::Success, std::move(value), {}, {}}; }
    static MethodResponse error(std::string code, std::string message, EncodableValue details = {}) {
        return {Kind::Error, std::move(details), std::move(code), std::move(message)};
    }
    static MethodResponse notImplemented() { return {}; }

    bool isSuccess() const { return kind == Kind::Success; }
    bool isError() const { return kind == Kind::Error; }
    bool isNotImplemented() const { return kind == Kind::NotImplemented; }
};

/*
 * Binary encoding used on every method channel. All integers are little-endian.
 *
 * Value = type byte, then its payload:
 *   0 null | 1 true | 2 false | 3 int32 (4 bytes) | 4 int64 (8 bytes) | 6 float64 (8 bytes, IEEE 754)
 *   7 string: size, UTF-8 bytes     | 8 byte array: size, bytes
 *   9 int32 array: size, 4*size     | 10 int64 array: size, 8*size | 11 float64 array: size, 8*size
 *   12 list: size, values           | 13 map: size, (string value, value) pairs
 * size = one byte < 254; or 254 and a uint16; or 255 and a uint32.
 *
 * Method call = value (string method name), value (arguments). No trailing bytes.
 * Answer      = 0, value                                     success
 *             | 1, value (string code), value (string or null message), value (details)   error
 *             | empty                                        not implemented
 *
 * Nesting is limited to kMaxDepth levels, so hostile input cannot exhaust the stack.
 */
class StandardMethodCodec {
public:
    static constexpr int kMaxDepth = 64;

    static std::vector<uint8_t> encodeValue(const EncodableValue &value);
    static EncodableValue decodeValue(const uint8_t *data, size_t size);

    static std::vector<uint8_t> encodeMethodCall(const MethodCall &call);
    static MethodCall decodeMethodCall(const uint8_t *data, size_t size);

    static std::vector<uint8_t> encodeResponse(const MethodResponse &response);
    static MethodResponse decodeResponse(const uint8_t *data, size_t size);
};

} // namespace kivora::engine

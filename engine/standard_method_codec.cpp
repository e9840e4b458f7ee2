/*
 * Converts values, method calls and answers to tagged bytes and back. Writer appends to one
 * growing buffer, and Reader moves a position through borrowed bytes, throwing CodecError as soon
 * as something does not fit. Both recurse through lists and maps, and the static codec functions
 * combine them into whole messages. Each decoder requires its input to be used up exactly, so
 * leftover bytes are an error.
 */
#include "engine/standard_method_codec.h"

#include <bit>
#include <cstring>
#include <limits>

namespace kivora::engine {
namespace {

// These numbers are the type bytes on the wire, so changing one breaks every peer that uses the
// present numbering. 5 is not assigned and decodes as an unknown type.
enum Type : uint8_t {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kFloat64 = 6,
    kString = 7,
    kUInt8List = 8,
    kInt32List = 9,
    kInt64List = 10,
    kFloat64List = 11,
    kList = 12,
    kMap = 13,
};

static_assert(std::endian::native == std::endian::little, "the codec copies numbers as little-endian");

class Writer {
public:
    std::vector<uint8_t> bytes;

    void byte(uint8_t b) { bytes.push_back(b); }

    // Appends the value's memory image, so T must be trivially copyable and without padding, as
    // the numeric types used here are.
    template <typename T>
    void raw(const T &v) {
        const auto *p = reinterpret_cast<const uint8_t *>(&v);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }

    void rawArray(const void *data, size_t count) {
        const auto *p = static_cast<const uint8_t *>(data);
        bytes.insert(bytes.end(), p, p + count);
    }

    // The first byte is either the size itself or a marker for the width that follows. 253 becomes
    // the single byte 253, 300 becomes 254 then 2C 01 in hex, and 70000 becomes 255 then 70 11 01
    // 00.
    void size(size_t n) {
        if (n < 254) {
            byte(static_cast<uint8_t>(n));
        } else if (n <= 0xffff) {
            byte(254);
            raw(static_cast<uint16_t>(n));
        } else {
            if (n > std::numeric_limits<uint32_t>::max())
                throw CodecError("value too large to encode");
            byte(255);
            raw(static_cast<uint32_t>(n));
        }
    }

    template <typename T>
    void numberArray(Type type, const std::vector<T> &v) {
        byte(type);
        // The count is in elements, not bytes: three int32 values give type 9, size 3 and then 12
        // bytes of data.
        size(v.size());
        rawArray(v.data(), v.size() * sizeof(T));
    }

    void value(const EncodableValue &v);
};

// The variant's current alternative picks the branch at compile time. An alternative added to
// EncodableVariant without a branch here would write nothing, so Reader::value and this function
// must be extended together.
void Writer::value(const EncodableValue &v) {
    std::visit(
        [this](const auto &x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                byte(kNull);
            } else if constexpr (std::is_same_v<T, bool>) {
                byte(x ? kTrue : kFalse);
            } else if constexpr (std::is_same_v<T, int32_t>) {
                byte(kInt32);
                raw(x);
            } else if constexpr (std::is_same_v<T, int64_t>) {
                byte(kInt64);
                raw(x);
            } else if constexpr (std::is_same_v<T, double>) {
                byte(kFloat64);
                raw(x);
            } else if constexpr (std::is_same_v<T, std::string>) {
                byte(kString);
                size(x.size());
                rawArray(x.data(), x.size());
            } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
                numberArray(kUInt8List, x);
            } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
                numberArray(kInt32List, x);
            } else if constexpr (std::is_same_v<T, std::vector<int64_t>>) {
                numberArray(kInt64List, x);
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                numberArray(kFloat64List, x);
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                byte(kList);
                size(x.size());
                for (const auto &item : x)
                    value(item);
            } else if constexpr (std::is_same_v<T, EncodableMap>) {
                byte(kMap);
                size(x.size());
                for (const auto &[key, item] : x) {
                    // Written as a full value so the key carries the string type byte that the
                    // reader demands. std::map iterates in key order, so insertion order does not
                    // affect the bytes.
                    value(EncodableValue(key));
                    value(item);
                }
            }
        },
        v.variant());
}

// Decodes each sequence to its code point so that the value can be checked as well as the bit
// pattern. For E2 82 AC the lead byte gives 2, the next byte makes it 0x82, and the last makes it
// 0x20AC. An empty string is valid.
bool isValidUtf8(const uint8_t *s, size_t n) {
    size_t i = 0;
    while (i < n) {
        const uint8_t c = s[i];
        size_t extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            extra = 1;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // n - i includes the lead byte, so it must exceed extra. A three-byte lead with only two
        // bytes left gives 2 <= 2 and is refused before any read past the end.
        if (n - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3f);
        }
        // Overlong forms spell a code point in more bytes than it needs: C0 80 decodes to 0, below
        // the two-byte minimum of 0x80. Surrogates and values above 0x10ffff are not valid in
        // UTF-8 either.
        const bool overlong = (extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
        if (overlong || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

// Borrows the buffer, which must outlive the reader. pos_ never passes size_, because each advance
// follows a check; the subtractions below rely on this to avoid wrapping.
class Reader {
public:
    Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {
        if (!data && size)
            throw CodecError("null buffer");
    }

    bool atEnd() const { return pos_ == size_; }
    size_t remaining() const { return size_ - pos_; }

    void expectEnd() const {
        if (!atEnd())
            throw CodecError("unexpected trailing bytes");
    }

    uint8_t byte() {
        need(1);
        return data_[pos_++];
    }

    template <typename T>
    T raw() {
        need(sizeof(T));
        T v;
        // The position may not be aligned for T, so the bytes are copied rather than read through
        // a cast pointer.
        std::memcpy(&v, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }

    // Returns the count as sent, up to the uint32 maximum, without comparing it to the bytes left.
    // Callers must do that before they allocate or copy.
    size_t size() {
        const uint8_t b = byte();
        if (b < 254)
            return b;
        if (b == 254)
            return raw<uint16_t>();
        return raw<uint32_t>();
    }

    template <typename T>
    std::vector<T> numberArray() {
        const size_t n = size();
        // Checked by division so a huge count cannot overflow the multiplication.
        if (n > remaining() / sizeof(T))
            throw CodecError("array longer than the message");
        std::vector<T> v(n);
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (n) {
            std::memcpy(v.data(), data_ + pos_, n * sizeof(T));
            pos_ += n * sizeof(T);
        }
        return v;
    }

    std::string string() {
        const size_t n = size();
        need(n);
        if (!isValidUtf8(data_ + pos_, n))
            throw CodecError("string is not valid UTF-8");
        std::string s(reinterpret_cast<const char *>(data_ + pos_), n);
        pos_ += n;
        return s;
    }

    // The outermost value has depth 0 and each list element or map value is one deeper. Depth 64
    // is still accepted; 65 throws before its type byte is read.
    EncodableValue value(int depth = 0) {
        if (depth > StandardMethodCodec::kMaxDepth)
            throw CodecError("value nested too deeply");
        switch (byte()) {
        case kNull:
            return {};
        case kTrue:
            return true;
        case kFalse:
            return false;
        case kInt32:
            return raw<int32_t>();
        case kInt64:
            return raw<int64_t>();
        case kFloat64:
            return raw<double>();
        case kString:
            return string();
        case kUInt8List:
            return numberArray<uint8_t>();
        case kInt32List:
            return numberArray<int32_t>();
        case kInt64List:
            return numberArray<int64_t>();
        case kFloat64List:
            return numberArray<double>();
        case kList: {
            const size_t n = size();
            // Every element takes at least one byte: a larger count is a lie.
            if (n > remaining())
                throw CodecError("list longer than the message");
            EncodableList list;
            // The check above keeps this reservation to at most one element per byte left.
            list.reserve(n);
            for (size_t i = 0; i < n; ++i)
                list.push_back(value(depth + 1));
            return list;
        }
        case kMap: {
            const size_t n = size();
            // An entry needs at least one byte for its key and one for its value, so with 10 bytes
            // left a count of 6 is refused.
            if (n > remaining() / 2)
                throw CodecError("map longer than the message");
            EncodableMap map;
            for (size_t i = 0; i < n; ++i) {
                if (byte() != kString)
                    throw CodecError("map key is not a string");
                std::string key = string();
                // When a key is repeated, the last value wins.
                map.insert_or_assign(std::move(key), value(depth + 1));
            }
            return map;
        }
        default:
            throw CodecError("unknown value type");
        }
    }

private:
    void need(size_t n) const {
        // Compares with the bytes left instead of adding n to pos_, since that sum could wrap for
        // a huge n.
        if (n > size_ - pos_)
            throw CodecError("message truncated");
    }

    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace

std::vector<uint8_t> StandardMethodCodec::encodeValue(const EncodableValue &value) {
    Writer w;
    w.value(value);
    // bytes is a member, so without the move the return would copy the whole buffer.
    return std::move(w.bytes);
}

EncodableValue StandardMethodCodec::decodeValue(const uint8_t *data, size_t size) {
    Reader r(data, size);
    EncodableValue v = r.value();
    r.expectEnd();
    return v;
}

std::vector<uint8_t> StandardMethodCodec::encodeMethodCall(const MethodCall &call) {
    Writer w;
    w.value(EncodableValue(call.method));
    w.value(call.arguments);
    return std::move(w.bytes);
}

MethodCall StandardMethodCodec::decodeMethodCall(const uint8_t *data, size_t size) {
    Reader r(data, size);
    EncodableValue name = r.value();
    if (!name.is<std::string>())
        throw CodecError("method name is not a string");
    // The arguments are read only after the name has passed its check. They must be present even
    // when null: a message that ends after the name fails as truncated.
    MethodCall call{name.as<std::string>(), r.value()};
    r.expectEnd();
    return call;
}

std::vector<uint8_t> StandardMethodCodec::encodeResponse(const MethodResponse &response) {
    Writer w;
    switch (response.kind) {
    case MethodResponse::Kind::Success:
        w.byte(0);
        w.value(response.value);
        break;
    case MethodResponse::Kind::Error:
        w.byte(1);
        w.value(EncodableValue(response.errorCode));
        // An empty message travels as null, and decodeResponse turns null back into an empty
        // string.
        w.value(response.errorMessage.empty() ? EncodableValue() : EncodableValue(response.errorMessage));
        w.value(response.value);
        break;
    case MethodResponse::Kind::NotImplemented:
        // The empty buffer is itself the answer, matching what EventLoopMessenger replies for a
        // channel without a handler.
        break;
    }
    return std::move(w.bytes);
}

MethodResponse StandardMethodCodec::decodeResponse(const uint8_t *data, size_t size) {
    // Handled before the reader, whose first byte() would throw on an empty answer.
    if (size == 0)
        return MethodResponse::notImplemented();
    Reader r(data, size);
    MethodResponse response;
    switch (r.byte()) {
    case 0:
        response = MethodResponse::success(r.value());
        break;
    case 1: {
        EncodableValue code = r.value();
        EncodableValue message = r.value();
        if (!code.is<std::string>() || !(message.isNull() || message.is<std::string>()))
            throw CodecError("malformed error answer");
        // The details come last on the wire, so they are read only once code and message have been
        // taken and checked.
        response = MethodResponse::error(code.as<std::string>(),
                                         message.isNull() ? std::string() : message.as<std::string>(), r.value());
        break;
    }
    default:
        throw CodecError("unknown answer kind");
    }
    r.expectEnd();
    return response;
}

} // namespace kivora::engine

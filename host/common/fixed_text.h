#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kivora::host {

// Text built into a caller's fixed buffer: no allocation and no locale, so the crash paths
// can use it. The buffer always stays terminated; text that does not fit is cut and the
// builder remembers that it overflowed.
template <typename CharT>
class FixedText {
public:
    FixedText(CharT *buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {
        if (capacity_ > 0)
            buffer_[0] = CharT(0);
        else
            overflowed_ = true;
    }

    // Appends 7-bit text, widened character by character for UTF-16 buffers.
    FixedText &append(const char *ascii) {
        for (; ascii && *ascii; ++ascii)
            put(static_cast<CharT>(static_cast<unsigned char>(*ascii)));
        return *this;
    }

    // Appends text of the buffer's own character type (a UTF-16 path, say).
    template <typename T = CharT>
    requires(!std::is_same_v<T, char>) FixedText &appendNative(const CharT *text) {
        for (; text && *text; ++text)
            put(*text);
        return *this;
    }

    FixedText &appendChar(CharT c) {
        put(c);
        return *this;
    }

    // Decimal digits, left-padded with zeros to minDigits.
    FixedText &appendUnsigned(uint64_t value, int minDigits = 1) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (int i = count; i < minDigits; ++i)
            put(CharT('0'));
        while (count > 0)
            put(CharT(digits[--count]));
        return *this;
    }

    FixedText &appendSigned(int64_t value) {
        if (value < 0) {
            put(CharT('-'));
            return appendUnsigned(uint64_t(0) - static_cast<uint64_t>(value));
        }
        return appendUnsigned(static_cast<uint64_t>(value));
    }

    // Upper-case hexadecimal digits, left-padded with zeros to minDigits.
    FixedText &appendHex(uint64_t value, int minDigits) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        char digits[16];
        int count = 0;
        do {
            digits[count++] = kDigits[value & 0xF];
            value >>= 4;
        } while (value != 0);
        for (int i = count; i < minDigits; ++i)
            put(CharT('0'));
        while (count > 0)
            put(CharT(digits[--count]));
        return *this;
    }

    // False once anything had to be cut.
    bool ok() const { return !overflowed_; }
    size_t size() const { return size_; }
    const CharT *data() const { return buffer_; }

private:
    void put(CharT c) {
        if (size_ + 1 >= capacity_) {
            overflowed_ = true;
            return;
        }
        buffer_[size_++] = c;
        buffer_[size_] = CharT(0);
    }

    CharT *buffer_;
    size_t capacity_;
    size_t size_ = 0;
    bool overflowed_ = false;
};

} // namespace kivora::host

/*
 * Converts text between UTF-8 and the UTF-16 that Windows calls expect; each conversion first asks
 * for the length, then fills a string of that size.
 */
#include "text_conversion.h"

#include <windows.h>

namespace kivora::host {

std::wstring Utf8ToWideString(const std::string &text) {
    if (text.empty())
        return {};
    // The byte count is passed, so no terminator is counted and embedded nulls survive; the two
    // bytes C3 A9 give a length of 1.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring result(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

std::string WideStringToUtf8(const std::wstring &text) {
    if (text.empty())
        return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string result(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length, nullptr,
                        nullptr);
    return result;
}

std::string WideToUtf8(const wchar_t *text) {
    if (!text)
        return {};
    // Length with the terminator: 1 means empty input.
    const int withTerminator =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (withTerminator <= 1)
        return {};
    // For "abc" the measured size is 4 with the terminator, so the string holds 3; passing 3
    // characters below keeps the second call from needing room for the terminator.
    std::string result(withTerminator - 1, '\0');
    const int characters = static_cast<int>(wcslen(text));
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, characters, result.data(), withTerminator - 1, nullptr,
                            nullptr) == 0)
        return {};
    return result;
}

} // namespace kivora::host

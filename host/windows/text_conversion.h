#pragma once

#include <string>

namespace kivora::host {

// CP_UTF8 without flags; empty input, or a conversion that yields nothing, gives empty text.
std::wstring Utf8ToWideString(const std::string &text);
std::string WideStringToUtf8(const std::wstring &text);

// Strict: text that cannot be converted (a lone surrogate, say) gives an empty string, as does null.
std::string WideToUtf8(const wchar_t *text);

} // namespace kivora::host

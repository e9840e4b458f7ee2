#pragma once

// The value parsers behind the public parse() functions. With a null output they only check
// the text, allocating nothing; the message parser uses that to validate every header on
// arrival without paying for values nobody reads. Internal to the message layer.

#include "libs/sip/message/header_values.h"
#include "libs/sip/message/sip_uri.h"

#include <string_view>

namespace kivora::sip::detail {

bool parseUri(std::string_view text, Uri *out);
bool parseNameAddress(std::string_view text, NameAddress *out);
bool parseVia(std::string_view text, Via *out);
bool parseValueWithParams(std::string_view text, ValueWithParams *out);
bool parseAuthHeader(std::string_view text, AuthHeader *out);
bool parseRetryAfter(std::string_view text, RetryAfter *out);

template <typename T, typename F>
std::optional<T> parseInto(std::string_view text, F parser) {
    std::optional<T> value(std::in_place);
    if (!parser(text, &*value))
        return std::nullopt;
    return value;
}

} // namespace kivora::sip::detail

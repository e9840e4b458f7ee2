#pragma once

#include "libs/sip/message/sip_message.h"

#include <QtGlobal>

#include <string>

namespace kivora::sip::testing {

// A test's own message text, which must parse.
inline SipMessage parseMessage(const std::string &text) {
    auto result = SipMessage::parse(text);
    if (!result)
        qFatal("test message does not parse: %s", qPrintable(result.error()));
    return std::move(result).value();
}

} // namespace kivora::sip::testing

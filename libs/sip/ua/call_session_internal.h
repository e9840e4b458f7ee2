#pragma once

// Helpers shared by the sources of CallSession.

#include "libs/sip/message/sip_message.h"

#include <QLoggingCategory>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace kivora::sip {

Q_DECLARE_LOGGING_CATEGORY(lcCall)

namespace call_detail {

inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

inline bool isSdp(const SipMessage &message) {
    const auto type = message.contentType();
    return type && type->value == "application/sdp" && !message.body().empty();
}

inline std::string tagOf(const std::optional<NameAddress> &address) {
    if (!address || !address->tag())
        return {};
    return std::string(*address->tag());
}

// Why a request of the call did not go: the connection to the SIP server is down.
inline QString noConnection() { return QStringLiteral("No connection to the SIP server"); }

} // namespace call_detail

} // namespace kivora::sip

#include "libs/media/ice_server.h"

#include <QUrl>

namespace kivora::media {

std::optional<QString> toWebRtcBinUri(const IceServer &server) {
    const QString url = server.url.trimmed();
    const qsizetype colon = url.indexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    const QString scheme = url.left(colon).toLower();
    if (scheme != u"stun" && scheme != u"turn" && scheme != u"turns")
        return std::nullopt;
    QString rest = url.mid(colon + 1);
    if (rest.startsWith(u"//"))
        rest = rest.mid(2);
    if (rest.isEmpty())
        return std::nullopt;

    // Parse through QUrl so hosts, ports and the query are validated rather than pasted.
    QUrl parsed(scheme + QStringLiteral("://") + rest);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return std::nullopt;
    if (scheme != u"stun") {
        parsed.setUserName(server.username);
        parsed.setPassword(server.credential);
    }
    return parsed.toString(QUrl::FullyEncoded);
}

} // namespace kivora::media

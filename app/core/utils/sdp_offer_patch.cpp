/*
 * Rewrites a local SDP text in three steps: the mixed header-extension line goes, then the red
 * codec, then audio sections without a packet time get one. The result is checked against the
 * original and either returned with the same type or discarded. A description without SDP text
 * passes through untouched.
 */
#include "core/utils/sdp_offer_patch.h"

#include "core/utils/print_line.h"

#include "libs/media/sdp_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QString crlf = QStringLiteral("\r\n");

void removeRedCodec(QString &sdp) {
    static const QRegularExpression redMap(QStringLiteral("a=rtpmap:(\\d+) red/48000/2\\r\\n"));
    const QRegularExpressionMatch match = redMap.match(sdp);
    if (!match.hasMatch())
        return;
    // With payload 63, "m=audio 9 UDP/TLS/RTP/SAVPF 111 63" loses its last entry. The lookahead
    // keeps " 63" from also matching the start of " 635".
    const QString payload = match.captured(1);
    // A payload last on its line stands before CR LF: "$" alone would miss it and leave a payload
    // without its rtpmap line, which the media engine refuses.
    sdp.remove(QRegularExpression(QStringLiteral(" ") + payload + QStringLiteral("(?= |\\r?$)"),
                                  QRegularExpression::MultilineOption));
    // The space after the payload keeps 6 from matching the lines of 63.
    for (const char *attribute : {"a=rtpmap:", "a=fmtp:", "a=rtcp-fb:"})
        sdp.remove(QRegularExpression(QString::fromLatin1(attribute) + payload + QStringLiteral(" .*\\r\\n")));
}

QString withAudioPacketTime(const QString &sdp) {
    QString out;
    bool inAudio = false;
    bool hasPacketTime = false;
    // Runs before the next "m=" line is written, so the added line ends the section it belongs to.
    const auto closeAudio = [&] {
        if (inAudio && !hasPacketTime)
            out += QStringLiteral("a=ptime:20") + crlf;
    };
    // Text ending in CR LF splits into a last empty piece; it is skipped, and each kept line gets
    // its ending back.
    for (const QString &line : sdp.split(crlf)) {
        if (line.isEmpty())
            continue;
        if (line.startsWith(QStringLiteral("m=audio"))) {
            closeAudio();
            inAudio = true;
            hasPacketTime = false;
        } else if (line.startsWith(QStringLiteral("m="))) {
            closeAudio();
            inAudio = false;
        } else if (inAudio && line.startsWith(QStringLiteral("a=ptime"))) {
            hasPacketTime = true;
        }
        out += line + crlf;
    }
    // The last section has no "m=" line after it to close it.
    closeAudio();
    return out;
}

// An audio section left without any payload type (its only codec was the redundant one).
bool hasEmptyAudioSection(const QString &sdp) {
    static const QRegularExpression emptyAudio(QStringLiteral("^m=audio \\d+ \\S+\\r?$"),
                                               QRegularExpression::MultilineOption);
    return emptyAudio.match(sdp).hasMatch();
}

} // namespace

SessionDescription patchSdpOffer(const SessionDescription &description) {
    if (!description.sdp)
        return description;
    QString sdp = *description.sdp;
    sdp.remove(QStringLiteral("a=extmap-allow-mixed") + crlf);
    removeRedCodec(sdp);
    sdp = withAudioPacketTime(sdp);
    // Only a loss of parsability counts: a text the check already refused before patching is not
    // rejected for that.
    const bool wasParsable = kivora::media::isParsableSdp(*description.sdp);
    if ((wasParsable && !kivora::media::isParsableSdp(sdp)) || hasEmptyAudioSection(sdp)) {
        printLine(QStringLiteral("SDP patch not applied: the patched description would not be usable"));
        return description;
    }
    printLine(QStringLiteral("=== SDP OFFER (patched) ===\n") + sdp + QStringLiteral("\n=== END SDP ==="));
    return SessionDescription{sdp, description.type};
}

const std::vector<SdpModifier> &sdpOfferModifiers() {
    static const std::vector<SdpModifier> modifiers{&patchSdpOffer};
    return modifiers;
}

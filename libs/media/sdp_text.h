#pragma once

#include "libs/media/media_direction.h"

#include <QList>
#include <QString>

namespace kivora::media {

// One candidate as webrtcbin reports it ("candidate:1 1 UDP 2015363327 10.0.0.2 40000 typ host").
struct LocalCandidate {
    int mlineIndex = 0;
    QString candidate;
};

// True when the text parses as an SDP message with at least one media section.
bool isParsableSdp(const QString &sdp);

// The SDP a non-trickle peer needs: every gathered candidate in its section, gathering marked
// finished, and the default candidate in c= and m= (RFC 8839) so that gateways which ignore
// ICE still find an address to send to: a routable one, IPv4 where there is one.
QString completeLocalSdp(const QString &sdp, const QList<LocalCandidate> &candidates);

// True when one of the candidates can be the default address of complete SDP: without one, a
// peer that does no ICE has nowhere to send to and reads the placeholder address as hold.
bool hasUsableCandidate(const QList<LocalCandidate> &candidates);

// True when the answer turns down (port 0, or leaves out) an audio section the offer wants.
// Other media (video a far end offers) may be turned down: calls here carry audio only.
bool answerRejectsOfferedMedia(const QString &offer, const QString &answer);

// The far end's earlier description made the answer to a later offer of ours: its DTLS role
// settled (an answer may not say actpass) as the opposite of ours in ourEarlier.
QString asAnswerTo(const QString &theirEarlier, const QString &ourEarlier);

// The direction of the first audio section (its own attribute, else the session's, else sendrecv).
MediaDirection audioDirection(const QString &sdp);
// The SDP with every audio section, and nothing at session level, stating direction.
QString withAudioDirection(const QString &sdp, MediaDirection direction);

} // namespace kivora::media

#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace kivora::media {

// The call codecs this engine speaks. Opus is what WebRTC peers prefer; PCMU is what every SIP
// gateway can take.
enum class AudioCodec { Opus, Pcmu };

struct NegotiatedCodec {
    AudioCodec codec;
    int payloadType;
};

QString codecName(AudioCodec codec);
// RTP caps for webrtcbin's codec preferences, one structure per codec, in preference order.
// An answer must reuse the payload types of the offer, so they can be given per codec.
QString codecPreferenceCaps(const QList<AudioCodec> &codecs, const QMap<AudioCodec, int> &payloadTypes = {});
// The payload type each known codec has in the first audio section of an offer.
QMap<AudioCodec, int> payloadTypesOffered(const QString &offerSdp);
// The far end's SDP as webrtcbin can take it while our sender runs. Opus format parameters only
// declare what each side prefers, but webrtcbin matches them against the caps of our running
// payloader and turns the whole media line down on any difference (its sprop-stereo=1 against
// our mono). What describes the far end's own sending (sprop-*, the rtpmap channel count) goes;
// our answer then states our own values. Its wishes for what it receives stay.
QString withoutOpusSenderParameters(const QString &sdp);
// gst-launch text of the chain from raw 48 kHz mono audio to RTP of the codec.
QString encoderChain(NegotiatedCodec codec);
// gst-launch text of the chain from RTP of the codec to raw 48 kHz mono audio; nothing for an
// unknown codec.
std::optional<QString> decoderChain(const QString &encodingName);
// The codec of the first format of the first audio section of an answer, when this engine knows it.
std::optional<NegotiatedCodec> codecFromAnswer(const QString &answerSdp);

} // namespace kivora::media

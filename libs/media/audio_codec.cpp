/*
 * Translates between the engine's codecs, their GStreamer chains and their descriptions in SDP.
 * One constant table, kCodecs, serves both directions: a row is found by enum value to build caps
 * or an encoder chain, and by encoding name to turn a payload type or an RTP stream back into a
 * codec. The offer and answer readers share one walk over the audio sections, while the rewrite of
 * the far end's SDP parses, edits and serialises the message itself. Nothing is kept between
 * calls.
 */
#include "libs/media/audio_codec.h"

#include <gst/sdp/sdp.h>

#include <QStringList>

namespace kivora::media {

namespace {

struct CodecInfo {
    AudioCodec codec;
    const char *encodingName;
    // Used when the caller supplies no payload type. 111 lies in the dynamic range, so for Opus it
    // is only a default; PCMU's 0 is fixed by the RTP audio profile.
    int staticPayloadType;
    int clockRate;
    // Null leaves encoding-params out of the caps.
    const char *encodingParams;
    const char *encoder; // %1 = payload type
    const char *decoder;
};

// Packets of 20 ms keep latency low and match what SIP peers expect by default. Opus at
// complexity 5 costs about half of the default 10 and still sounds clean for speech at 32 kbit/s.
// The far end may send stereo Opus; decoding straight to mono skips a second channel and a downmix.
constexpr CodecInfo kCodecs[] = {
    {AudioCodec::Opus, "OPUS", 111, 48000, "2",
     "opusenc bitrate=32000 frame-size=20 audio-type=voice complexity=5 ! rtpopuspay pt=%1",
     "rtpopusdepay ! opusdec plc=true ! audio/x-raw,rate=48000,channels=1"},
    {AudioCodec::Pcmu, "PCMU", 0, 8000, nullptr,
     "audioresample ! audio/x-raw,rate=8000 ! mulawenc ! rtppcmupay pt=%1 min-ptime=20000000 max-ptime=20000000",
     "rtppcmudepay ! mulawdec ! audioresample ! audio/x-raw,rate=48000"},
};

const CodecInfo &infoOf(AudioCodec codec) {
    for (const CodecInfo &info : kCodecs) {
        if (info.codec == codec)
            return info;
    }
    // Reached only by an enum value without a row in kCodecs. It is then treated as Opus, so a new
    // codec needs its row along with its enum value.
    return kCodecs[0];
}

// Case is ignored because SDP may say opus where the table says OPUS. A null or unknown name gives
// nullptr; a hit points into the constant table, so it stays valid.
const CodecInfo *infoByName(const QString &encodingName) {
    for (const CodecInfo &info : kCodecs) {
        if (encodingName.compare(QLatin1String(info.encodingName), Qt::CaseInsensitive) == 0)
            return &info;
    }
    return nullptr;
}

} // namespace

QString codecName(AudioCodec codec) { return QLatin1String(infoOf(codec).encodingName); }

// {Opus, Pcmu} with payloadTypes {Opus: 96} gives payload=96 for Opus and the table's payload=0
// for PCMU, joined by a semicolon.
QString codecPreferenceCaps(const QList<AudioCodec> &codecs, const QMap<AudioCodec, int> &payloadTypes) {
    QStringList structures;
    for (AudioCodec codec : codecs) {
        const CodecInfo &info = infoOf(codec);
        QString structure = QStringLiteral("application/x-rtp,media=audio,encoding-name=%1,payload=%2,clock-rate=%3")
                                .arg(QLatin1String(info.encodingName))
                                .arg(payloadTypes.value(codec, info.staticPayloadType))
                                .arg(info.clockRate);
        if (info.encodingParams)
            structure += QStringLiteral(",encoding-params=(string)%1").arg(QLatin1String(info.encodingParams));
        structures << structure;
    }
    return structures.join(u';');
}

QString encoderChain(NegotiatedCodec codec) {
    return QString::fromLatin1(infoOf(codec.codec).encoder).arg(codec.payloadType);
}

std::optional<QString> decoderChain(const QString &encodingName) {
    const CodecInfo *info = infoByName(encodingName);
    if (!info)
        return std::nullopt;
    return QLatin1String(info->decoder);
}

namespace {

// Calls visit(media) for each audio section that is not rejected, until it returns true.
template <typename Visit>
void forEachAudioSection(const QString &sdp, Visit visit) {
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message);
    if (!message)
        return;
    for (guint m = 0; m < gst_sdp_message_medias_len(message); ++m) {
        const GstSDPMedia *media = gst_sdp_message_get_media(message, m);
        // Port 0 is how SDP marks a rejected section; visit comes last so that it runs only for a
        // live audio one.
        if (g_strcmp0(gst_sdp_media_get_media(media), "audio") == 0 && gst_sdp_media_get_port(media) != 0 &&
            visit(media))
            break;
    }
    gst_sdp_message_free(message);
}

const CodecInfo *codecOfFormat(const GstSDPMedia *media, int payloadType) {
    GstCaps *caps = gst_sdp_media_get_caps_from_media(media, payloadType);
    if (!caps)
        return nullptr;
    const CodecInfo *info =
        infoByName(QString::fromUtf8(gst_structure_get_string(gst_caps_get_structure(caps, 0), "encoding-name")));
    // The name was copied into a QString and info points into kCodecs, so nothing used from here
    // on belongs to the caps.
    gst_caps_unref(caps);
    return info;
}

} // namespace

QMap<AudioCodec, int> payloadTypesOffered(const QString &offerSdp) {
    QMap<AudioCodec, int> result;
    forEachAudioSection(offerSdp, [&](const GstSDPMedia *media) {
        for (guint f = 0; f < gst_sdp_media_formats_len(media); ++f) {
            const int payloadType = QByteArray(gst_sdp_media_get_format(media, f)).toInt();
            const CodecInfo *info = codecOfFormat(media, payloadType);
            // A codec listed under several payload types keeps the first, which SDP ranks highest.
            if (info && !result.contains(info->codec))
                result.insert(info->codec, payloadType);
        }
        // Stops at the first live audio section, even when it held no known codec.
        return true;
    });
    return result;
}

std::optional<NegotiatedCodec> codecFromAnswer(const QString &answerSdp) {
    std::optional<NegotiatedCodec> result;
    forEachAudioSection(answerSdp, [&](const GstSDPMedia *media) {
        if (gst_sdp_media_formats_len(media) == 0)
            return false;
        const int payloadType = QByteArray(gst_sdp_media_get_format(media, 0)).toInt();
        if (const CodecInfo *info = codecOfFormat(media, payloadType))
            result = NegotiatedCodec{info->codec, payloadType};
        // False moves on to the next audio section when this one's first format is unknown; its
        // later formats are not tried.
        return result.has_value();
    });
    return result;
}

namespace {

bool isOpusFormat(const GstSDPMedia *media, const QByteArray &payloadType) {
    const CodecInfo *info = codecOfFormat(media, payloadType.toInt());
    return info && info->codec == AudioCodec::Opus;
}

// "111 sprop-stereo=1;stereo=1" without the far end's sender parameters; "" when none are left.
QByteArray withoutSenderParameters(const QByteArray &payloadType, const QByteArray &parameters) {
    QList<QByteArray> kept;
    // For payload type 111, "minptime=10; sprop-stereo=1" becomes "111 minptime=10", and
    // "sprop-stereo=1" alone becomes empty, which makes the caller drop the attribute.
    for (const QByteArray &parameter : parameters.split(';')) {
        const QByteArray trimmed = parameter.trimmed();
        if (!trimmed.isEmpty() && !trimmed.toLower().startsWith("sprop-"))
            kept << trimmed;
    }
    return kept.isEmpty() ? QByteArray() : payloadType + ' ' + kept.join(';');
}

void normaliseOpusAttributes(GstSDPMedia *media) {
    // Walks backwards so that removing attribute a does not shift those still to be visited. The
    // test precedes the decrement, so an unsigned index is enough and an empty list runs no pass.
    for (guint a = gst_sdp_media_attributes_len(media); a-- > 0;) {
        const GstSDPAttribute *attribute = gst_sdp_media_get_attribute(media, a);
        const QByteArray key(attribute->key);
        if (key != "fmtp" && key != "rtpmap")
            continue;
        const QByteArray value(attribute->value ? attribute->value : "");
        const qsizetype space = value.indexOf(' ');
        const QByteArray payloadType = value.left(space);
        if (space <= 0 || !isOpusFormat(media, payloadType))
            continue;
        QByteArray replacement;
        if (key == "rtpmap") {
            const QByteArray encoding = value.mid(space + 1).trimmed();
            // "111 opus/48000/1" becomes "111 opus/48000/2". The encoding name is kept, so
            // isOpusFormat still recognises the payload type for the attributes visited later.
            replacement = payloadType + ' ' + encoding.left(encoding.indexOf('/')) + "/48000/2";
        } else
            replacement = withoutSenderParameters(payloadType, value.mid(space + 1));
        if (replacement.isEmpty()) {
            gst_sdp_media_remove_attribute(media, a);
        } else if (replacement != value) {
            GstSDPAttribute updated;
            // The strings are duplicated into updated and the media takes them over on
            // replacement, so updated must not be cleared here.
            gst_sdp_attribute_set(&updated, key.constData(), replacement.constData());
            gst_sdp_media_replace_attribute(media, a, &updated);
        }
    }
}

} // namespace

QString withoutOpusSenderParameters(const QString &sdp) {
    GstSDPMessage *message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message) != GST_SDP_OK || !message)
        return sdp;
    for (guint m = 0; m < gst_sdp_message_medias_len(message); ++m) {
        // The getter returns a const pointer into the message; editing in place is what makes the
        // changes appear in the text below. Rejected sections are rewritten too.
        auto *media = const_cast<GstSDPMedia *>(gst_sdp_message_get_media(message, m));
        if (g_strcmp0(gst_sdp_media_get_media(media), "audio") == 0)
            normaliseOpusAttributes(media);
    }
    gchar *text = gst_sdp_message_as_text(message);
    const QString result = QString::fromUtf8(text);
    g_free(text);
    gst_sdp_message_free(message);
    return result;
}

} // namespace kivora::media

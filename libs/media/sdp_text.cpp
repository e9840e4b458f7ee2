/*
 * Reads and rewrites SDP text for audio calls. Functions that change a description, and some that
 * just read one, go through editSdp, which parses the string, hands the message to a callback and
 * prints it again; no state survives between calls. Completing a local description first merges
 * the gathered ICE candidates into their media sections, then picks one per section as the plain
 * address and port for peers without ICE. The check for a usable candidate shares that selection,
 * so both follow the same rules.
 */
#include "libs/media/sdp_text.h"

#include <gst/sdp/sdp.h>

#include <QHostAddress>
#include <QStringList>

#include <optional>

namespace kivora::media {

namespace {

struct ParsedCandidate {
    int component = 0;
    QString transport;
    quint64 priority = 0;
    QString address;
    int port = 0;
    QString type;
};

std::optional<ParsedCandidate> parseCandidate(const QString &attributeValue) {
    // foundation component transport priority address port "typ" type ...
    const QStringList parts = attributeValue.split(u' ', Qt::SkipEmptyParts);
    // The size test comes first because parts[6] here and parts[7] below would otherwise be out of
    // range.
    if (parts.size() < 8 || parts[6] != u"typ")
        return std::nullopt;
    ParsedCandidate c;
    // Text that is no number becomes 0, and a component of 0 is later turned down by canBeDefault.
    c.component = parts[1].toInt();
    // Upper case lets "udp" and "UDP" both pass the comparison in canBeDefault.
    c.transport = parts[2].toUpper();
    c.priority = parts[3].toULongLong();
    c.address = parts[4];
    c.port = parts[5].toInt();
    c.type = parts[7];
    return c;
}

// Only the order of the results matters, higher being better; host candidates and unknown types
// share 0.
int typePreference(const QString &type) {
    // Relayed candidates are the ones most likely to reach a peer that does no ICE at all.
    if (type == u"relay")
        return 3;
    if (type == u"srflx")
        return 2;
    if (type == u"prflx")
        return 1;
    return 0;
}

// The attribute key is stored apart from its value, so "candidate:1 1 UDP ..." must become "1 1
// UDP ..."; with the prefix left on, the key would be printed twice and the duplicate check would
// miss equal entries.
QString attributeValueOf(const QString &candidate) {
    return candidate.startsWith(u"candidate:") ? candidate.mid(int(strlen("candidate:"))) : candidate;
}

// Text that is not an IP address gives a null QHostAddress, which is not link-local, so host names
// pass here and canBeDefault has to test for mDNS names itself.
bool isLinkLocal(const QString &address) {
    const QHostAddress host(address);
    return host.isLinkLocal();
}

// A candidate a peer without ICE can send to: RTP over UDP on an address that routes beyond
// its own link. mDNS names and link-local addresses never go into c=.
bool canBeDefault(const ParsedCandidate &c) {
    return c.component == 1 && c.transport == u"UDP" && !c.address.endsWith(u".local") && !isLinkLocal(c.address);
}

// IPv4 first, because a gateway that relays to plain SIP phones can offer them only what it got,
// and many of them have no IPv6; then the candidate type; then ICE's own priority.
bool betterDefault(const ParsedCandidate &a, const ParsedCandidate &b) {
    // A colon occurs only in IPv6 literals. Since the family is compared before the type, an IPv4
    // host candidate beats an IPv6 relay.
    const bool aIp4 = !a.address.contains(u':');
    const bool bIp4 = !b.address.contains(u':');
    if (aIp4 != bIp4)
        return aIp4;
    if (typePreference(a.type) != typePreference(b.type))
        return typePreference(a.type) > typePreference(b.type);
    return a.priority > b.priority;
}

template <typename Values>
std::optional<ParsedCandidate> bestDefault(const Values &values) {
    std::optional<ParsedCandidate> best;
    for (const QString &value : values) {
        const auto c = parseCandidate(value);
        // Dereferencing is safe only after the null test, hence the order. betterDefault is
        // strict, so of two equal candidates the earlier one stays.
        if (c && canBeDefault(*c) && (!best || betterDefault(*c, *best)))
            best = c;
    }
    return best;
}

void setDefaultCandidate(GstSDPMedia *media) {
    QStringList values;
    for (guint i = 0;; ++i) {
        const gchar *value = gst_sdp_media_get_attribute_val_n(media, "candidate", i);
        if (!value)
            break;
        values << QString::fromUtf8(value);
    }
    const auto best = bestDefault(values);
    // Port 0 marks a rejected section, and writing a real port would switch it back on. Without a
    // suitable candidate the section keeps the port and connection it had.
    if (!best || gst_sdp_media_get_port(media) == 0)
        return;
    gst_sdp_media_set_port_info(media, guint(best->port), gst_sdp_media_get_num_ports(media));
    // Old c= lines go first, so that the section ends up with exactly one, matching the port just
    // set.
    while (gst_sdp_media_connections_len(media) > 0)
        gst_sdp_media_remove_connection(media, 0);
    const char *addressType = best->address.contains(u':') ? "IP6" : "IP4";
    gst_sdp_media_add_connection(media, "IN", addressType, best->address.toUtf8().constData(), 0, 0);
}

bool hasAttributeValue(const GstSDPMedia *media, const char *key, const QByteArray &value) {
    for (guint i = 0;; ++i) {
        const gchar *existing = gst_sdp_media_get_attribute_val_n(media, key, i);
        if (!existing)
            return false;
        if (value == existing)
            return true;
    }
}

// Indexed by the numeric value of MediaDirection and cast back in directionAttribute, so the order
// here must stay that of the enum.
const char *const kDirectionNames[] = {"sendrecv", "sendonly", "recvonly", "inactive"};

const char *directionName(MediaDirection direction) { return kDirectionNames[int(direction)]; }

std::optional<MediaDirection> directionAttribute(const GstSDPAttribute *attribute) {
    for (int d = 0; d < 4; ++d) {
        if (g_strcmp0(attribute->key, kDirectionNames[d]) == 0)
            return MediaDirection(d);
    }
    return std::nullopt;
}

// Parses, lets edit change the message, and prints it again; the text unchanged when it does not parse.
template <typename Edit>
QString editSdp(const QString &sdp, Edit edit) {
    GstSDPMessage *message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message) != GST_SDP_OK || !message)
        return sdp;
    // The message lives only until the end of this function, so edit must not keep pointers into
    // it. It is not called at all when parsing fails, and variables it captures then keep their
    // initial values.
    edit(message);
    gchar *text = gst_sdp_message_as_text(message);
    const QString result = QString::fromUtf8(text);
    g_free(text);
    gst_sdp_message_free(message);
    return result;
}

} // namespace

// Uses editSdp just for parsing and drops the printed text. The first audio section decides: its
// own attribute wins, then the session's, then sendrecv. A session-level sendonly above an audio
// section without a direction therefore gives SendOnly.
MediaDirection audioDirection(const QString &sdp) {
    std::optional<MediaDirection> found;
    editSdp(sdp, [&](GstSDPMessage *message) {
        std::optional<MediaDirection> session;
        for (guint a = 0; a < gst_sdp_message_attributes_len(message) && !session; ++a)
            session = directionAttribute(gst_sdp_message_get_attribute(message, a));
        for (guint m = 0; m < gst_sdp_message_medias_len(message) && !found; ++m) {
            const GstSDPMedia *media = gst_sdp_message_get_media(message, m);
            if (g_strcmp0(gst_sdp_media_get_media(media), "audio") != 0)
                continue;
            for (guint a = 0; a < gst_sdp_media_attributes_len(media) && !found; ++a)
                found = directionAttribute(gst_sdp_media_get_attribute(media, a));
            if (!found)
                found = session.value_or(MediaDirection::SendRecv);
        }
    });
    return found.value_or(MediaDirection::SendRecv);
}

QString withAudioDirection(const QString &sdp, MediaDirection direction) {
    return editSdp(sdp, [&](GstSDPMessage *message) {
        // Counts down because removing an attribute shifts those behind it: with two attributes it
        // visits 1, then 0, and with none it ends at once.
        for (guint a = gst_sdp_message_attributes_len(message); a-- > 0;) {
            if (directionAttribute(gst_sdp_message_get_attribute(message, a)))
                gst_sdp_message_remove_attribute(message, a);
        }
        for (guint m = 0; m < gst_sdp_message_medias_len(message); ++m) {
            auto *media = const_cast<GstSDPMedia *>(gst_sdp_message_get_media(message, m));
            if (g_strcmp0(gst_sdp_media_get_media(media), "audio") != 0)
                continue;
            for (guint a = gst_sdp_media_attributes_len(media); a-- > 0;) {
                if (directionAttribute(gst_sdp_media_get_attribute(media, a)))
                    gst_sdp_media_remove_attribute(media, a);
            }
            // A null value prints the bare form, such as a=sendonly.
            gst_sdp_media_add_attribute(media, directionName(direction), nullptr);
        }
    });
}

bool isParsableSdp(const QString &sdp) {
    GstSDPMessage *message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message) != GST_SDP_OK || !message)
        return false;
    // Text that parses but has no media section is refused too.
    const bool ok = gst_sdp_message_medias_len(message) > 0;
    gst_sdp_message_free(message);
    return ok;
}

QString completeLocalSdp(const QString &sdp, const QList<LocalCandidate> &candidates) {
    return editSdp(sdp, [&](GstSDPMessage *message) {
        for (const LocalCandidate &candidate : candidates) {
            // A candidate whose index matches no section is skipped.
            if (candidate.mlineIndex < 0 || guint(candidate.mlineIndex) >= gst_sdp_message_medias_len(message))
                continue;
            auto *media = const_cast<GstSDPMedia *>(gst_sdp_message_get_media(message, guint(candidate.mlineIndex)));
            const QByteArray value = attributeValueOf(candidate.candidate).toUtf8();
            // The description may already carry some of the gathered candidates, so only new ones
            // are added.
            if (!hasAttributeValue(media, "candidate", value))
                gst_sdp_media_add_attribute(media, "candidate", value.constData());
        }
        for (guint m = 0; m < gst_sdp_message_medias_len(message); ++m) {
            auto *media = const_cast<GstSDPMedia *>(gst_sdp_message_get_media(message, m));
            if (!gst_sdp_media_get_attribute_val(media, "candidate"))
                continue;
            if (!gst_sdp_media_get_attribute_val(media, "end-of-candidates"))
                gst_sdp_media_add_attribute(media, "end-of-candidates", nullptr);
            // Must run after the merge above, since it chooses among the candidates written in the
            // section.
            setDefaultCandidate(media);
        }
    });
}

bool hasUsableCandidate(const QList<LocalCandidate> &candidates) {
    QStringList values;
    for (const LocalCandidate &candidate : candidates)
        values << attributeValueOf(candidate.candidate);
    return bestDefault(values).has_value();
}

// Pairs sections by position, as an answer keeps the order of its offer. Offered audio on port 9
// answered with port 0, or with no section at that position, counts as rejected; audio offered
// with port 0 does not. If either text fails to parse, the result is false.
bool answerRejectsOfferedMedia(const QString &offer, const QString &answer) {
    GstSDPMessage *offered = nullptr;
    GstSDPMessage *answered = nullptr;
    bool rejects = false;
    if (gst_sdp_message_new_from_text(offer.toUtf8().constData(), &offered) == GST_SDP_OK &&
        gst_sdp_message_new_from_text(answer.toUtf8().constData(), &answered) == GST_SDP_OK) {
        for (guint m = 0; m < gst_sdp_message_medias_len(offered); ++m) {
            const GstSDPMedia *media = gst_sdp_message_get_media(offered, m);
            const bool wanted =
                g_strcmp0(gst_sdp_media_get_media(media), "audio") == 0 && gst_sdp_media_get_port(media) != 0;
            // The index test guards the lookup after it, and |= keeps an earlier rejection.
            rejects |= wanted && (m >= gst_sdp_message_medias_len(answered) ||
                                  gst_sdp_media_get_port(gst_sdp_message_get_media(answered, m)) == 0);
        }
    }
    if (offered)
        gst_sdp_message_free(offered);
    if (answered)
        gst_sdp_message_free(answered);
    return rejects;
}

namespace {

// The first media section with a setup attribute decides, and the session level is asked only when
// none has one. A missing attribute yields a null pointer, which becomes an empty string.
QString dtlsRoleOf(const QString &sdp) {
    QString role;
    editSdp(sdp, [&](GstSDPMessage *message) {
        for (guint m = 0; m < gst_sdp_message_medias_len(message) && role.isEmpty(); ++m)
            role = QString::fromUtf8(gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(message, m), "setup"));
        if (role.isEmpty())
            role = QString::fromUtf8(gst_sdp_message_get_attribute_val(message, "setup"));
    });
    return role;
}

} // namespace

// Turns a description that was sent as an offer into one that can stand as an answer. An offer may
// leave the DTLS role open with actpass, but an answer has to name one; a role already settled
// returns the text unchanged.
QString asAnswerTo(const QString &theirEarlier, const QString &ourEarlier) {
    if (dtlsRoleOf(theirEarlier) != u"actpass")
        return theirEarlier;
    // The two sides need opposite roles: if ours was passive theirs becomes active, and in all
    // other cases passive.
    const QByteArray role = dtlsRoleOf(ourEarlier) == u"passive" ? "active" : "passive";
    return editSdp(theirEarlier, [&](GstSDPMessage *message) {
        for (guint m = 0; m < gst_sdp_message_medias_len(message); ++m) {
            auto *media = const_cast<GstSDPMedia *>(gst_sdp_message_get_media(message, m));
            for (guint a = 0; a < gst_sdp_media_attributes_len(media); ++a) {
                if (g_strcmp0(gst_sdp_media_get_attribute(media, a)->key, "setup") != 0)
                    continue;
                GstSDPAttribute settled;
                gst_sdp_attribute_set(&settled, "setup", role.constData());
                // The media section takes over the strings held by settled, so they must not be
                // freed here.
                gst_sdp_media_replace_attribute(media, a, &settled);
            }
        }
    });
}

} // namespace kivora::media

#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kivora::media {

// One entry of the ICE server list kept in the settings, in the browser's RTCIceServer form.
struct IceServer {
    QString url; // "stun:host[:port]" or "turn:host[:port][?transport=udp|tcp]", "turns:" likewise
    QString username;
    QString credential;
};

// Which candidates a connection may use, as RTCIceTransportPolicy: Relay sends all media through
// the TURN servers, hiding the agent's own addresses from the far end.
enum class IceTransportPolicy { All, Relay };

// The same server written the way webrtcbin takes it ("stun://host:port",
// "turn://user:password@host:port"); nothing when the URL is not a STUN or TURN address.
std::optional<QString> toWebRtcBinUri(const IceServer &server);

} // namespace kivora::media

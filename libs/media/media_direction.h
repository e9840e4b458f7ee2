#pragma once

namespace kivora::media {

// The direction of a call's audio from one side's point of view (RFC 3264): SendOnly or
// Inactive in an offer put the call on hold.
enum class MediaDirection { SendRecv, SendOnly, RecvOnly, Inactive };

constexpr bool sends(MediaDirection d) { return d == MediaDirection::SendRecv || d == MediaDirection::SendOnly; }
constexpr bool receives(MediaDirection d) { return d == MediaDirection::SendRecv || d == MediaDirection::RecvOnly; }

constexpr MediaDirection directionOf(bool send, bool receive) {
    if (send)
        return receive ? MediaDirection::SendRecv : MediaDirection::SendOnly;
    return receive ? MediaDirection::RecvOnly : MediaDirection::Inactive;
}

// The same direction seen from the other side.
constexpr MediaDirection reversed(MediaDirection d) { return directionOf(receives(d), sends(d)); }

// What both sides allow.
constexpr MediaDirection common(MediaDirection a, MediaDirection b) {
    return directionOf(sends(a) && sends(b), receives(a) && receives(b));
}

} // namespace kivora::media

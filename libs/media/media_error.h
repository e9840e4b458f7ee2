#pragma once

#include <QString>

#include <stdexcept>

namespace kivora::media {

// The causes of a media failure that callers act on.
enum class MediaErrorKind {
    other,
    noNetworkAddress, // no address on which the call's audio could be reached
};

// Raised by a peer connection's negotiation steps, which the media session turns into a Result;
// what() carries a text fit for a log line.
class MediaError : public std::runtime_error {
public:
    explicit MediaError(const QString &message, MediaErrorKind kind = MediaErrorKind::other)
        : std::runtime_error(message.toStdString()), kind_(kind) {}
    QString message() const { return QString::fromStdString(what()); }
    MediaErrorKind kind() const { return kind_; }

private:
    MediaErrorKind kind_;
};

} // namespace kivora::media

#pragma once

#include <QString>

#include <stdexcept>

namespace kivora::media {

// Raised by a peer connection's negotiation steps, which the media session turns into a Result;
// what() carries a text fit for a log line.
class MediaError : public std::runtime_error {
public:
    explicit MediaError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace kivora::media

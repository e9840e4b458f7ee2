#pragma once

#include "libs/media/media_stream.h"
#include "libs/sip/ua/media_session.h"

#include <memory>

// A microphone (or tone) stream of the media engine, in the form the SIP user agent carries to
// the media session of a call.
class WebRtcLocalStream : public kivora::sip::LocalMediaStream {
public:
    explicit WebRtcLocalStream(kivora::media::MediaStreamPtr stream) : stream_(std::move(stream)) {}

    const kivora::media::MediaStreamPtr &stream() const { return stream_; }

    static std::shared_ptr<kivora::sip::LocalMediaStream> wrap(kivora::media::MediaStreamPtr stream) {
        return std::make_shared<WebRtcLocalStream>(std::move(stream));
    }
    // The media stream inside a stream the SIP user agent hands back; null for none or another kind.
    static kivora::media::MediaStreamPtr unwrap(const std::shared_ptr<kivora::sip::LocalMediaStream> &stream) {
        const auto *own = dynamic_cast<const WebRtcLocalStream *>(stream.get());
        return own ? own->stream_ : nullptr;
    }

private:
    kivora::media::MediaStreamPtr stream_;
};

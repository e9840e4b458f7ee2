#pragma once

#include "engine/encodable_value.h"
#include "engine/standard_method_codec.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <stdexcept>
#include <string>

// An answer of the host's native audio channel that is not a success: an error (code and
// message), a not-implemented answer, or no host to ask at all.
class NativeAudioError : public std::runtime_error {
public:
    NativeAudioError(QString code, QString message);
    const QString &code() const { return code_; }
    const QString &message() const { return message_; }

private:
    QString code_;
    QString message_;
};

// The host program's native audio channel: ringtone playback and the system's audio devices.
// Calls travel over the messenger the host handed the application at start.
namespace NativeAudioChannel {

inline constexpr const char *name = "com.zambrel.kivora/windows_audio";

// The success value of one call. Throws NativeAudioError for every other answer.
QCoro::Task<kivora::engine::EncodableValue> invoke(std::string method, kivora::engine::EncodableValue arguments = {});

// Sends one call without waiting: `answered` gets its one answer on the UI loop, whenever the host
// gives it. Throws NativeAudioError when there is no host to ask.
void send(const std::string &method, kivora::engine::EncodableValue arguments,
          std::function<void(kivora::engine::MethodResponse)> answered);

// The success value of an answer to `method`. Throws NativeAudioError for every other answer.
kivora::engine::EncodableValue successValue(kivora::engine::MethodResponse response, const std::string &method);

} // namespace NativeAudioChannel

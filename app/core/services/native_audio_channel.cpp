/*
 * Sends method calls to the host over the messenger of the current AppEnvironment, looked up
 * afresh for each call. invoke waits for the response and passes it through successValue, which
 * turns an error or not-implemented answer into a NativeAudioError. send gives its callback the
 * raw response, so that callback has to tell success from failure itself.
 */
#include "core/services/native_audio_channel.h"

#include "core/app/app_environment.h"
#include "engine/method_channel.h"

// The base class is initialised first, so its text is built before code and message are moved
// away.
NativeAudioError::NativeAudioError(QString code, QString message)
    : std::runtime_error(QStringLiteral("PlatformException(%1, %2)").arg(code, message).toStdString()),
      code_(std::move(code)), message_(std::move(message)) {}

namespace NativeAudioChannel {

namespace {

kivora::engine::BinaryMessenger &hostMessenger() {
    kivora::engine::BinaryMessenger *messenger = AppEnvironment::current().messenger;
    if (!messenger)
        throw NativeAudioError(QStringLiteral("NO_HOST"), QStringLiteral("The native audio channel is not available"));
    return *messenger;
}

} // namespace

QCoro::Task<kivora::engine::EncodableValue> invoke(std::string method, kivora::engine::EncodableValue arguments) {
    using kivora::engine::MethodResponse;
    // In this coroutine a missing host surfaces when the task is awaited; send throws straight to
    // its caller.
    const kivora::engine::MethodChannel channel(&hostMessenger(), name);
    QCoro::Task<MethodResponse> call = channel.call(method, std::move(arguments));
    MethodResponse response = co_await std::move(call);
    // method is held by value because it is needed again here, after the wait.
    co_return successValue(std::move(response), method);
}

void send(const std::string &method, kivora::engine::EncodableValue arguments,
          std::function<void(kivora::engine::MethodResponse)> answered) {
    const kivora::engine::MethodChannel channel(&hostMessenger(), name);
    channel.invokeMethod(method, std::move(arguments), std::move(answered));
}

kivora::engine::EncodableValue successValue(kivora::engine::MethodResponse response, const std::string &method) {
    if (response.isError())
        throw NativeAudioError(QString::fromStdString(response.errorCode),
                               QString::fromStdString(response.errorMessage));
    if (response.isNotImplemented())
        throw NativeAudioError(QStringLiteral("MissingPluginException"),
                               QStringLiteral("No implementation found for method ") + QString::fromStdString(method));
    return std::move(response.value);
}

} // namespace NativeAudioChannel

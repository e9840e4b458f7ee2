#include "core/services/native_audio_channel.h"

#include "core/app/app_environment.h"
#include "engine/method_channel.h"

NativeAudioError::NativeAudioError(QString code, QString message)
    : std::runtime_error(QStringLiteral("PlatformException(%1, %2)").arg(code, message).toStdString()),
      code_(std::move(code)), message_(std::move(message)) {}

namespace NativeAudioChannel {

QCoro::Task<kivora::engine::EncodableValue> invoke(std::string method, kivora::engine::EncodableValue arguments) {
    using kivora::engine::MethodResponse;
    kivora::engine::BinaryMessenger *messenger = AppEnvironment::current().messenger;
    if (!messenger)
        throw NativeAudioError(QStringLiteral("NO_HOST"), QStringLiteral("The native audio channel is not available"));
    const kivora::engine::MethodChannel channel(messenger, name);
    QCoro::Task<MethodResponse> call = channel.call(method, std::move(arguments));
    MethodResponse response = co_await std::move(call);
    if (response.isError())
        throw NativeAudioError(QString::fromStdString(response.errorCode),
                               QString::fromStdString(response.errorMessage));
    if (response.isNotImplemented())
        throw NativeAudioError(QStringLiteral("MissingPluginException"),
                               QStringLiteral("No implementation found for method ") + QString::fromStdString(method));
    co_return std::move(response.value);
}

} // namespace NativeAudioChannel

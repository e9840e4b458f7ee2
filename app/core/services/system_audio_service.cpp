/*
 * Asks the native audio channel for the endpoint list or for a new default device, and turns its
 * loosely typed answers into typed values. The public calls differ only in the isCapture flag they
 * hand to the two private coroutines, where true means input. A std::exception from the call or
 * from decoding ends there as a printed line, so a caller sees an empty list or false and cannot
 * tell a failure from a plain negative answer.
 */
#include "core/services/system_audio_service.h"

#include "core/services/native_audio_channel.h"
#include "core/utils/print_line.h"

#include <stdexcept>

using kivora::engine::EncodableList;
using kivora::engine::EncodableMap;
using kivora::engine::EncodableValue;

namespace {

std::optional<QString> optionalText(const EncodableValue &entry, const char *key) {
    // A missing key and a null value both give nullopt, while a value of another type throws, so
    // absent and malformed stay distinct.
    const EncodableValue *value = entry.find(key);
    if (!value || value->isNull())
        return std::nullopt;
    if (!value->is<std::string>())
        throw std::invalid_argument(std::string("\"") + key + "\" is not a string");
    return QString::fromStdString(value->as<std::string>());
}

std::optional<bool> optionalBool(const EncodableValue &entry, const char *key) {
    const EncodableValue *value = entry.find(key);
    if (!value || value->isNull())
        return std::nullopt;
    if (!value->is<bool>())
        throw std::invalid_argument(std::string("\"") + key + "\" is not a bool");
    return value->as<bool>();
}

} // namespace

SystemAudioDevice SystemAudioDevice::fromMap(const EncodableValue &entry) {
    if (!entry.is<EncodableMap>())
        throw std::invalid_argument("a device entry is not a map");
    // label and isDefault stay unset when absent, so a missing flag is not mistaken for false.
    return SystemAudioDevice{optionalText(entry, "deviceId").value_or(QString()), optionalText(entry, "label"),
                             optionalBool(entry, "isDefault")};
}

SystemAudioService &SystemAudioService::instance() {
    static SystemAudioService service;
    return service;
}

QCoro::Task<QList<SystemAudioDevice>> SystemAudioService::getOutputDevices() { return getDevices(false); }
QCoro::Task<QList<SystemAudioDevice>> SystemAudioService::getInputDevices() { return getDevices(true); }
QCoro::Task<bool> SystemAudioService::setDefaultOutputDevice(QString deviceId) {
    return setDefaultDevice(std::move(deviceId), false);
}
QCoro::Task<bool> SystemAudioService::setDefaultInputDevice(QString deviceId) {
    return setDefaultDevice(std::move(deviceId), true);
}

QCoro::Task<QList<SystemAudioDevice>> SystemAudioService::getDevices(bool isCapture) {
    QList<SystemAudioDevice> devices;
    try {
        EncodableValue arguments = EncodableMap{{"isCapture", isCapture}};
        QCoro::Task<EncodableValue> call = NativeAudioChannel::invoke("getSystemAudioDevices", std::move(arguments));
        const EncodableValue answer = co_await std::move(call);
        // Null counts as no devices and prints nothing; other answers that are not a list go to
        // the catch below.
        if (answer.isNull())
            co_return devices;
        if (!answer.is<EncodableList>())
            throw std::invalid_argument("the device list is not a list");
        for (const EncodableValue &entry : answer.as<EncodableList>())
            devices << SystemAudioDevice::fromMap(entry);
    } catch (const std::exception &error) {
        printLine(QStringLiteral("[SystemAudioService] Failed to get system devices: ") +
                  QString::fromUtf8(error.what()));
        // One malformed entry discards the whole answer: if the third of five throws, the caller
        // gets an empty list, not the first two.
        devices.clear();
    }
    co_return devices;
}

QCoro::Task<bool> SystemAudioService::setDefaultDevice(QString deviceId, bool isCapture) {
    try {
        // toStdString copies, so deviceId is still intact for the log line after the co_await.
        EncodableValue arguments = EncodableMap{{"deviceId", deviceId.toStdString()}, {"isCapture", isCapture}};
        QCoro::Task<EncodableValue> call =
            NativeAudioChannel::invoke("setSystemDefaultAudioDevice", std::move(arguments));
        const EncodableValue answer = co_await std::move(call);
        // Only a boolean true is success, and is<bool>() is checked before as<bool>() reads the
        // value. The log tells null apart, but an answer of another type, such as a string, is
        // printed as "false".
        const bool done = answer.is<bool>() && answer.as<bool>();
        const QString answerText = answer.isNull() ? QStringLiteral("null")
                                   : done          ? QStringLiteral("true")
                                                   : QStringLiteral("false");
        printLine(QStringLiteral("[SystemAudioService] setSystemDefaultAudioDevice(%1, isCapture=%2) => %3")
                      .arg(deviceId, isCapture ? QStringLiteral("true") : QStringLiteral("false"), answerText));
        co_return done;
    } catch (const std::exception &error) {
        printLine(QStringLiteral("[SystemAudioService] Failed to set default device: ") +
                  QString::fromUtf8(error.what()));
    }
    co_return false;
}

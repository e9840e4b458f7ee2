#include "core/shell/camera_permission.h"

#include "core/utils/clock.h"
#include "core/utils/print_line.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaDevices>

#include <memory>
#include <optional>

namespace {

// A camera that neither opens nor fails within this time counts as blocked.
constexpr std::chrono::seconds cameraOpenLimit{3};

} // namespace

QCoro::Task<CameraAccess> requestCameraPermission() {
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        printLine(QStringLiteral("[CameraPermission] No camera on this computer"));
        co_return CameraAccess::noCamera;
    }
    auto camera = std::make_shared<QCamera>(device);
    auto outcome = std::make_shared<std::optional<CameraAccess>>();
    auto error = std::make_shared<QString>();
    QObject::connect(camera.get(), &QCamera::activeChanged, camera.get(), [outcome](bool active) {
        if (active && !*outcome)
            *outcome = CameraAccess::granted;
    });
    QObject::connect(camera.get(), &QCamera::errorOccurred, camera.get(),
                     [outcome, error](QCamera::Error, const QString &text) {
                         if (!*outcome) {
                             *outcome = CameraAccess::blocked;
                             *error = text;
                         }
                     });
    camera->start();
    const QDateTime deadline = Clock::instance().now().addMSecs(
        std::chrono::duration_cast<std::chrono::milliseconds>(cameraOpenLimit).count());
    while (!*outcome && Clock::instance().now() < deadline)
        co_await timers::delay(std::chrono::milliseconds(50));
    camera->stop();
    const CameraAccess access = outcome->value_or(CameraAccess::blocked);
    if (access == CameraAccess::granted)
        printLine(QStringLiteral("[CameraPermission] Camera available: ") + device.description());
    else
        printLine(QStringLiteral("[CameraPermission] Camera cannot be opened: ") +
                  (error->isEmpty() ? QStringLiteral("no answer") : *error));
    co_return access;
}

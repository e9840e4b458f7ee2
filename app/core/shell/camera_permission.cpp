#include "core/shell/camera_permission.h"

#include "core/shell/camera_feed.h"
#include "core/utils/print_line.h"

QCoro::Task<CameraAccess> requestCameraPermission() {
    // Linux asks nobody for the camera: whoever may open the device may use it. Only whether there is
    // one is worth telling, and a probe of the video sources says that without opening it.
    const std::optional<QString> camera = defaultCameraName();
    if (!camera) {
        printLine(QStringLiteral("[CameraPermission] No camera on this computer"));
        co_return CameraAccess::noCamera;
    }
    printLine(QStringLiteral("[CameraPermission] Camera available: ") + *camera);
    co_return CameraAccess::granted;
}

#pragma once

#include <QCoroTask>
#include <QString>

// What asking for the camera found.
enum class CameraAccess { granted, noCamera };

// Asks for the camera. The desktop has no camera permission to ask for, so this only looks whether
// there is a camera, without opening it and without Qt Multimedia (see camera_feed.h). No camera is
// no error. Prints what it found; never throws.
QCoro::Task<CameraAccess> requestCameraPermission();

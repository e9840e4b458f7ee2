#pragma once

#include <QCoroTask>
#include <QString>

// What asking for the camera found.
enum class CameraAccess { granted, noCamera, blocked };

// Asks for the camera the way the microphone is asked: the desktop decides, so the default camera
// is opened and released at once. No camera is no error. Prints what it found; never throws.
QCoro::Task<CameraAccess> requestCameraPermission();

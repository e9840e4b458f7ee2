#pragma once

#include "libs/base/result.h"

#include <QCoroTask>

#include <chrono>

// Unregisters the agent's extension through the SIP service and waits for the registrar's answer: ok
// once the contact is removed (or none was registered), else why not.
QCoro::Task<kivora::Result<>> unregisterExtension(std::chrono::milliseconds wait = std::chrono::seconds(10));

#pragma once

#include <QString>

// The operating system the application runs on, as every log entry and file header names it:
// "windows", "linux" or "macos". One answer, so one log file never mixes two.
QString platformName();

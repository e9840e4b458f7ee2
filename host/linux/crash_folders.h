#pragma once

#include <optional>
#include <string>

namespace kivora::host {

// The crash folder inside the application's support folder (XDG data home, then
// com.mordavin/kivora/ZambrelKivora/crashes), created with its parents. The audio channel
// and the crash writer both take it from here, so the application finds what the writer
// leaves. None when the data home cannot be had or the folder cannot be made.
std::optional<std::string> supportCrashFolder();

// The temporary folder (TMPDIR when absolute, else /tmp), without a trailing slash.
std::string temporaryFolder();

} // namespace kivora::host

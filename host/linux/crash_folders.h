#pragma once

#include <optional>
#include <string>

namespace kivora::host {

// The folder crash files go to, created with its parents: first the one inside the
// application's support folder (XDG data home, then com.mordavin/kivora/ZambrelKivora/
// crashes), where the application looks; else "ZambrelKivora_crashes" in the temporary
// folder. The audio channel and the crash writer both take it from here, so the channel
// always names the folder the writer uses. None when neither can be made.
std::optional<std::string> crashFolder();

// The temporary folder (TMPDIR when absolute, else /tmp), without a trailing slash.
std::string temporaryFolder();

} // namespace kivora::host

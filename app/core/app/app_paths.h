#pragma once

#include <QString>

// The per-user folders the application keeps its files in. The host builds the same crash folder
// path on its own, so these names are a format shared with it.
namespace AppPaths {

inline constexpr char organizationName[] = "com.mordavin";
inline constexpr char applicationName[] = "kivora";

// Sets the organisation and application names that QStandardPaths and QSettings build their
// folders from. Start-up calls it once, right after the QApplication exists; the folder
// functions below apply it themselves when it has not been.
void applyApplicationIdentity();

// The per-user application-support folder (roaming application data + "/com.mordavin/kivora" on
// Windows, the data home + "/com.mordavin/kivora" on Linux). Empty when the system has none.
QString applicationSupportDirectory();

// "ZambrelKivora/crashes" inside the application-support folder, shared with the host's native
// crash handler. Empty when there is no application-support folder. Not created here.
QString crashDirectory();

// Creates the application-support folder owner-only and tightens everything in it that an older
// version left readable to other users. Start-up calls it before the first file is written there.
void securePrivateFolders();

} // namespace AppPaths

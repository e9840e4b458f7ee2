#pragma once

#include "host/common/crash_report.h"
#include "host/common/fixed_text.h"

#include <cstdint>

namespace kivora::host::crash_folder {

// Folder names shared by both hosts. The first choice lies in the application's support
// folder (vendor, then product), which is where the application looks for crash files.
inline constexpr const char *kSupportFolder[] = {"com.mordavin", "kivora"};
inline constexpr const char *kCrashFolder[] = {"ZambrelKivora", "crashes"};
inline constexpr const char *kTemporaryCrashFolder = "ZambrelKivora_crashes"; // last resort, beside nothing else
inline constexpr const char *kSecondDumpFolder = "kivora_crashes";            // under the temporary folder
inline constexpr const char *kDumpPrefix = "kivora_native_crash_";
inline constexpr const char *kDumpExtension = ".dmp";

template <typename CharT, size_t N>
FixedText<CharT> &appendFolders(FixedText<CharT> &path, CharT separator, const char *const (&names)[N]) {
    for (const char *name : names)
        path.appendChar(separator).append(name);
    return path;
}

// base + separator + "com.mordavin" ... "crashes": the crash folder inside the support folder.
template <typename CharT>
FixedText<CharT> &appendPrimaryCrashFolder(FixedText<CharT> &path, CharT separator) {
    appendFolders(path, separator, kSupportFolder);
    return appendFolders(path, separator, kCrashFolder);
}

// base + separator + "ZambrelKivora" + separator + "crashes": the second choice.
template <typename CharT>
FixedText<CharT> &appendSecondaryCrashFolder(FixedText<CharT> &path, CharT separator) {
    return appendFolders(path, separator, kCrashFolder);
}

// "kivora_native_crash_YYYYMMDD_HHMMSS_<pid>.dmp"
template <typename CharT>
FixedText<CharT> &appendDumpFileName(FixedText<CharT> &path, const CrashTime &time, uint64_t processId) {
    path.append(kDumpPrefix)
        .appendUnsigned(time.year, 4)
        .appendUnsigned(time.month, 2)
        .appendUnsigned(time.day, 2)
        .appendChar(CharT('_'))
        .appendUnsigned(time.hour, 2)
        .appendUnsigned(time.minute, 2)
        .appendUnsigned(time.second, 2)
        .appendChar(CharT('_'))
        .appendUnsigned(processId);
    return path.append(kDumpExtension);
}

} // namespace kivora::host::crash_folder

#include "native_crash_directory.h"

#include "host/common/crash_folder.h"

#include <windows.h>
#include <shlobj.h>

namespace kivora::host {
namespace {

using AppendFolder = FixedText<wchar_t> &(*)(FixedText<wchar_t> &, wchar_t);

// A known folder counts when it can be had and the whole path fits.
bool KnownFolderChoice(REFKNOWNFOLDERID folder, AppendFolder appendFolder, wchar_t *buffer, size_t size) {
    PWSTR base = nullptr;
    bool fits = false;
    if (SUCCEEDED(SHGetKnownFolderPath(folder, 0, nullptr, &base))) {
        FixedText<wchar_t> path(buffer, size);
        path.appendNative(base);
        appendFolder(path, L'\\');
        fits = path.ok();
    }
    CoTaskMemFree(base);
    return fits;
}

// The temporary path ends with a backslash; a name that does not fit is cut.
bool TemporaryChoice(wchar_t *buffer, size_t size) {
    wchar_t temporary[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
    if (length == 0 || length >= size || length > MAX_PATH)
        return false;
    FixedText<wchar_t> path(buffer, size);
    path.appendNative(temporary).append(crash_folder::kTemporaryCrashFolder);
    return true;
}

} // namespace

bool GetNativeCrashDirectory(wchar_t *buffer, size_t size) {
    const bool found =
        KnownFolderChoice(FOLDERID_RoamingAppData, crash_folder::appendPrimaryCrashFolder<wchar_t>, buffer, size) ||
        KnownFolderChoice(FOLDERID_LocalAppData, crash_folder::appendSecondaryCrashFolder<wchar_t>, buffer, size) ||
        TemporaryChoice(buffer, size);
    if (found)
        SHCreateDirectoryExW(nullptr, buffer, nullptr);
    return found;
}

} // namespace kivora::host

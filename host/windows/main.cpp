/*
 * Brings the Windows host up, runs its message loop and takes it down again. Crash handling comes
 * first, so a failure in a later start-up step can already be recorded; the console, COM, the
 * engine project and the main window follow. The thread that enters wWinMain must also pump
 * messages, because the engine's messenger and view do their work from its queue.
 */
#include "command_line.h"
#include "crash_handler.h"
#include "main_window.h"
#include "native_crash_directory.h"

#include <windows.h>
#include <objbase.h>

#include <cwchar>

namespace kivora::host {
namespace {

constexpr ULONG kCrashHandlingStack = 64 * 1024;
constexpr wchar_t kLocalDumpsKey[] = L"Software\\Microsoft\\Windows\\Windows Error Reporting\\LocalDumps\\kivora.exe";
constexpr DWORD kFullDump = 2;
constexpr DWORD kDumpCount = 10;

// Windows' own full dumps of this program land in the same crash folder, at most ten of them.
void WriteLocalDumpSettings() {
    wchar_t folder[MAX_PATH];
    if (!GetNativeCrashDirectory(folder, MAX_PATH))
        return;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kLocalDumpsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    // A registry string's size is in bytes and counts the closing zero: a folder of 20 characters
    // gives (20 + 1) * 2 = 42.
    const auto folderBytes = static_cast<DWORD>((wcslen(folder) + 1) * sizeof(wchar_t));
    RegSetValueExW(key, L"DumpFolder", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE *>(folder), folderBytes);
    RegSetValueExW(key, L"DumpType", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&kFullDump), sizeof(DWORD));
    RegSetValueExW(key, L"DumpCount", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&kDumpCount), sizeof(DWORD));
    RegCloseKey(key);
}

void AttachConsoleWhenUseful() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        AttachDebugConsole();
}

// True when this call took a COM reference that must be given back.
bool InitializeCom() {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // RPC_E_CHANGED_MODE means the thread already has COM in another mode, so it is no failure,
    // but no reference was taken either.
    if (FAILED(result) && result != RPC_E_CHANGED_MODE)
        OutputDebugStringA("[Kivora] WARNING: CoInitializeEx failed");
    return result == S_OK || result == S_FALSE;
}

int RunMessageLoop() {
    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 on an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

int RunHost() {
    // Keeps this much stack usable after a stack overflow, so the crash hooks can still run on
    // this thread.
    ULONG stackGuarantee = kCrashHandlingStack;
    SetThreadStackGuarantee(&stackGuarantee);
    InstallCrashHooks();
    WriteLocalDumpSettings();
    AttachConsoleWhenUseful();
    const bool comReferenced = InitializeCom();

    auto project = std::make_unique<standin::EngineProject>(L"data", L"ui_assets", L"icudtl.dat", L"app.so");
    // Must come before the window is made, since MainWindow keeps its own copy of the project.
    project->setEntryArguments(GetUtf8CommandLineArguments());

    auto window = std::make_unique<MainWindow>(*project);
    int exitCode = 1;
    if (window->Create(L"Kivora Phone", {10, 10}, {720, 600})) {
        window->SetQuitOnDestroy(true);
        exitCode = RunMessageLoop();
    }

    if (comReferenced)
        CoUninitialize();
    window.reset();
    project.reset();
    return exitCode;
}

} // namespace
} // namespace kivora::host

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return kivora::host::RunHost(); }

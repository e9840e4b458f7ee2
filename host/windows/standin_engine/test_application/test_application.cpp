// The application side of the Windows host's tests: loaded by the stand-in engine as
// data/app.so, it records what the application would see and runs a script of commands on the
// host's message loop, one per line, from the file named by KIVORA_TEST_SCRIPT; each result is
// a line in the file named by KIVORA_TEST_LOG, written through at once because some commands
// end the process. Channel calls travel as the application sends them: encoded bytes, given
// in the script as hex and logged as hex, so the test encodes and decodes with the real codec.
//
//   window            wait until the main window is visible, then log its rectangle
//   registrars        log the engine's registrar names in order
//   registry          log the error-reporting LocalDumps values
//   call <hex>        send an encoded call on the audio channel, log the encoded answer
//   without-app-data  point the application-data folders at paths too long for the crash folder
//   caught            throw and catch a C++ exception, a foreign C++ exception and a breakpoint
//   access-violation  write through a null pointer
//   abort             std::abort()
//   two-threads       fault on two threads at once
//   close             ask the main window to close

#include "standin_engine/app_entry.h"
#include "standin_engine/standin_engine.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kAudioChannel[] = "com.zambrel.kivora/windows_audio";
constexpr wchar_t kMainWindowClass[] = L"DESKTOP_HOST_WIN32_WINDOW";
constexpr DWORD kForeignCppException = 0xE06D7363;
constexpr UINT kTickMs = 5;
constexpr UINT kStepMessage = WM_APP + 1;
constexpr int kWindowWaitTicks = 4000; // ~20 s

std::wstring environment(const wchar_t *name) {
    wchar_t value[1024];
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

std::string toUtf8(const std::wstring &text) {
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

std::string toHex(const uint8_t *bytes, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

std::vector<uint8_t> fromHex(const std::string &text) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Appends lines to the log, each written through to the file before the next step.
class Log {
public:
    void open(const std::wstring &path) {
        file_ = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    void line(const std::string &text) {
        if (file_ == INVALID_HANDLE_VALUE)
            return;
        const std::string withEnd = text + "\n";
        DWORD written = 0;
        WriteFile(file_, withEnd.data(), DWORD(withEnd.size()), &written, nullptr);
        FlushFileBuffers(file_);
    }

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

HWND findMainWindow() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM out) -> BOOL {
            wchar_t name[64];
            if (GetClassNameW(window, name, 64) && wcscmp(name, kMainWindowClass) == 0) {
                *reinterpret_cast<HWND *>(out) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Lets a thrown-and-caught foreign exception or breakpoint continue, like a handler that
// catches it would; it runs after the host's own first-chance handler.
LONG WINAPI continueAfterCaughtException(EXCEPTION_POINTERS *exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    return code == kForeignCppException || code == EXCEPTION_BREAKPOINT ? EXCEPTION_CONTINUE_EXECUTION
                                                                        : EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void accessViolation() {
    *static_cast<volatile int *>(nullptr) = 1;
    std::abort();
}

class ScriptRunner {
public:
    void start(const KivoraStandinAppContext &context) {
        messenger_ = context.messenger;
        engine_ = context.engine;
        log_.open(environment(L"KIVORA_TEST_LOG"));
        log_.line("started");
        for (int i = 0; i < context.argumentCount; ++i)
            log_.line(std::string("arg=") + context.arguments[i]);
        const HWND window = findMainWindow();
        log_.line("visibleAtStart=" + std::to_string(window && IsWindowVisible(window)));
        wchar_t temporary[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
        log_.line("tempPath=" + toUtf8(std::wstring(temporary, length <= MAX_PATH ? length : 0)));

        std::ifstream script(toUtf8(environment(L"KIVORA_TEST_SCRIPT")));
        for (std::string line; std::getline(script, line);)
            if (!line.empty())
                commands_.push_back(line);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &ScriptRunner::windowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"KIVORA_TEST_APPLICATION";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
        SetTimer(window_, 1, kTickMs, nullptr);
    }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void step();
    bool run(const std::string &command, const std::string &argument);
    bool logWindowWhenVisible();
    void logRegistry();
    void call(const std::string &hex);
    void withoutApplicationDataFolders();
    void throwAndCatch();
    void faultOnTwoThreads();

    kivora::standin::BinaryMessenger *messenger_ = nullptr;
    kivora::standin::Engine *engine_ = nullptr;
    Log log_;
    std::vector<std::string> commands_;
    size_t next_ = 0;
    bool waitingForAnswer_ = false;
    int windowWaitTicks_ = 0;
    HWND window_ = nullptr;
};

ScriptRunner runner;

// Steps run from a posted message rather than from WM_TIMER: the system swallows exceptions
// raised while it dispatches timer messages, and the crash commands must reach the host's hooks.
LRESULT CALLBACK ScriptRunner::windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_TIMER) {
        PostMessageW(window, kStepMessage, 0, 0);
        return 0;
    }
    if (message == kStepMessage) {
        runner.step();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void ScriptRunner::step() {
    if (waitingForAnswer_ || next_ >= commands_.size())
        return;
    const std::string &line = commands_[next_];
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (run(command, argument))
        ++next_;
}

// False when the command is not done yet and must run again on the next tick.
bool ScriptRunner::run(const std::string &command, const std::string &argument) {
    if (command == "window")
        return logWindowWhenVisible();
    if (command == "registrars") {
        std::string names;
        for (const std::string &name : engine_->registrarNames())
            names += (names.empty() ? "" : ",") + name;
        log_.line("registrars=" + names);
    } else if (command == "registry") {
        logRegistry();
    } else if (command == "call") {
        call(argument);
    } else if (command == "without-app-data") {
        withoutApplicationDataFolders();
    } else if (command == "caught") {
        throwAndCatch();
    } else if (command == "access-violation") {
        accessViolation();
    } else if (command == "abort") {
        std::abort();
    } else if (command == "two-threads") {
        faultOnTwoThreads();
    } else if (command == "close") {
        PostMessageW(findMainWindow(), WM_CLOSE, 0, 0);
    } else {
        log_.line("unknown command " + command);
    }
    return true;
}

bool ScriptRunner::logWindowWhenVisible() {
    const HWND window = findMainWindow();
    const bool visible = window && IsWindowVisible(window);
    if (!visible && ++windowWaitTicks_ < kWindowWaitTicks)
        return false;
    RECT frame{};
    GetWindowRect(window, &frame);
    std::ostringstream text;
    text << "window visible=" << visible << " x=" << frame.left << " y=" << frame.top
         << " width=" << frame.right - frame.left << " height=" << frame.bottom - frame.top;
    log_.line(text.str());
    return true;
}

void ScriptRunner::logRegistry() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Microsoft\\Windows\\Windows Error Reporting\\LocalDumps\\kivora.exe", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        log_.line("registry missing");
        return;
    }
    wchar_t folder[MAX_PATH + 1] = {};
    DWORD type = 0;
    DWORD bytes = sizeof(folder) - sizeof(wchar_t);
    RegQueryValueExW(key, L"DumpFolder", nullptr, &type, reinterpret_cast<BYTE *>(folder), &bytes);
    log_.line("DumpFolder type=" + std::to_string(type) + " bytes=" + std::to_string(bytes) +
              " value=" + toUtf8(folder));
    for (const wchar_t *name : {L"DumpType", L"DumpCount"}) {
        DWORD value = 0;
        DWORD size = sizeof(value);
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&value), &size);
        log_.line(toUtf8(name) + " type=" + std::to_string(type) + " value=" + std::to_string(value));
    }
    RegCloseKey(key);
}

void ScriptRunner::call(const std::string &hex) {
    waitingForAnswer_ = true;
    messenger_->send(kAudioChannel, fromHex(hex), [this](const uint8_t *reply, size_t size) {
        log_.line("answer " + toHex(reply, size));
        waitingForAnswer_ = false;
    });
}

void ScriptRunner::withoutApplicationDataFolders() {
    // Short enough to be read back, too long for a crash folder inside it.
    const std::wstring tooLong = L"C:\\" + std::wstring(240, L'x');
    for (const wchar_t *key : {L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                               L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"})
        for (const wchar_t *name : {L"AppData", L"Local AppData"})
            RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, tooLong.c_str(),
                            DWORD((tooLong.size() + 1) * sizeof(wchar_t)));
    log_.line("without-app-data");
}

void ScriptRunner::throwAndCatch() {
    try {
        throw std::runtime_error("caught on purpose");
    } catch (const std::exception &) {
    }
    PVOID handler = AddVectoredExceptionHandler(0, continueAfterCaughtException);
    // Raised rather than executed, so "caught" means resuming right after the raise.
    RaiseException(kForeignCppException, 0, 0, nullptr);
    RaiseException(EXCEPTION_BREAKPOINT, 0, 0, nullptr);
    RemoveVectoredExceptionHandler(handler);
    log_.line("caught");
}

void ScriptRunner::faultOnTwoThreads() {
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (int i = 0; i < 2; ++i)
        std::thread([go] {
            WaitForSingleObject(go, INFINITE);
            accessViolation();
        }).detach();
    SetEvent(go);
    Sleep(INFINITE); // the process ends on one of the faulting threads
}

} // namespace

extern "C" __declspec(dllexport) int kivora_app_main(const KivoraStandinAppContext *context) {
    runner.start(*context);
    return 0;
}

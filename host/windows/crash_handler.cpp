/*
 * Writes one crash report per process: a minidump and a text report in the crash folder, and a
 * second minidump under the temporary directory. InstallCrashHooks registers handlers for
 * exceptions, signals and C runtime faults; they lead to WriteNativeCrashReport, where the first
 * thread to claim the shared state does the writing. Handlers that end the process first wait for
 * a report another thread is writing. Paths and report text go into stack buffers, as the heap may
 * be damaged by then.
 */
#include "crash_handler.h"

#include "host/common/crash_folder.h"
#include "host/common/crash_report.h"
#include "native_crash_directory.h"

#include <dbghelp.h>

#include <csignal>
#include <cstdlib>

namespace kivora::host {
namespace {

constexpr size_t kPathCapacity = MAX_PATH;
constexpr MINIDUMP_TYPE kDumpType =
    static_cast<MINIDUMP_TYPE>(MiniDumpWithDataSegs | MiniDumpWithHandleData | MiniDumpWithUnloadedModules |
                               MiniDumpWithIndirectlyReferencedMemory | MiniDumpWithThreadInfo);
// The flags add up as 0x1 + 0x4 + 0x20 + 0x40 + 0x1000 = 0x1065, so a changed flag stops the build
// here.
static_assert(kDumpType == 0x1065);
constexpr int kRuntimeFaultExitCode = 3;

enum CrashReportState : LONG { kNotStarted = 0, kWriting = 1, kWritten = 2 };
volatile LONG crashReportStarted = kNotStarted;
volatile LONG crashWriterThread = 0;

// Another thread that faults while the report is being written must not end the process
// under the writer's feet, or the set of files is left half written.
void WaitForOtherWriter() {
    // The writer must return at once if it faults again: waiting for its own report would hold it
    // for the full limit.
    if (crashReportStarted != kWriting || static_cast<DWORD>(crashWriterThread) == GetCurrentThreadId())
        return;
    // At most 6000 sleeps of 10 ms, nominally a minute, so a stuck writer cannot keep the process
    // alive for ever.
    for (int waited = 0; crashReportStarted == kWriting && waited < 60000; waited += 10)
        Sleep(10);
}

void WriteMiniDumpFile(const wchar_t *path, EXCEPTION_POINTERS *exception) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    // The thread id is the caller's, so this has to run on the thread that faulted. FALSE says the
    // pointers are addresses in this process.
    MINIDUMP_EXCEPTION_INFORMATION information{GetCurrentThreadId(), exception, FALSE};
    const BOOL written = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, kDumpType,
                                           exception ? &information : nullptr, nullptr, nullptr);
    FlushFileBuffers(file);
    CloseHandle(file);
    // A failed dump is removed only after CloseHandle, because the file was opened without sharing
    // and could not be deleted while the handle was open.
    if (!written)
        DeleteFileW(path);
}

CrashTime ToCrashTime(const SYSTEMTIME &time) {
    return {time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond};
}

// folder + "\" + dump file name, false when it does not fit.
bool FormatDumpPath(wchar_t *buffer, const wchar_t *folder, const CrashTime &time) {
    FixedText<wchar_t> path(buffer, kPathCapacity);
    path.appendNative(folder).appendChar(L'\\');
    crash_folder::appendDumpFileName(path, time, GetCurrentProcessId());
    return path.ok();
}

void WriteReportFile(const wchar_t *folder, const char *reason, EXCEPTION_POINTERS *exception, const CrashTime &time,
                     const wchar_t *dumpPath) {
    wchar_t reportPath[kPathCapacity];
    FixedText<wchar_t> path(reportPath, kPathCapacity);
    path.appendNative(folder).appendChar(L'\\').append(kCrashReportFileName);
    if (!path.ok())
        return;
    HANDLE file = CreateFileW(reportPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;

    // UTF-8, like the Linux host's report, whatever the process's code page.
    char dumpPathText[kPathCapacity * 3];
    // A UTF-16 unit needs at most three UTF-8 bytes, so 260 units fit in 780. The length -1
    // converts the terminator too.
    if (WideCharToMultiByte(CP_UTF8, 0, dumpPath, -1, dumpPathText, sizeof(dumpPathText), nullptr, nullptr) == 0)
        dumpPathText[0] = '\0';

    const EXCEPTION_RECORD *record = exception ? exception->ExceptionRecord : nullptr;
    CrashReportFields fields;
    fields.time = time;
    fields.reason = reason;
    fields.processId = GetCurrentProcessId();
    fields.threadId = GetCurrentThreadId();
    fields.exceptionCode = record ? record->ExceptionCode : 0;
    fields.exceptionAddress = record ? reinterpret_cast<uint64_t>(record->ExceptionAddress) : 0;
    fields.dumpPath = dumpPathText;
    fields.breadcrumbs = readAudioBreadcrumbs();

    char text[kCrashReportCapacity];
    if (const size_t length = formatCrashReport(fields, text, sizeof(text))) {
        DWORD written = 0;
        WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
        FlushFileBuffers(file);
    }
    CloseHandle(file);
}

void WriteSecondDump(EXCEPTION_POINTERS *exception, const CrashTime &time) {
    wchar_t temporary[kPathCapacity];
    const DWORD length = GetTempPathW(kPathCapacity, temporary);
    // For a buffer that is too small GetTempPathW returns the size it needs, which is not below
    // the capacity.
    if (length == 0 || length >= kPathCapacity)
        return;
    wchar_t folder[kPathCapacity];
    FixedText<wchar_t> folderPath(folder, kPathCapacity);
    folderPath.appendNative(temporary).appendChar(L'\\').append(crash_folder::kSecondDumpFolder);
    if (!folderPath.ok())
        return;
    CreateDirectoryW(folder, nullptr);
    wchar_t dumpPath[kPathCapacity];
    if (FormatDumpPath(dumpPath, folder, time))
        WriteMiniDumpFile(dumpPath, exception);
}

LONG WINAPI OnVectoredException(EXCEPTION_POINTERS *exception) {
    // Thrown-and-caught C++ exceptions and breakpoints are left to the last-chance filter and
    // the abort signal, so they cannot use up the report a later real crash needs.
    if (exception && exception->ExceptionRecord &&
        qualifiesForFirstChanceReport(exception->ExceptionRecord->ExceptionCode))
        WriteNativeCrashReport(crash_reason::kVectoredException, exception);
    // The search goes on, so the program's own handlers still get their turn.
    return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS *exception) {
    WriteNativeCrashReport(crash_reason::kUnhandledException, exception);
    WaitForOtherWriter();
    return EXCEPTION_EXECUTE_HANDLER;
}

[[noreturn]] void EndAfterReport(const char *reason, int exitCode) {
    WriteNativeCrashReport(reason, nullptr);
    WaitForOtherWriter();
    // Leaves without running atexit handlers or static destructors, which could fault again in a
    // damaged process.
    _Exit(exitCode);
}

void __cdecl OnCrashSignal(int signal) {
    // SIGABRT is 22 on Windows, giving exit code 150; SIGSEGV is 11, giving 139.
    EndAfterReport(signal == SIGABRT ? crash_reason::kSigabrt : crash_reason::kSignal, 128 + signal);
}

void __cdecl OnInvalidParameter(const wchar_t *, const wchar_t *, const wchar_t *, unsigned int, uintptr_t) {
    EndAfterReport(crash_reason::kInvalidParameter, kRuntimeFaultExitCode);
}

void __cdecl OnPureCall() { EndAfterReport(crash_reason::kPureCall, kRuntimeFaultExitCode); }

} // namespace

void WriteNativeCrashReport(const char *reason, EXCEPTION_POINTERS *exception) {
    // The atomic exchange lets exactly one caller through, even when two threads fault together. A
    // fault inside the writer that comes back here returns too, so the report does not recurse.
    if (InterlockedCompareExchange(&crashReportStarted, kWriting, kNotStarted) != kNotStarted)
        return;
    crashWriterThread = static_cast<LONG>(GetCurrentThreadId());

    SYSTEMTIME now;
    GetLocalTime(&now);
    const CrashTime time = ToCrashTime(now);

    wchar_t folder[kPathCapacity];
    if (GetNativeCrashDirectory(folder, kPathCapacity)) {
        wchar_t dumpPath[kPathCapacity];
        const bool dumpPathFits = FormatDumpPath(dumpPath, folder, time);
        if (dumpPathFits)
            WriteMiniDumpFile(dumpPath, exception);
        // Still written when the dump's path is too long, with an empty path in the text.
        WriteReportFile(folder, reason, exception, time, dumpPathFits ? dumpPath : L"");
    }
    WriteSecondDump(exception, time);
    // Releases threads in WaitForOtherWriter, so it must follow the last file.
    InterlockedExchange(&crashReportStarted, kWritten);
}

void InstallCrashHooks() {
    // Without deferred symbol loading MiniDumpWriteDump first loads every module's symbols,
    // which takes seconds in a crashing process.
    SymSetOptions(SYMOPT_DEFERRED_LOADS);
    // FALSE skips loading the module list now. Both calls come before the hooks, so a crash right
    // after finds DbgHelp set up.
    SymInitializeW(GetCurrentProcess(), nullptr, FALSE);

    AddVectoredExceptionHandler(1, OnVectoredException);
    SetUnhandledExceptionFilter(OnUnhandledException);
    std::signal(SIGABRT, OnCrashSignal);
    std::signal(SIGSEGV, OnCrashSignal);
    _set_invalid_parameter_handler(OnInvalidParameter);
    _set_purecall_handler(OnPureCall);
}

} // namespace kivora::host

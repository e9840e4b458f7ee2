#include "host/linux/crash_handler.h"

#include "host/common/audio_breadcrumbs.h"
#include "host/common/crash_folder.h"
#include "host/common/crash_report.h"
#include "host/linux/crash_folders.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

// Everything below the installer runs inside a signal handler on a possibly damaged process:
// only async-signal-safe calls, fixed buffers, no allocation, no locks.

namespace kivora::host {
namespace {

// Long enough for any sane home folder, short enough that the report stays far below its
// 2,048 bytes with the dump's path in it.
constexpr size_t kPathCapacity = 1024;
constexpr size_t kAlternateStackSize = 64 * 1024;
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

struct CrashSetup {
    char crashFolder[kPathCapacity] = {};
    char secondDumpFolder[kPathCapacity] = {};
    long utcOffsetSeconds = 0;
};

CrashSetup setup;
std::atomic<int> reportStarted{0};
std::atomic<int> reportFinished{0};
// Static, so the handler has a stack even after an overflow or with the heap gone.
alignas(16) char alternateStack[kAlternateStackSize];

bool writeAll(int fd, const char *data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

bool writeText(int fd, const FixedText<char> &text) { return writeAll(fd, text.data(), text.size()); }

// mkdir -p, on a copy of the path.
void makeFolders(const char *path) {
    char buffer[kPathCapacity];
    FixedText<char> copy(buffer, sizeof buffer);
    copy.append(path);
    if (!copy.ok())
        return;
    for (char *p = buffer + 1; *p; ++p) {
        if (*p != '/')
            continue;
        *p = '\0';
        ::mkdir(buffer, 0700);
        *p = '/';
    }
    ::mkdir(buffer, 0700);
}

const char *signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    default:
        return "?";
    }
}

// The faulting instruction's address, as an exception record would carry it.
uint64_t instructionAddress(const ucontext_t *context) {
#if defined(__x86_64__)
    return uint64_t(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return uint64_t(context->uc_mcontext.pc);
#else
    (void)context;
    return 0;
#endif
}

void writeRegisters(int fd, const ucontext_t *context) {
    char line[128];
#if defined(__x86_64__)
    static constexpr const char *kNames[] = {"r8",  "r9",  "r10",    "r11", "r12",    "r13",     "r14", "r15",
                                             "rdi", "rsi", "rbp",    "rbx", "rdx",    "rax",     "rcx", "rsp",
                                             "rip", "efl", "csgsfs", "err", "trapno", "oldmask", "cr2"};
    for (int i = 0; i < int(std::size(kNames)); ++i) {
        FixedText<char> text(line, sizeof line);
        text.append(kNames[i]).append("=0x").appendHex(uint64_t(context->uc_mcontext.gregs[i]), 16).append("\n");
        writeText(fd, text);
    }
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i) {
        FixedText<char> text(line, sizeof line);
        text.append("x")
            .appendUnsigned(uint64_t(i))
            .append("=0x")
            .appendHex(context->uc_mcontext.regs[i], 16)
            .append("\n");
        writeText(fd, text);
    }
    FixedText<char> text(line, sizeof line);
    text.append("sp=0x")
        .appendHex(context->uc_mcontext.sp, 16)
        .append("\npc=0x")
        .appendHex(context->uc_mcontext.pc, 16)
        .append("\npstate=0x")
        .appendHex(context->uc_mcontext.pstate, 16)
        .append("\n");
    writeText(fd, text);
#else
    (void)context;
    (void)line;
#endif
}

void copyFile(int fd, const char *path) {
    const int source = ::open(path, O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(source, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0 && !writeAll(fd, chunk, size_t(n)))
            break;
    ::close(source);
}

struct Fault {
    int signal;
    const siginfo_t *info;
    const ucontext_t *context;
    bool hasRecord; // raised by the hardware rather than sent
    uint64_t threadId;
};

// A text dump: what a debugger needs to place the fault without a core file.
bool writeDumpFile(const char *path, const Fault &fault) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    char line[256];
    FixedText<char> head(line, sizeof line);
    head.append("Kivora native crash dump\nsignal=")
        .appendUnsigned(uint64_t(fault.signal))
        .append(" ")
        .append(signalName(fault.signal))
        .append("\nsignalCode=")
        .appendSigned(fault.info ? fault.info->si_code : 0)
        .append("\nfaultAddress=0x")
        .appendHex(fault.hasRecord ? uint64_t(uintptr_t(fault.info->si_addr)) : 0, 16)
        .append("\nprocessId=")
        .appendUnsigned(uint64_t(::getpid()))
        .append("\nthreadId=")
        .appendUnsigned(fault.threadId)
        .append("\n\nregisters:\n");
    bool ok = writeText(fd, head);
    if (fault.context)
        writeRegisters(fd, fault.context);

    FixedText<char> section(line, sizeof line);
    ok = writeText(fd, section.append("\nbacktrace:\n")) && ok;
    void *frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, int(std::size(frames))), fd);

    FixedText<char> maps(line, sizeof line);
    ok = writeText(fd, maps.append("\nmemory map:\n")) && ok;
    copyFile(fd, "/proc/self/maps");
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (!ok)
        ::unlink(path);
    return ok;
}

bool formatDumpPath(FixedText<char> &path, const char *folder, const CrashTime &time) {
    path.append(folder).appendChar('/');
    crash_folder::appendDumpFileName(path, time, uint64_t(::getpid()));
    return path.ok();
}

void writeReport(const Fault &fault, const CrashTime &time, const char *dumpPath) {
    char pathBuffer[kPathCapacity];
    FixedText<char> path(pathBuffer, sizeof pathBuffer);
    path.append(setup.crashFolder).appendChar('/').append(kCrashReportFileName);
    if (!path.ok())
        return;
    const int fd = ::open(pathBuffer, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    CrashReportFields fields;
    fields.time = time;
    fields.reason = fault.signal == SIGABRT ? crash_reason::kSigabrt : crash_reason::kSignal;
    fields.processId = uint64_t(::getpid());
    fields.threadId = fault.threadId;
    fields.exceptionCode = fault.hasRecord ? uint32_t(fault.signal) : 0;
    fields.exceptionAddress = fault.hasRecord && fault.context ? instructionAddress(fault.context) : 0;
    fields.dumpPath = dumpPath;
    fields.breadcrumbs = readAudioBreadcrumbs();
    char text[kCrashReportCapacity];
    if (const size_t length = formatCrashReport(fields, text))
        writeAll(fd, text, length);
    ::fsync(fd);
    ::close(fd);
}

void writeCrashFiles(const Fault &fault) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const CrashTime time = crashTimeFromEpochSeconds(int64_t(now.tv_sec) + setup.utcOffsetSeconds);

    if (setup.crashFolder[0]) {
        makeFolders(setup.crashFolder);
        char dumpPath[kPathCapacity];
        FixedText<char> path(dumpPath, sizeof dumpPath);
        if (formatDumpPath(path, setup.crashFolder, time)) {
            writeDumpFile(dumpPath, fault);
            writeReport(fault, time, dumpPath); // names the dump even when it could not be written
        }
    }
    if (setup.secondDumpFolder[0]) {
        makeFolders(setup.secondDumpFolder);
        char dumpPath[kPathCapacity];
        FixedText<char> path(dumpPath, sizeof dumpPath);
        if (formatDumpPath(path, setup.secondDumpFolder, time))
            writeDumpFile(dumpPath, fault);
    }
}

// Leaves the rest to the signal's default action once this handler returns.
void endWithDefaultAction(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    // Blocked while the handler runs, so it is delivered (and ends the process) on return,
    // also for a signal that was sent rather than raised by a faulting instruction.
    ::raise(signal);
}

void onCrashSignal(int signal, siginfo_t *info, void *context) {
    const int savedErrno = errno;
    int expected = 0;
    if (reportStarted.compare_exchange_strong(expected, 1)) {
        const Fault fault{signal, info, static_cast<const ucontext_t *>(context),
                          info && info->si_code > 0 && signal != SIGABRT, uint64_t(::gettid())};
        writeCrashFiles(fault);
        reportFinished.store(1);
    } else {
        // Another thread is writing the one report: ending the process now would cut it off.
        const timespec pause{0, 10 * 1000 * 1000};
        for (int waited = 0; reportFinished.load() == 0 && waited < 1000; ++waited)
            ::nanosleep(&pause, nullptr);
    }
    errno = savedErrno;
    endWithDefaultAction(signal);
}

void copyInto(char (&target)[kPathCapacity], const std::string &text) {
    FixedText<char> out(target, kPathCapacity);
    out.append(text.c_str());
    if (!out.ok())
        target[0] = '\0'; // a cut path would name another folder
}

} // namespace

void installCrashHooks() {
    copyInto(setup.crashFolder, crashFolder().value_or(""));
    copyInto(setup.secondDumpFolder, temporaryFolder() + "/" + crash_folder::kSecondDumpFolder);

    const time_t now = ::time(nullptr);
    tm local{};
    if (::localtime_r(&now, &local))
        setup.utcOffsetSeconds = local.tm_gmtoff;

    // The first backtrace loads the unwinder, which allocates: do it now, not in the handler.
    void *frame = nullptr;
    backtrace(&frame, 1);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kCrashSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace kivora::host

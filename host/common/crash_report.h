#pragma once

#include "host/common/audio_breadcrumbs.h"
#include "host/common/fixed_text.h"

#include <cstddef>
#include <cstdint>

namespace kivora::host {

// A moment in local time, as the dump names and the report show it.
struct CrashTime {
    uint32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Calendar fields of seconds since 1970-01-01 (already shifted to local time by the caller).
// Pure arithmetic, so a signal handler can use it where localtime_r is not allowed.
CrashTime crashTimeFromEpochSeconds(int64_t seconds);

inline constexpr size_t kCrashReportCapacity = 2048; // bytes, with the terminator
inline constexpr const char *kCrashReportFileName = "last_native_crash.txt";
// The project's version with the build number, which local builds leave at 0.
inline constexpr const char *kAppVersion = KIVORA_VERSION "+0";
inline constexpr const char *kBuildConfig = "Release";

namespace crash_reason {
inline constexpr const char *kVectoredException = "vectored_exception";
inline constexpr const char *kUnhandledException = "unhandled_exception";
inline constexpr const char *kSigabrt = "sigabrt";
inline constexpr const char *kSignal = "signal";
inline constexpr const char *kInvalidParameter = "crt_invalid_parameter";
inline constexpr const char *kPureCall = "crt_purecall";
} // namespace crash_reason

struct CrashReportFields {
    CrashTime time;
    const char *reason = "";
    uint64_t processId = 0;
    uint64_t threadId = 0;
    uint32_t exceptionCode = 0;    // 0 without an exception record
    uint64_t exceptionAddress = 0; // 0 without an exception record
    const char *dumpPath = "";     // 8-bit text; UTF-8 on Linux
    AudioBreadcrumbSnapshot breadcrumbs;
};

// Writes the report's 14 key=value lines, each ended by CR LF, into buffer. Returns the
// text's length without the terminator, or 0 when it does not fit into capacity (then
// nothing of it may be written out). No allocation, no locale: safe in a crash handler.
size_t formatCrashReport(const CrashReportFields &fields, char *buffer, size_t capacity = kCrashReportCapacity);

// Whether a first-chance exception code deserves the process's one crash report: error
// severity, but not the code of a thrown C++ exception (0xE06D7363), which a handler may
// still catch; nor breakpoints or debugger notifications. Uncaught ones still reach the
// last-chance filter or abort.
bool qualifiesForFirstChanceReport(uint32_t exceptionCode);

} // namespace kivora::host

/*
 * Holds the arithmetic and text work of crash reporting: splitting a second count into calendar
 * fields, printing the report into a caller's buffer and choosing which exception codes are worth
 * one. The functions keep no state between calls and work on their arguments alone. The time that
 * the first one returns is the kind of value the report prints as its timestamp.
 */
#include "host/common/crash_report.h"

namespace kivora::host {

CrashTime crashTimeFromEpochSeconds(int64_t seconds) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division truncates toward zero, so moments before 1970 need a borrowed day: -1 becomes day
    // -1 with 86399 seconds, which is 23:59:59 on 1969-12-31.
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    // Civil date from a day count (Howard Hinnant's days_from_civil, inverted).
    days += 719468;
    // An era is 400 years or 146097 days. The offset for negative counts makes the division round
    // down, so day -1 falls into era -1.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March, which puts the leap day at the end of the year. For 951782400
    // seconds, dayOfEra is 146096, yearOfEra 399 and dayOfYear 365, so monthIndex is 11 and day
    // 29. That maps to month 2, and January and February add one year: 2000-02-29.
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    CrashTime time;
    time.year = static_cast<uint32_t>(year);
    time.month = static_cast<uint32_t>(month);
    time.day = static_cast<uint32_t>(day);
    time.hour = static_cast<uint32_t>(rest / 3600);
    time.minute = static_cast<uint32_t>(rest / 60 % 60);
    time.second = static_cast<uint32_t>(rest % 60);
    return time;
}

size_t formatCrashReport(const CrashReportFields &f, char *buffer, size_t capacity) {
    // Appends need no checks of their own, because an overflow is remembered until ok() is asked
    // at the end. A capacity of 2048 holds 2047 characters and the terminator.
    FixedText<char> text(buffer, capacity);
    const auto endLine = [&text] { text.append("\r\n"); };
    text.append("timestamp=")
        .appendUnsigned(f.time.year, 4)
        .appendChar('-')
        .appendUnsigned(f.time.month, 2)
        .appendChar('-')
        .appendUnsigned(f.time.day, 2)
        .appendChar('T')
        .appendUnsigned(f.time.hour, 2)
        .appendChar(':')
        .appendUnsigned(f.time.minute, 2)
        .appendChar(':')
        .appendUnsigned(f.time.second, 2);
    endLine();
    text.append("reason=").append(f.reason);
    endLine();
    text.append("processId=").appendUnsigned(f.processId);
    endLine();
    text.append("threadId=").appendUnsigned(f.threadId);
    endLine();
    text.append("exceptionCode=0x").appendHex(f.exceptionCode, 8);
    endLine();
    text.append("exceptionAddress=0x").appendHex(f.exceptionAddress, 16);
    endLine();
    text.append("dumpPath=").append(f.dumpPath);
    endLine();
    text.append("appVersion=").append(kAppVersion);
    endLine();
    text.append("buildConfig=").append(kBuildConfig);
    endLine();
    text.append("architecture=x64");
    endLine();
    text.append("lastAudioOp=").appendSigned(f.breadcrumbs.lastAudioOp);
    endLine();
    text.append("lastSetEndpointHr=0x").appendHex(f.breadcrumbs.lastSetEndpointResult, 8);
    endLine();
    text.append("lastMciError=").appendSigned(f.breadcrumbs.lastMciError);
    endLine();
    text.append("audioOpCount=").appendSigned(f.breadcrumbs.audioOpCount);
    endLine();
    return text.ok() ? text.size() : 0;
}

bool qualifiesForFirstChanceReport(uint32_t code) {
    constexpr uint32_t kCppException = 0xE06D7363;
    constexpr uint32_t kDebuggerNotifications[] = {0x40010005, 0x40010006, 0x4001000A};
    if (code == 0 || code == kCppException)
        return false;
    for (const uint32_t notification : kDebuggerNotifications)
        if (code == notification)
            return false;
    // True only when the two top bits are set, the error severity of Windows status codes:
    // 0xC0000005 passes and 0x80000003 does not. The C++ code 0xE06D7363 would pass too, hence its
    // own test above.
    return code > 0xBFFFFFFF;
}

} // namespace kivora::host

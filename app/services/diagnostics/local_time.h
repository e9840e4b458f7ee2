#pragma once

#include <QDateTime>
#include <QString>

// Local time in ISO 8601 form with milliseconds and no offset ("2025-03-07T14:05:09.123"), the
// form every time in the log and crash files takes.
inline QString isoLocalTime(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

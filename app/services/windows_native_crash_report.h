#pragma once

#include "core/utils/json_utils.h"

#include <QString>

#include <optional>

// One native crash dump found in the crash folder, with the markers the host and the last
// breadcrumb left beside it.
struct WindowsNativeCrashReport {
    QString dumpPath;
    qint64 dumpSizeBytes = 0; // 0 when the size cannot be read
    // Marker key → text, in file order: those of "last_native_crash.txt", then those of
    // "last_breadcrumb.txt" under "lastBreadcrumb." + key.
    Json markers = Json::object();
    std::optional<QString> markerPath;
    bool alreadyImported = false;

    // The name after the last path separator ("\" as the host writes paths, or "/").
    QString dumpFileName() const {
        const qsizetype slash = std::max(dumpPath.lastIndexOf(u'\\'), dumpPath.lastIndexOf(u'/'));
        return dumpPath.mid(slash + 1);
    }
};

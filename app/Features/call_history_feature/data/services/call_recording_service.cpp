/*
 * Combines a row with the stored server mode and tenant, which choose how the row builds its
 * address. No state is kept here, so a changed preference counts from the next call.
 */
#include "Features/call_history_feature/data/services/call_recording_service.h"

#include "core/networking/base_url.h"
#include "core/services/shared_pref.h"

CallRecordingService &CallRecordingService::instance() {
    static CallRecordingService service;
    return service;
}

bool CallRecordingService::isSecure() const {
    // An absent value compares unequal to any text, so it gives true.
    return SharedPref::preferences().getString(QStringLiteral("serverMode")) != QStringLiteral("local");
}

QString CallRecordingService::currentDomain() const {
    const QString stored = SharedPref::preferences().getString(QStringLiteral("myDomain")).value_or(QString());
    // The name becomes part of a host: anything but a tenant name counts as none.
    return isValidTenantName(stored) ? stored : QStringLiteral("default");
}

std::optional<QString> CallRecordingService::getRecordingUrl(const CallHistoryItem &item) const {
    // Rows without a recording leave before the preferences are read.
    if (!item.hasRecording())
        return std::nullopt;
    return item.getFullRecordingUrl(currentDomain(), isSecure());
}

std::optional<QString> fullRecordingUrl(const CallHistoryItem &item) {
    return CallRecordingService::instance().getRecordingUrl(item);
}

/*
 * Turns a permission into its qualified name by using the enum value as a table index.
 */
#include "core/app/app_permission.h"

#include <array>

QString toString(AppPermission permission) {
    // Keep the order of the enum: ivr has the value 8 and picks the ninth entry.
    static const std::array<const char *, 11> names = {"crm",       "reporting", "marketing", "sales",
                                                       "inventory", "activity",  "support",   "calendar",
                                                       "ivr",       "sms",       "unknown"};
    return QStringLiteral("AppPermission.") + QLatin1String(names.at(static_cast<size_t>(permission)));
}

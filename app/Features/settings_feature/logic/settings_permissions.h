#pragma once

#include <QString>
#include <QStringList>

// Which parts of the settings a user's permission names open (exact, case-sensitive names).
namespace settings_permissions {

// The pages a function key may open, in their fixed order: "leads", "contacts", "tickets", "answered",
// "outbound", "performance", "traffic".
const QStringList &shortcutPageIds();
// Those of them the permissions offer, in the same order.
QStringList permittedShortcutPages(const QStringList &permissions);
// "phone" with at least one dashboard permission: only then may the agent keep to the calls-only layout.
bool compactModeOffered(const QStringList &permissions);

} // namespace settings_permissions

#include "Features/layout/presentation/workspace_look.h"

#include "core/localization/generated/app_localizations.h"
#include "core/theme/c_colors.h"

#include <utility>

WorkspaceLook WorkspaceLook::of(const ThemeData &theme) {
    WorkspaceLook look;
    const bool dark = theme.isDark();
    look.page = theme.scaffoldBackgroundColor;
    look.panel = dark ? QColor(0x1B, 0x1B, 0x1B) : QColor(0xF7, 0xF8, 0xFA);
    look.border = dark ? QColor(0xFF, 0xFF, 0xFF, 0x1F) : QColor(0x00, 0x00, 0x00, 0x14);
    look.text = theme.textColor();
    look.mutedText = dark ? QColor(0xA8, 0xA8, 0xA8) : QColor(0x6B, 0x6B, 0x6B);
    look.brand = CColors::primary;
    look.brandTint = CColors::withOpacity(CColors::primary, dark ? 0.18 : 0.12);
    look.hover = dark ? QColor(0xFF, 0xFF, 0xFF, 0x12) : QColor(0x00, 0x00, 0x00, 0x0A);
    return look;
}

QString workspaceText(const AppLocalizations &texts, const QString &english) {
    using Text = QString (AppLocalizations::*)() const;
    static const std::pair<const char *, Text> table[] = {
        {"Overview", &AppLocalizations::navOverview},
        {"Leads", &AppLocalizations::navLeads},
        {"Contacts", &AppLocalizations::navContacts},
        {"Tickets", &AppLocalizations::navTickets},
        {"Call Logs", &AppLocalizations::navCallLogs},
        {"Answered", &AppLocalizations::navAnswered},
        {"Missed", &AppLocalizations::navMissed},
        {"Outbound", &AppLocalizations::navOutbound},
        {"Attendance", &AppLocalizations::navAttendance},
        {"Performance", &AppLocalizations::navPerformance},
        {"Traffic", &AppLocalizations::navTraffic},
        {"In", &AppLocalizations::navIn},
        {"Out", &AppLocalizations::navOut},
        {"Settings", &AppLocalizations::navSettings},
    };
    for (const auto &[key, text] : table) {
        if (english == QLatin1String(key))
            return (texts.*text)();
    }
    return english;
}

QString workspaceCaption(const AppLocalizations &texts, const QString &english) {
    if (english == QLatin1String("CRM"))
        return texts.navGroupCrm();
    if (english == QLatin1String("Call Logs"))
        return texts.navGroupCallLogs();
    if (english == QLatin1String("Reports"))
        return texts.navGroupReports();
    if (english == QLatin1String("Account"))
        return texts.navGroupAccount();
    return english.toUpper();
}

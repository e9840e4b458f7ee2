#pragma once

#include "core/localization/generated/app_localizations.h"

class AppLocalizationsEn : public AppLocalizations {
public:
    explicit AppLocalizationsEn(QString localeName = QStringLiteral("en")) : AppLocalizations(std::move(localeName)) {}

    QString call() const override { return QStringLiteral("Call"); }
    QString cancel() const override { return QStringLiteral("Cancel"); }
    QString extension() const override { return QStringLiteral("Extension"); }
    QString name() const override { return QStringLiteral("Name"); }
    QString port() const override { return QStringLiteral("Port"); }
    QString status() const override { return QStringLiteral("Status"); }
    QString user() const override { return QStringLiteral("User"); }

    // Workspace
    QString navOverview() const override { return QStringLiteral("Overview"); }
    QString navLeads() const override { return QStringLiteral("Leads"); }
    QString navContacts() const override { return QStringLiteral("Contacts"); }
    QString navTickets() const override { return QStringLiteral("Tickets"); }
    QString navCallLogs() const override { return QStringLiteral("Call Logs"); }
    QString navAnswered() const override { return QStringLiteral("Answered"); }
    QString navMissed() const override { return QStringLiteral("Missed"); }
    QString navOutbound() const override { return QStringLiteral("Outbound"); }
    QString navAttendance() const override { return QStringLiteral("Attendance"); }
    QString navPerformance() const override { return QStringLiteral("Performance"); }
    QString navTraffic() const override { return QStringLiteral("Traffic"); }
    QString navIn() const override { return QStringLiteral("In"); }
    QString navOut() const override { return QStringLiteral("Out"); }
    QString navSettings() const override { return QStringLiteral("Settings"); }
    QString navGroupCrm() const override { return QStringLiteral("CRM"); }
    QString navGroupCallLogs() const override { return QStringLiteral("CALL LOGS"); }
    QString navGroupReports() const override { return QStringLiteral("REPORTS"); }
    QString navGroupAccount() const override { return QStringLiteral("ACCOUNT"); }
    QString navExpand() const override { return QStringLiteral("Expand navigation"); }
    QString navCollapse() const override { return QStringLiteral("Collapse navigation"); }
    QString showPhonePanel() const override { return QStringLiteral("Show phone panel"); }
    QString hidePhonePanel() const override { return QStringLiteral("Hide phone panel"); }
    QString hidePhonePanelTooltip() const override { return QStringLiteral("Hide Phone Panel"); }
    QString panelHistory() const override { return QStringLiteral("History"); }
    QString panelDialer() const override { return QStringLiteral("Dialer"); }
    QString showHistory() const override { return QStringLiteral("Show History"); }
    QString hideHistory() const override { return QStringLiteral("Hide History"); }
    QString showPhoneTab() const override { return QStringLiteral("Show Phone Tab"); }
    QString hidePhoneTab() const override { return QStringLiteral("Hide Phone Tab"); }
    QString phoneToolsHidden() const override { return QStringLiteral("Phone tools hidden"); }
};

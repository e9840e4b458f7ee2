#pragma once

#include "core/localization/generated/app_localizations.h"

class AppLocalizationsAr : public AppLocalizations {
public:
    explicit AppLocalizationsAr(QString localeName = QStringLiteral("ar")) : AppLocalizations(std::move(localeName)) {}

    QString call() const override { return QStringLiteral("اتصال"); }
    QString cancel() const override { return QStringLiteral("إلغاء"); }
    QString extension() const override { return QStringLiteral("الرقم الداخلي"); }
    QString name() const override { return QStringLiteral("الاسم"); }
    QString port() const override { return QStringLiteral("المنفذ"); }
    QString status() const override { return QStringLiteral("الحالة"); }
    QString user() const override { return QStringLiteral("مستخدم"); }

    // Workspace
    QString navOverview() const override { return QStringLiteral("نظرة عامة"); }
    QString navLeads() const override { return QStringLiteral("العملاء المحتملون"); }
    QString navContacts() const override { return QStringLiteral("جهات الاتصال"); }
    QString navTickets() const override { return QStringLiteral("التذاكر"); }
    QString navCallLogs() const override { return QStringLiteral("سجلات المكالمات"); }
    QString navAnswered() const override { return QStringLiteral("المُجابة"); }
    QString navMissed() const override { return QStringLiteral("الفائتة"); }
    QString navOutbound() const override { return QStringLiteral("الصادرة"); }
    QString navAttendance() const override { return QStringLiteral("الحضور"); }
    QString navPerformance() const override { return QStringLiteral("الأداء"); }
    QString navTraffic() const override { return QStringLiteral("حركة المكالمات"); }
    QString navIn() const override { return QStringLiteral("الوارد"); }
    QString navOut() const override { return QStringLiteral("الصادر"); }
    QString navSettings() const override { return QStringLiteral("الإعدادات"); }
    QString navGroupCrm() const override { return QStringLiteral("إدارة العملاء"); }
    QString navGroupCallLogs() const override { return QStringLiteral("سجلات المكالمات"); }
    QString navGroupReports() const override { return QStringLiteral("التقارير"); }
    QString navGroupAccount() const override { return QStringLiteral("الحساب"); }
    QString navExpand() const override { return QStringLiteral("توسيع القائمة"); }
    QString navCollapse() const override { return QStringLiteral("طي القائمة"); }
    QString showPhonePanel() const override { return QStringLiteral("إظهار لوحة الهاتف"); }
    QString hidePhonePanel() const override { return QStringLiteral("إخفاء لوحة الهاتف"); }
    QString hidePhonePanelTooltip() const override { return QStringLiteral("إخفاء لوحة الهاتف"); }
    QString panelHistory() const override { return QStringLiteral("السجل"); }
    QString panelDialer() const override { return QStringLiteral("لوحة الاتصال"); }
    QString showHistory() const override { return QStringLiteral("إظهار السجل"); }
    QString hideHistory() const override { return QStringLiteral("إخفاء السجل"); }
    QString showPhoneTab() const override { return QStringLiteral("إظهار تبويب الهاتف"); }
    QString hidePhoneTab() const override { return QStringLiteral("إخفاء تبويب الهاتف"); }
    QString phoneToolsHidden() const override { return QStringLiteral("أدوات الهاتف مخفية"); }
};

#pragma once

#include "core/locale/app_locale.h"

#include <QList>
#include <QString>

#include <memory>

class QWidget;

// The fixed texts of the UI in each supported language; one subclass per language.
class AppLocalizations {
public:
    explicit AppLocalizations(QString localeName) : localeName_(std::move(localeName)) {}
    virtual ~AppLocalizations() = default;

    const QString &localeName() const { return localeName_; }

    virtual QString call() const = 0;
    virtual QString cancel() const = 0;
    virtual QString extension() const = 0;
    virtual QString name() const = 0;
    virtual QString port() const = 0;
    virtual QString status() const = 0;
    virtual QString user() const = 0;

    // Workspace
    virtual QString navOverview() const = 0;
    virtual QString navLeads() const = 0;
    virtual QString navContacts() const = 0;
    virtual QString navTickets() const = 0;
    virtual QString navCallLogs() const = 0;
    virtual QString navAnswered() const = 0;
    virtual QString navMissed() const = 0;
    virtual QString navOutbound() const = 0;
    virtual QString navAttendance() const = 0;
    virtual QString navPerformance() const = 0;
    virtual QString navTraffic() const = 0;
    virtual QString navIn() const = 0;
    virtual QString navOut() const = 0;
    virtual QString navSettings() const = 0;
    virtual QString navGroupCrm() const = 0;
    virtual QString navGroupCallLogs() const = 0;
    virtual QString navGroupReports() const = 0;
    virtual QString navGroupAccount() const = 0;
    virtual QString navExpand() const = 0;
    virtual QString navCollapse() const = 0;
    virtual QString showPhonePanel() const = 0;
    virtual QString hidePhonePanel() const = 0;
    virtual QString hidePhonePanelTooltip() const = 0;
    virtual QString panelHistory() const = 0;
    virtual QString panelDialer() const = 0;
    virtual QString showHistory() const = 0;
    virtual QString hideHistory() const = 0;
    virtual QString showPhoneTab() const = 0;
    virtual QString hidePhoneTab() const = 0;
    virtual QString phoneToolsHidden() const = 0;

    static const QList<AppLocale> &supportedLocales();

    // The translations the widget tree around context provides. Throws std::logic_error when it
    // provides none: only views inside the root view may ask.
    static const AppLocalizations &of(const QWidget *context);

private:
    QString localeName_;
};

// AppLocalizationsAr for "ar", AppLocalizationsEn for "en"; std::invalid_argument otherwise.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const AppLocale &locale);

// Provides the generated translations for the two supported languages.
struct AppLocalizationsDelegate {
    static bool isSupported(const AppLocale &locale);
    static std::unique_ptr<AppLocalizations> load(const AppLocale &locale) { return lookupAppLocalizations(locale); }
};

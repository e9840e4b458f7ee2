#pragma once

#include "Features/dashboard_feature/logic/home_state.h"
#include "core/widgets/symbol_icon.h"

#include <QScrollArea>

class QGridLayout;
class QVBoxLayout;
class StatusDropdown;

// The compact overview: the status drop-down (hidden during a call), then the dashboard's report
// figures, channel counters and agents, each only with its "reporting.dashboard.*" permission.
class MobileHomeView : public QScrollArea {
    Q_OBJECT
public:
    MobileHomeView(const HomeState &state, bool isDark, QWidget *parent = nullptr);

    void setState(const HomeState &state);

    bool isLoading() const { return loading_ != nullptr; }
    StatusDropdown *statusDropdown() const { return dropdown_; }
    // A section by its title ("Report Overview", "Channels Overview", "Agents Overview"); null when not shown.
    QWidget *section(const QString &title) const;
    QStringList sectionTitles() const;
    void setAgentsExpanded(bool expanded);

    // The agent status pill's colour: only the exact words (any letter case) have their own.
    static QColor statusColor(const std::optional<QString> &status);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void clearSections();
    // A titled section of cards in two columns, placed after the others; gives its grid.
    QGridLayout *addCardSection(SymbolIcon symbol, const QString &title, int spacing);
    void addReport(const dashboard::Report &report);
    void addChannels(const dashboard::Channels &channels);
    void addAgents(const dashboard::Agents &agents);
    bool hasPermission(const QString &name) const;

    HomeState state_;
    bool isDark_;
    bool agentsExpanded_ = false;
    QWidget *content_;
    QVBoxLayout *column_;
    StatusDropdown *dropdown_ = nullptr;
    QWidget *loading_ = nullptr;
    QList<QWidget *> sections_;
};

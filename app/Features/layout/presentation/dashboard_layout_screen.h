#pragma once

#include "Features/layout/logic/bottom_navigation_cubit.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class DashboardSectionCubit;
class DesktopLayout;
class PhonePanelCubit;

// The desktop workspace. It provides the current section, the side panel's open state and the
// permission poll to every view inside it (views find them with findAbove), shows a spinner until
// the first answer, then the desktop layout. The layout is made once and lives as long as the
// workspace: later answers only hand it a new list, and failed polls leave it alone.
class DashboardLayoutScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardLayoutScreen(QWidget *parent = nullptr);
    DashboardLayoutScreen(BottomNavigationCubit::Options pollOptions, QWidget *parent);

    DashboardSectionCubit *sections() const { return sections_; }
    PhonePanelCubit *phonePanel() const { return panel_; }
    BottomNavigationCubit *permissions() const { return permissions_; }
    DesktopLayout *desktopLayout() const;
    bool showsSpinner() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followPermissions();
    // Hand-offs of the call controller switch the section; a ringing call opens the side panel.
    void followCallController();

    DashboardSectionCubit *sections_;
    PhonePanelCubit *panel_;
    BottomNavigationCubit *permissions_;
    QWidget *spinner_;
    QPointer<DesktopLayout> layout_;
    PermissionStatus shownStatus_ = PermissionStatus::initial;
    QStringList shownList_;
};

#pragma once

#include "Features/layout/logic/phone_panel_columns.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class DashboardSectionCubit;
class EdgeHandleButton;
class NavigationRail;
class PhonePanelContainer;
class PhonePanelCubit;
class QShortcut;
class SectionContent;

// The workspace's row: the navigation rail, a divider, the current section and, for users with
// "phone", the phone side panel. It owns the rail's collapse and the panel's column toggles, opens
// sections by the function keys of the shortcut map (window shortcuts, bound anew when the map or the
// list changes) and, once after it starts, leaves the overview for a section the rail
// offers when the list grants no overview.
class DesktopLayout : public QWidget {
    Q_OBJECT
public:
    DesktopLayout(DashboardSectionCubit *sections, PhonePanelCubit *panel, const QStringList &permissions,
                  QWidget *parent);

    void setPermissions(const QStringList &permissions);

    NavigationRail *rail() const { return rail_; }
    SectionContent *content() const { return content_; }
    PhonePanelContainer *phonePanel() const { return phonePanel_; }
    EdgeHandleButton *edgeHandle() const { return edgeHandle_; }

    void toggleRailCollapsed();
    void toggleHistoryPanel();
    void togglePhoneTab();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void redirectFromOverviewIfNeeded();
    void updatePhonePanel();
    void placeEdgeHandle();
    void applyColumnToggle(PhonePanelColumns::Outcome outcome);
    void bindFunctionKeys();

    DashboardSectionCubit *sections_;
    PhonePanelCubit *panel_;
    QStringList permissions_;
    PhonePanelColumns columns_;
    bool railCollapsed_ = false;
    NavigationRail *rail_;
    SectionContent *content_;
    PhonePanelContainer *phonePanel_ = nullptr;
    EdgeHandleButton *edgeHandle_;
    std::vector<QShortcut *> functionKeys_;
};

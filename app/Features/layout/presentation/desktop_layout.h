#pragma once

#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/logic/phone_panel_columns.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class EdgeHandleButton;
class NavigationRail;
class PhonePanelContainer;
class PhonePanelCubit;
class QShortcut;
class SectionContent;

// The workspace's row: the navigation rail, a divider, the current section and, for users with
// "phone", the phone side panel. It owns the rail's collapse and the panel's column toggles, opens
// sections by the function keys of the shortcut map (window shortcuts, bound anew when the map or the
// rights change) and by the phone panel's hand-offs, and hands the rights to the section holder before
// it builds the first section, so an agent without the overview starts where the rail leads.
class DesktopLayout : public QWidget {
    Q_OBJECT
public:
    DesktopLayout(DashboardSectionCubit *sections, PhonePanelCubit *panel, const QStringList &permissions,
                  QWidget *parent);

    void setPermissions(const QStringList &permissions);
    // A hand-off of the phone panel to section: the section where the rail offers it, else the page
    // handed to alone.
    void openHandOff(DashboardSection section);

    NavigationRail *rail() const { return rail_; }
    SectionContent *content() const { return content_; }
    PhonePanelContainer *phonePanel() const { return phonePanel_; }
    EdgeHandleButton *edgeHandle() const { return edgeHandle_; }

    // The columns as the agent set them; the panel shows fittedColumns().
    const PhonePanelColumns &columns() const { return columns_; }
    PhonePanelColumns fittedColumns() const;

    void toggleRailCollapsed();
    void toggleHistoryPanel();
    void togglePhoneTab();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void updatePhonePanel();
    void placeEdgeHandle();
    int railWidth() const;
    void fitPhonePanel();
    void applyColumnToggle(PhonePanelColumns::Outcome outcome);
    void bindFunctionKeys();

    DashboardSectionCubit *sections_;
    PhonePanelCubit *panel_;
    QStringList permissions_;
    PhonePanelColumns columns_;
    bool railCollapsed_ = false;
    bool sized_ = false;
    NavigationRail *rail_;
    SectionContent *content_;
    PhonePanelContainer *phonePanel_ = nullptr;
    EdgeHandleButton *edgeHandle_;
    std::vector<QShortcut *> functionKeys_;
};

#pragma once

#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/logic/workspace_permissions.h"
#include "Features/layout/presentation/workspace_icons.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <vector>

class ProgressAnimation;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class SectionContent;

// One entry of the rail: icon and, in the expanded rail, label; the highlight fades in over 200 ms.
// A group header also draws a chevron that turns a quarter when open.
class NavItem : public QAbstractButton {
    Q_OBJECT
public:
    NavItem(WorkspaceIcon icon, const QString &label, bool railCollapsed, QWidget *parent);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setChevron(bool shown, bool open);
    void setRailCollapsed(bool collapsed);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    WorkspaceIcon icon_;
    bool railCollapsed_;
    bool selected_ = false;
    bool hovered_ = false;
    bool chevronShown_ = false;
    ProgressAnimation *highlight_;
    ProgressAnimation *chevronTurn_;
};

// An entry with children ("In", "Out"). In the expanded rail its header opens and closes the
// children (200 ms); in the collapsed rail the children's icons stand alone.
class ExpandableNavItem : public QWidget {
    Q_OBJECT
public:
    ExpandableNavItem(const WorkspacePermissions::RailEntry &entry, bool railCollapsed, QWidget *parent);

    void setSection(DashboardSection section);
    void setRailCollapsed(bool collapsed);
    bool isExpanded() const { return expanded_; }
    // Whether the open state has been set yet (at the first section it sees, or by restoreExpanded).
    bool hasExpandedState() const { return expandedRead_; }
    // Takes over the open state of the group this one replaces, without animation.
    void restoreExpanded(bool expanded);
    const QString &label() const { return entry_.label; }
    const std::vector<NavItem *> &children() const { return children_; }
    NavItem *header() const { return header_; }

Q_SIGNALS:
    void selected(DashboardSection section);

private:
    void setExpanded(bool expanded, bool animate);

    WorkspacePermissions::RailEntry entry_;
    NavItem *header_ = nullptr;
    QWidget *childBox_ = nullptr;
    QVBoxLayout *childLayout_ = nullptr;
    std::vector<NavItem *> children_;
    ProgressAnimation *open_ = nullptr;
    bool railCollapsed_ = false;
    bool expanded_ = false;
    bool expandedRead_ = false;
};

// The button at the bottom of the rail that shows or hides the phone side panel.
class PhonePanelPeekButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PhonePanelPeekButton(QWidget *parent);
    void setState(bool railCollapsed, bool panelExpanded);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool railCollapsed_ = false;
    bool panelExpanded_ = true;
};

// The navigation rail: the sections the permission list allows in four groups, collapsible to icons
// (220 / 76 px), and the phone button when the list holds "phone" or a call is live. Collapsing and theme changes keep
// the entries; a new permission list rebuilds them, and each group keeps whether it is open, which
// only a new rail forgets.
class NavigationRail : public QWidget {
    Q_OBJECT
public:
    static constexpr int expandedWidth = 220;
    static constexpr int collapsedWidth = 76;
    // The phone button stands this far above the rail's lower edge, and the entries end this far above it.
    static constexpr int phoneButtonMargin = 16;
    static constexpr int phoneButtonGap = 8;

    NavigationRail(DashboardSectionCubit *sections, PhonePanelCubit *panel, QWidget *parent);

    void setPermissions(const QStringList &permissions);
    // Marks the section content shows rather than the one chosen: a change the agent is asked about first
    // is not marked before they agree.
    void followShown(SectionContent *content);
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return collapsed_; }

    // For tests: the entries as shown, by their section (group headers and children included).
    std::vector<NavItem *> items() const;
    PhonePanelPeekButton *phoneButton() const { return phoneButton_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void rebuild();
    void restyle();
    void applyCollapsed();
    void followSection();
    void placePhoneButton();
    void updatePhoneButton();

    DashboardSectionCubit *sections_;
    PhonePanelCubit *panel_;
    QPointer<SectionContent> shownBy_;
    QStringList permissions_;
    bool collapsed_ = false;
    bool built_ = false;
    QWidget *header_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *entries_ = nullptr;
    std::vector<QPointer<NavItem>> plainItems_;
    std::vector<QPointer<ExpandableNavItem>> groups_;
    PhonePanelPeekButton *phoneButton_ = nullptr;
};

// The tab on the rail's right edge that collapses and expands it.
class EdgeHandleButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit EdgeHandleButton(QWidget *parent);
    void setRailCollapsed(bool collapsed);
    QSize sizeHint() const override { return {36, 52}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool railCollapsed_ = false;
};

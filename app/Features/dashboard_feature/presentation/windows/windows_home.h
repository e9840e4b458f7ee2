#pragma once

#include "Features/dashboard_feature/presentation/windows/embedded_panel.h"
#include "Features/layout/logic/dashboard_section.h"
#include "core/widgets/cached_picture.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class ActiveCallsCard;
namespace dashboard {
struct DashboardResponse;
}
class AgentTableCard;
class DashboardLoadingView;
class HomeCubit;
class QLabel;
class QPushButton;
class QScrollArea;
class QVariantAnimation;
class StatGrid;
class WindowsStatusSelector;
struct HomeLoaded;

// The desktop overview page. It renders the holder's state on every emission and on every change of its
// width W: the loading view until there is dashboard data; otherwise the header (Refresh above 900 px), the
// connection card with the status selector (with "phone", while no call is in progress), a visible note
// when the last refresh failed, and the sections the permissions allow: "Active Calls", "Call Statistics",
// "Outbound Performance", "Live Channels", "Team Overview". Some statistic cards open a call list over the
// whole page, sliding in from the end side over 400 ms, but only a list the rail offers: a card whose list
// the rights withhold opens nothing, and an open list whose right goes closes.
class WindowsHome : public QWidget {
    Q_OBJECT
public:
    explicit WindowsHome(HomeCubit *cubit, QWidget *parent = nullptr);

    // Refused (nothing opens) when the rail does not offer the list.
    void openEmbeddedPanel(EmbeddedPanelType type);
    void closeEmbeddedPanel();

    // What is on screen, for tests and the benchmark.
    bool showsLoading() const;
    QStringList sectionTitles() const;
    bool showsStatusCard() const;
    QString connectionText() const;
    QString refreshProblem() const;
    bool hasRefreshButton() const;
    int titlePixelSize() const;
    DashboardLoadingView *loadingView() const { return loading_; }
    QScrollArea *scrollArea() const { return scroll_; }
    ActiveCallsCard *activeCalls() const { return activeCalls_; }
    StatGrid *reportGrid() const { return grids_[0]; }
    StatGrid *outboundGrid() const { return grids_[1]; }
    StatGrid *channelsGrid() const { return grids_[2]; }
    AgentTableCard *agentTable() const { return agents_; }
    WindowsStatusSelector *statusSelector() const { return selector_; }
    EmbeddedPanel *embeddedPanel() const { return panel_; }
    QPushButton *refreshButton() const { return refresh_; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    enum Section { activeCallsSection, statisticsSection, outboundSection, channelsSection, teamSection, sectionCount };

    QWidget *buildHeader();
    QWidget *buildStatusBar();
    QWidget *buildSection(Section section, const QString &title, QWidget *body);
    void render();
    void renderContent(const HomeLoaded &loaded);
    void renderStatusBar(const QStringList &permissions);
    void tellHubChannels(const QStringList &keys);
    void placeLayers();
    void startEntrance();
    void followPermissions();
    QStringList currentPermissions() const;
    static DashboardSection sectionOf(EmbeddedPanelType type);
    static bool mayOpen(EmbeddedPanelType type, const QStringList &permissions);
    std::function<void()> panelOpener(EmbeddedPanelType type, const QStringList &permissions);

    QPointer<HomeCubit> cubit_;
    DashboardLoadingView *loading_;
    QScrollArea *scroll_;
    QWidget *content_;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QPushButton *refresh_ = nullptr;
    QWidget *statusBar_ = nullptr;
    QLabel *connectionDot_ = nullptr;
    QLabel *connectionLabel_ = nullptr;
    WindowsStatusSelector *selector_ = nullptr;
    QLabel *problem_ = nullptr;
    std::array<QWidget *, sectionCount> sections_{};
    std::array<QLabel *, sectionCount> sectionTitles_{};
    ActiveCallsCard *activeCalls_ = nullptr;
    std::array<StatGrid *, 3> grids_{};
    AgentTableCard *agents_ = nullptr;
    EmbeddedPanel *panel_ = nullptr;
    QVariantAnimation *panelAnimation_;
    qreal panelOffset_ = 1; // the panel's shift toward the end side, as a share of W
    QVariantAnimation *entrance_;
    QElapsedTimer age_; // the entrance plays only within its first 800 ms
    bool entranceDone_ = false;
    QString styledFor_;       // the look the page's style sheets were made for
    QString statusStyledFor_; // and the connection card's
    QPointer<QObject> permissionSource_;
    QStringList followedPermissions_;
    // The answer on screen: its records are let go on the worker when the next one replaces them.
    std::shared_ptr<const dashboard::DashboardResponse> shownAnswer_;
    QColor backgroundTop_;
    QColor backgroundBottom_;
    CachedPicture background_;
};

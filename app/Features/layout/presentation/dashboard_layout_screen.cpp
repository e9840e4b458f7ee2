#include "Features/layout/presentation/dashboard_layout_screen.h"

#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/presentation/desktop_layout.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/di/service_locator.h"
#include "core/services/dialpad_service.h"
#include "core/theme/active_theme.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// A brand-green ring turning once a second while it shows.
class WorkspaceSpinner : public QWidget {
public:
    explicit WorkspaceSpinner(QWidget *parent) : QWidget(parent), turn_(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("workspaceSpinner"));
        turn_->setStartValue(0.0);
        turn_->setEndValue(360.0);
        turn_->setDuration(1000);
        turn_->setLoopCount(-1);
        connect(turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void showEvent(QShowEvent *) override { turn_->start(); }
    void hideEvent(QHideEvent *) override { turn_->stop(); }
    void paintEvent(QPaintEvent *) override {
        const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
        QPainter painter(this);
        painter.fillRect(rect(), look.page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(look.brand, 3.5, Qt::SolidLine, Qt::RoundCap));
        const QRectF ring(width() / 2.0 - 18, height() / 2.0 - 18, 36, 36);
        const int start = int(-turn_->currentValue().toDouble() * 16);
        painter.drawArc(ring, start, 270 * 16);
    }

private:
    QVariantAnimation *turn_;
};

} // namespace

DashboardLayoutScreen::DashboardLayoutScreen(QWidget *parent)
    : DashboardLayoutScreen(BottomNavigationCubit::productionOptions(), parent) {}

DashboardLayoutScreen::DashboardLayoutScreen(BottomNavigationCubit::Options pollOptions, QWidget *parent)
    : QWidget(parent), sections_(new DashboardSectionCubit(this)), panel_(new PhonePanelCubit(this)),
      permissions_(nullptr), spinner_(nullptr) {
    setObjectName(QStringLiteral("DashboardLayoutScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    spinner_ = new WorkspaceSpinner(this);
    layout->addWidget(spinner_);
    permissions_ = new BottomNavigationCubit(std::move(pollOptions), this);
    connect(permissions_, &CubitBase::stateChanged, this, &DashboardLayoutScreen::followPermissions);
    followPermissions();
    followCallController();
}

void DashboardLayoutScreen::followCallController() {
    if (!sl().isRegistered<DialPanelController>())
        return;
    DialPanelController &calls = sl().get<DialPanelController>();
    // A hand-off opens the section only where the rail offers it; else the page handed to, alone.
    connect(&calls, &DialPanelController::sectionRequested, this, [this](DashboardSection section) {
        if (layout_)
            layout_->openHandOff(section);
        else
            sections_->emit(section);
    });
    // A call that starts, rings or is being placed opens the side panel and keeps its column on
    // screen until it ends; the tray raises the window for a ringing one.
    const auto followCall = [panel = panel_, &calls] { panel->setCallLive(calls.state().callLive()); };
    connect(&calls, &CubitBase::stateChanged, panel_, followCall);
    followCall();
    connect(&calls, &DialPanelController::incomingCallStarted, panel_, [panel = panel_] { panel->expand(); });
    // A number handed to the dialer, or a call asked for elsewhere, is there to be seen.
    connect(&DialpadService::instance(), &DialpadService::numberRequested, panel_,
            [panel = panel_](const QString &number) {
                if (!number.isEmpty())
                    panel->expand();
            });
    connect(&DialpadService::instance(), &DialpadService::callRequested, panel_, [panel = panel_] { panel->expand(); });
}

bool DashboardLayoutScreen::showsSpinner() const { return !layout_; }

DesktopLayout *DashboardLayoutScreen::desktopLayout() const { return layout_; }

void DashboardLayoutScreen::followPermissions() {
    const BottomNavigationBarState &state = permissions_->state();
    const bool waiting =
        state.permissionStatus == PermissionStatus::initial || state.permissionStatus == PermissionStatus::loading;
    // The spinner is for the first answer alone. Once the layout is up it stays: the agent's page
    // and what was typed in it outlive any poll, answered or not.
    if (waiting)
        return;
    // Every answer is a new snapshot; only a new status or a different list reaches the views.
    if (layout_ && state.permissionStatus == shownStatus_ && state.userPermissions == shownList_)
        return;
    shownStatus_ = state.permissionStatus;
    shownList_ = state.userPermissions;
    if (layout_) {
        layout_->setPermissions(shownList_);
        return;
    }
    spinner_->hide();
    layout_ = new DesktopLayout(sections_, panel_, shownList_, this);
    this->layout()->addWidget(layout_);
    layout_->show();
}

void DashboardLayoutScreen::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), WorkspaceLook::of(ActiveTheme::of(this)).page);
}

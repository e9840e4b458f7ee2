#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_view_choice.h"
#include "Features/dial_features/dial_panel/presentation/kept_notice.h"
#include "Features/dial_features/dial_panel/presentation/transfer_dialog.h"
#include "core/widgets/message_bar_area.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class BottomNavigationCubit;
class DialPanelBar;
class DialPanelController;
class LeastHeightPage;
class QScrollArea;

// The desktop softphone as one view over the process's DialPanelController: in the workspace's
// side panel or alone in the phone-only window. Removing it never touches the call; a panel built
// during a call shows that call at once.
//
// It shows the view the controller's state calls for, each built under a guard: a build that throws
// is recorded as a crash and a plain view with the essential actions stands in until the next state
// tries again. The controller's notices show as floating bars at the bottom of the panel, which is
// also the host of the microphone permission bar; while a bar shows, the view is laid out above it
// where it fits there, so the bar never hides the hang-up or call button. A bar that comes while the
// panel is hidden waits for it (KeptNotice).
//
// In a panel shorter than the view's minimum height the view scrolls; it is never squeezed below it.
//
// For a moment after Accept the call's view takes no mouse presses: the second click of a
// double-click on Accept would land on the control that took Accept's place.
class DesktopDialPanel : public QWidget, public MessageBarHost {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds barDuration{2000};
    static constexpr std::chrono::milliseconds pressHoldAfterAccept{500};

    // With the process's controller.
    explicit DesktopDialPanel(bool isPhoneOnly, QWidget *parent = nullptr);
    DesktopDialPanel(DialPanelController &controller, bool isPhoneOnly, QWidget *parent = nullptr);

    bool isPhoneOnly() const { return isPhoneOnly_; }
    DialPanelController &controller() const { return controller_; }

    // The view on show and the kind it was built for (none while the error view stands in).
    QWidget *currentView() const { return view_; }
    std::optional<DialPanelViewKind> currentKind() const { return kind_; }
    DialPanelBar *bar() const { return bar_; }

    void showMessageBar(const MessageBarRequest &request) override;

    // The transfer dialog the controller asked for, while it is open.
    TransferDialog *transferDialog() const { return transferDialog_; }

    // Runs before each view is built and may throw, as a failing build would. For tests.
    void setBuildProbe(std::function<void(DialPanelViewKind)> probe) { buildProbe_ = std::move(probe); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void followState();
    void rebuild();
    QWidget *buildView(DialPanelViewKind kind);
    QWidget *buildIncomingCard();
    QWidget *buildSimpleIncomingFallback();
    void renderView();
    void showBuildFailure(const QString &errorText);
    void replaceView(QWidget *view, std::optional<DialPanelViewKind> kind);
    void layoutView();
    void showNotice(const DialPanelNotice &notice);
    void dropPermissionBar();
    void acceptIncomingCall();
    void holdPressesAfterAccept(QWidget *view);
    void openTransferDialog();
    bool hasPermission(const QString &permission) const;
    void watchPermissions();

    DialPanelController &controller_;
    bool isPhoneOnly_;
    QScrollArea *scroll_;
    LeastHeightPage *page_;
    QPointer<QWidget> view_;
    std::optional<DialPanelViewKind> kind_;
    bool showsFallback_ = false;
    DialPanelBar *bar_;
    QPointer<BottomNavigationCubit> permissions_;
    std::function<void(DialPanelViewKind)> buildProbe_;
    QPointer<TransferDialog> transferDialog_;
    KeptNotice keptNotice_;
    // The notice the bar shows, when it shows one of the controller's.
    std::optional<DialPanelNoticeKind> barNotice_;
    std::optional<QDateTime> acceptedAt_;
};

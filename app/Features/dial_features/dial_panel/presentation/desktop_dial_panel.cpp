#include "Features/dial_features/dial_panel/presentation/desktop_dial_panel.h"

#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/attended_transfer_overlay.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_bar.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_crash_log.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_error_view.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"
#include "Features/dial_features/dial_panel/presentation/dial_view.h"
#include "Features/dial_features/dial_panel/presentation/in_call_view.h"
#include "Features/dial_features/dial_panel/presentation/incoming_call_fallback_card.h"
#include "Features/dial_features/dial_panel/presentation/listen_in_view.h"
#include "Features/dial_features/dial_panel/presentation/mouse_press_hold.h"
#include "Features/dial_features/dial_panel/presentation/shrinking_area.h"
#include "Features/dial_features/dial_panel/presentation/transfer_dialog.h"
#include "Features/dial_features/dial_panel/presentation/windows_incoming_call_panel.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "core/di/service_locator.h"
#include "core/services/desktop_permission_service.h"
#include "core/theme/active_theme.h"
#include "core/utils/bidi_text.h"
#include "core/utils/clock.h"
#include "core/utils/error_text.h"
#include "core/widgets/find_above.h"
#include "core/widgets/permission_prompt_bar.h"
#include "core/widgets/platform_utils.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>

namespace {

DialPanelController &processDialPanelController() {
    if (sl().isRegistered<DialPanelController>())
        return sl().get<DialPanelController>();
    // Start-up registers it; a panel built without start-up (a test of another screen) gets one of
    // its own, kept for the process.
    static auto *own = new DialPanelController;
    return *own;
}

QString flagText(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }

Json buildFailureContext(const DialPanelState &state) {
    Json context = Json::object();
    context["isInCall"] = flagText(state.isInCall).toStdString();
    context["isRinging"] = flagText(state.isRinging).toStdString();
    context["isConnecting"] = flagText(state.isConnecting).toStdString();
    context["showCallHistory"] = flagText(state.showCallHistory).toStdString();
    context["hasUserAcceptedCall"] = flagText(state.hasUserAcceptedCall).toStdString();
    context["callDirection"] = state.callDirection.value_or(QStringLiteral("null")).toStdString();
    context["currentCallState"] =
        (state.currentCallState ? kivora::sip::callStateName(*state.currentCallState) : QStringLiteral("null"))
            .toStdString();
    return context;
}

// What the ringing cards show of the caller: a number only while numbers are shown.
IncomingCaller incomingCallerOf(const DialPanelState &state) {
    IncomingCaller caller;
    if (state.showCid) {
        caller.name = state.callerDisplayName;
        if (state.callNum)
            caller.number = state.callNum;
        else if (state.remoteIdentity)
            caller.number = state.remoteIdentity;
        else
            caller.number = state.numberText;
    } else {
        caller.name = state.callerDisplayName;
        caller.type = state.crmRecordType;
    }
    return caller;
}

} // namespace

DesktopDialPanel::DesktopDialPanel(bool isPhoneOnly, QWidget *parent)
    : DesktopDialPanel(processDialPanelController(), isPhoneOnly, parent) {}

DesktopDialPanel::DesktopDialPanel(DialPanelController &controller, bool isPhoneOnly, QWidget *parent)
    : QWidget(parent), controller_(controller), isPhoneOnly_(isPhoneOnly) {
    setObjectName(QStringLiteral("DesktopDialPanel"));
    // A view keeps at least its minimum height and scrolls where the panel is shorter: squeezed below it, its
    // fixed-size controls would be drawn over one another and a click meant for one would land on another.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("dialPanelScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The keys typed during a call belong to the in-call view, never to the scroll area.
    scroll_->setFocusPolicy(Qt::NoFocus);
    page_ = new LeastHeightPage;
    scroll_->setWidget(page_);
    // The panel's gradient shows through.
    scroll_->viewport()->setAutoFillBackground(false);
    page_->setAutoFillBackground(false);
    bar_ = new DialPanelBar(this);
    connect(bar_, &DialPanelBar::footprintChanged, this, &DesktopDialPanel::layoutView);
    connect(&controller_, &CubitBase::stateChanged, this, &DesktopDialPanel::followState);
    connect(&controller_, &DialPanelController::notice, this, &DesktopDialPanel::showNotice);
    connect(&controller_, &DialPanelController::microphoneOpened, this, &DesktopDialPanel::dropPermissionBar);
    connect(&controller_, &DialPanelController::transferDialogRequested, this, &DesktopDialPanel::openTransferDialog);
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, &DesktopDialPanel::rebuild);
    // The tenant's rule as it stands now, not as it stood when the controller last read it.
    controller_.refreshShowCid();
    keptNotice_.follow(controller_.state());
    rebuild();
}

void DesktopDialPanel::followState() {
    keptNotice_.follow(controller_.state());
    // The transfer dialog belongs to the call it was opened for: it closes when that call is cleaned up.
    if (transferDialog_ && !controller_.isTransferDialogCallCurrent())
        transferDialog_->reject();
    const DialPanelViewKind kind = chooseDialPanelView(controller_.state());
    if (showsFallback_ || !view_ || kind_ != kind) {
        rebuild();
        return;
    }
    try {
        renderView();
    } catch (...) {
        showBuildFailure(errorText(std::current_exception(), nonStandardErrorText));
    }
}

void DesktopDialPanel::rebuild() {
    const DialPanelState &state = controller_.state();
    const DialPanelViewKind kind = chooseDialPanelView(state);
    try {
        if (buildProbe_)
            buildProbe_(kind);
        QWidget *view = kind == DialPanelViewKind::incomingCall ? buildIncomingCard() : buildView(kind);
        replaceView(view, kind);
        renderView();
    } catch (...) {
        showBuildFailure(errorText(std::current_exception(), nonStandardErrorText));
    }
}

QWidget *DesktopDialPanel::buildView(DialPanelViewKind kind) {
    const auto permissionTest = [self = QPointer<DesktopDialPanel>(this)](const QString &permission) {
        return self && self->hasPermission(permission);
    };
    switch (kind) {
    case DialPanelViewKind::dial:
        return new DialView(controller_, this);
    case DialPanelViewKind::inCall: {
        auto *view = new InCallView(controller_, InCallView::Variant::inCall, permissionTest, this);
        holdPressesAfterAccept(view);
        return view;
    }
    case DialPanelViewKind::listenIn:
        return new ListenInView([this] { controller_.sendSpyExtension(); }, [this] { controller_.endSpyCall(); }, this);
    case DialPanelViewKind::attendedTransfer: {
        const DialPanelState &state = controller_.state();
        auto *overlay = new AttendedTransferOverlay(
            DialPanelLook::of(this).dark, state.attendedTransferTarget.value_or(QString()),
            state.callerDisplayName ? state.callerDisplayName
            : state.remoteIdentity  ? std::optional<QString>(ltrIsolated(*state.remoteIdentity))
                                    : std::nullopt,
            [this] { controller_.completeAttendedTransfer(); }, [this] { controller_.cancelAttendedTransfer(); }, this);
        overlay->setOriginalOnHold(state.isOnHold);
        return overlay;
    }
    case DialPanelViewKind::inCallDial:
    case DialPanelViewKind::incomingCall:
        return new InCallView(controller_, InCallView::Variant::inCallDial, permissionTest, this);
    }
    return nullptr;
}

QWidget *DesktopDialPanel::buildIncomingCard() {
    // One card for the whole ringing phase: a rebuild hands it fresh values.
    if (auto *card = qobject_cast<WindowsIncomingCallPanel *>(view_.data()))
        return card;
    try {
        return new WindowsIncomingCallPanel(
            IncomingCaller{}, [this] { acceptIncomingCall(); }, [this] { controller_.declineIncomingCall(); }, this);
    } catch (...) {
        logDialPanelCrash(QStringLiteral("CRASH creating WindowsIncomingCallPanel"));
        return buildSimpleIncomingFallback();
    }
}

QWidget *DesktopDialPanel::buildSimpleIncomingFallback() {
    auto *card = new IncomingCallFallbackCard(this);
    card->setObjectName(QStringLiteral("simpleIncomingCallFallback"));
    card->setActions([this] { controller_.declineIncomingCall(); }, [this] { acceptIncomingCall(); });
    return card;
}

void DesktopDialPanel::renderView() {
    const DialPanelState &state = controller_.state();
    if (auto *dial = qobject_cast<DialView *>(view_.data())) {
        dial->render(state);
    } else if (auto *call = qobject_cast<InCallView *>(view_.data())) {
        call->render(state);
    } else if (auto *listenIn = qobject_cast<ListenInView *>(view_.data())) {
        listenIn->render(state);
    } else if (auto *overlay = qobject_cast<AttendedTransferOverlay *>(view_.data())) {
        // The held caller shows as held once the far end took the hold, not when it was asked for.
        overlay->setOriginalOnHold(state.isOnHold);
    } else if (auto *card = qobject_cast<WindowsIncomingCallPanel *>(view_.data())) {
        card->setCaller(
            incomingCallerOf(state), [this] { acceptIncomingCall(); }, [this] { controller_.declineIncomingCall(); });
    } else if (auto *fallback = qobject_cast<IncomingCallFallbackCard *>(view_.data())) {
        QString title = state.callerDisplayName.value_or(
            state.showCid ? ltrIsolated(state.callNum.value_or(state.remoteIdentity.value_or(QString())))
                          : QString::fromUtf16(dial_texts::customer));
        if (title.isEmpty())
            title = QString::fromUtf16(dial_texts::unknown);
        const QString number =
            state.showCid && state.callNum && state.callNum != state.callerDisplayName ? *state.callNum : QString();
        fallback->setContent(title, number, state.showCid ? std::nullopt : state.crmRecordType);
    }
}

void DesktopDialPanel::showBuildFailure(const QString &errorText) {
    const DialPanelState &state = controller_.state();
    logDialPanelCrash(QStringLiteral("CRASH in _buildContent UI"), buildFailureContext(state));
    try {
        if (state.isRinging && !state.hasUserAcceptedCall) {
            // A ringing call can always be answered or declined.
            replaceView(buildSimpleIncomingFallback(), std::nullopt);
            renderView();
        } else {
            std::function<void()> hangup;
            if (state.isInCall || state.isConnecting || state.hasUserAcceptedCall)
                hangup = [this] { controller_.hangup(); };
            replaceView(new DialPanelErrorView(errorText, std::move(hangup), this), std::nullopt);
        }
    } catch (...) {
        replaceView(nullptr, std::nullopt);
    }
    showsFallback_ = true;
}

void DesktopDialPanel::replaceView(QWidget *view, std::optional<DialPanelViewKind> kind) {
    showsFallback_ = false;
    kind_ = kind;
    if (view_ != view && view_) {
        // Later: the old view may be the one whose tap led here.
        view_->hide();
        view_->deleteLater();
    }
    view_ = view;
    if (view_) {
        // As wide as the panel, however narrow: a view gives way across by its own rules (shorter hints, cut
        // labels); only its height is kept.
        QSizePolicy policy = view_->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        view_->setSizePolicy(policy);
    }
    page_->setContent(view_);
    if (view_) {
        layoutView();
        view_->show();
        bar_->raise();
    }
}

void DesktopDialPanel::layoutView() {
    // A bar over the bottom of the view would hide its last controls (hang-up, Call, Complete) and
    // take their clicks: while it shows, the view gets the room above it. A view that does not fit
    // there keeps the whole panel rather than lose controls off its bottom, and the bar floats over it.
    QRect area = rect();
    if (view_ && bar_->isShowingBar()) {
        const int room = bar_->geometry().top() - DialPanelBar::margin;
        if (room >= view_->minimumSizeHint().height())
            area.setHeight(room);
    }
    scroll_->setGeometry(area);
}

void DesktopDialPanel::showNotice(const DialPanelNotice &notice) {
    // The compact layout shows them itself, over whichever page is on top (CompactCallNotices).
    if (!PlatformUtils::isLargeScreen(this))
        return;
    if (!isVisible()) {
        // Shown when the panel is (a failure while the window sits in the tray, the side panel closed).
        keptNotice_.keep(notice);
        return;
    }
    const QString text = dial_texts::noticeText(this, notice);
    if (notice.kind == DialPanelNoticeKind::microphonePermission) {
        PermissionPromptBar::show(this, text, DesktopPermissionService::instance());
    } else {
        MessageBarRequest request;
        request.text = text;
        request.background = dial_texts::noticeColor(notice.kind);
        request.icon = dial_texts::noticeIcon(notice.kind);
        request.duration = barDuration;
        showMessageBar(request);
    }
    barNotice_ = notice.kind;
}

void DesktopDialPanel::dropPermissionBar() {
    // The microphone the bar asked for has opened for a call.
    if (barNotice_ == DialPanelNoticeKind::microphonePermission && bar_->isShowingBar())
        bar_->dismiss();
}

void DesktopDialPanel::acceptIncomingCall() {
    acceptedAt_ = Clock::instance().now();
    controller_.answerIncomingCall();
}

void DesktopDialPanel::holdPressesAfterAccept(QWidget *view) {
    if (!acceptedAt_)
        return;
    const auto since = std::chrono::milliseconds(acceptedAt_->msecsTo(Clock::instance().now()));
    if (since >= std::chrono::milliseconds::zero() && since < pressHoldAfterAccept)
        new MousePressHold(view, pressHoldAfterAccept - since);
}

void DesktopDialPanel::openTransferDialog() {
    if (transferDialog_)
        return;
    // The dialog hands its number back after it has closed; the controller decides what follows.
    QPointer<DialPanelController> controller(&controller_);
    auto *dialog = new TransferDialog(
        DialPanelLook::of(this).dark,
        [controller](const QString &number) {
            if (controller)
                controller->transferFromDialog(number, false);
        },
        [controller](const QString &number) {
            if (controller)
                controller->transferFromDialog(number, true);
        },
        window());
    transferDialog_ = dialog;
    dialog->setLayoutDirection(layoutDirection());
    dialog->openOver(this);
}

void DesktopDialPanel::showMessageBar(const MessageBarRequest &request) {
    barNotice_.reset();
    bar_->showRequest(request);
}

bool DesktopDialPanel::hasPermission(const QString &permission) const {
    // A permission list that cannot be read counts as missing permissions.
    const BottomNavigationCubit *permissions =
        permissions_ ? permissions_.data() : findAbove<BottomNavigationCubit>(this);
    return permissions && permissions->state().hasPermission(permission);
}

void DesktopDialPanel::watchPermissions() {
    if (permissions_)
        return;
    permissions_ = findAbove<BottomNavigationCubit>(this);
    if (permissions_)
        connect(permissions_, &CubitBase::stateChanged, this, &DesktopDialPanel::followState);
}

void DesktopDialPanel::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    watchPermissions();
    followState();
    if (isVisible()) {
        if (const std::optional<DialPanelNotice> kept = keptNotice_.take())
            showNotice(*kept);
    }
}

void DesktopDialPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    bar_->place();
    layoutView();
}

void DesktopDialPanel::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange)
        rebuild();
}

void DesktopDialPanel::paintEvent(QPaintEvent *) {
    const DialPanelLook look = DialPanelLook::of(this);
    QPainter painter(this);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, look.backgroundTop);
    background.setColorAt(1, look.backgroundBottom);
    painter.fillRect(rect(), background);
}

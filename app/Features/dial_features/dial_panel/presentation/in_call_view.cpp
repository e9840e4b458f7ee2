#include "Features/dial_features/dial_panel/presentation/in_call_view.h"

#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/call_audio_marks.h"
#include "Features/dial_features/dial_panel/presentation/call_controls_row.h"
#include "Features/dial_features/dial_panel/presentation/call_header.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_status_bar.h"
#include "Features/dial_features/dial_panel/presentation/dtmf_key_map.h"
#include "Features/dial_features/dial_panel/presentation/hangup_section.h"
#include "Features/dial_features/dial_panel/presentation/in_call_keypad.h"
#include "Features/dial_features/dial_panel/presentation/shrinking_area.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

InCallView::InCallView(DialPanelController &controller, Variant variant, CallerInfo::PermissionTest hasPermission,
                       QWidget *parent)
    : QWidget(parent), controller_(controller), variant_(variant) {
    setObjectName(variant == Variant::inCall ? QStringLiteral("in_call_view") : QStringLiteral("in_call_dial_view"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(6);
    if (variant == Variant::inCallDial) {
        column->addWidget(new DialPanelStatusBar(this));
        // The view itself takes the keys; a click gives it the focus, Tab passes it by.
        setFocusPolicy(Qt::ClickFocus);
    }
    header_ = new CallHeader(this);
    connect(header_, &CallHeader::keypadRequested, this, [this] { controller_.setShowInCallKeypad(true); });
    column->addWidget(header_);
    // Between the header and the hang-up section: the caller, what the call's audio lacks, and the controls or the
    // keypad. The caller gives way first; where even the rest does not fit, it scrolls, the header and the hang-up
    // in sight around it.
    auto *middle = new QWidget;
    middle->setObjectName(QStringLiteral("callMiddle"));
    auto *middleColumn = new QVBoxLayout(middle);
    middleColumn->setContentsMargins(0, 0, 0, 0);
    middleColumn->setSpacing(6);
    callerInfo_ = new CallerInfo(controller, std::move(hasPermission));
    middleColumn->addWidget(new ShrinkingArea(QStringLiteral("callerArea"), callerInfo_, middle), 1);
    // Right above the controls, whichever of them shows: in sight for as long as the call lacks it.
    audioMarks_ = new CallAudioMarks(middle);
    middleColumn->addWidget(audioMarks_);
    controls_ = new CallControlsRow(controller, middle);
    middleColumn->addWidget(controls_);
    keypad_ = new InCallKeypad(controller, middle);
    middleColumn->addWidget(keypad_);
    auto *middleArea = new ShrinkingArea(QStringLiteral("callMiddleArea"), middle, this);
    // Never less than a row of controls: in a panel shorter still, the panel scrolls the whole view.
    middleArea->setMinimumHeight(controls_->minimumSizeHint().height());
    column->addWidget(middleArea, 1);
    hangup_ = new HangupSection(controller, this);
    column->addWidget(hangup_);
}

InCallView::~InCallView() {
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
}

void InCallView::render(const DialPanelState &state) {
    header_->render(state);
    callerInfo_->render(state);
    audioMarks_->render(state);
    const bool controlsShown = variant_ == Variant::inCallDial || !state.isRinging;
    controls_->setVisible(controlsShown && !state.showInCallKeypad);
    keypad_->setVisible(controlsShown && state.showInCallKeypad);
    controls_->render(state);
    keypad_->render(state);
    hangup_->render(state);
}

bool InCallView::handleKey(const QKeyEvent &event) {
    if (variant_ != Variant::inCallDial)
        return false;
    const QWidget *focused = QApplication::focusWidget();
    if (focused && focused != this)
        return false;
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat())
        return false;
    const DialPanelState &state = controller_.state();
    if (const std::optional<QChar> digit = dtmfDigitForKey(event.key())) {
        controller_.sendDtmf(*digit);
        if (!controller_.state().showInCallKeypad)
            controller_.setShowInCallKeypad(true);
        return true;
    }
    if (event.key() == Qt::Key_Backspace && !state.dtmfDigits.isEmpty()) {
        controller_.removeLastDtmfDigit();
        return true;
    }
    if (event.key() == Qt::Key_Escape && state.showInCallKeypad) {
        controller_.setShowInCallKeypad(false);
        return true;
    }
    return false;
}

void InCallView::keyPressEvent(QKeyEvent *event) {
    if (handleKey(*event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool InCallView::eventFilter(QObject *watched, QEvent *event) {
    // With no focused widget at all, keys go to the window: the in-call dial view takes them there.
    if (watched == watchedWindow_ && event->type() == QEvent::KeyPress && !QApplication::focusWidget() && isVisible())
        return handleKey(static_cast<const QKeyEvent &>(*event));
    return QWidget::eventFilter(watched, event);
}

void InCallView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (variant_ == Variant::inCallDial && !watchedWindow_ && window() != this) {
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
}

void InCallView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (watchedWindow_) {
        watchedWindow_->removeEventFilter(this);
        watchedWindow_ = nullptr;
    }
}

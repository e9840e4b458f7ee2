#include "Features/dial_features/dial_panel/presentation/in_call_view.h"

#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/call_audio_marks.h"
#include "Features/dial_features/dial_panel/presentation/call_controls_row.h"
#include "Features/dial_features/dial_panel/presentation/call_header.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_status_bar.h"
#include "Features/dial_features/dial_panel/presentation/dtmf_key_map.h"
#include "Features/dial_features/dial_panel/presentation/hangup_section.h"
#include "Features/dial_features/dial_panel/presentation/in_call_keypad.h"

#include <QApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The caller takes what the rest of the view leaves and scrolls where that is too little (a short
// window with the audio's lines shown): the controls and the lines never leave the panel for it. Left
// a sliver, it shows nothing rather than a scroll bar.
class CallerArea : public QScrollArea {
public:
    static constexpr int leastUseful = 40;

    CallerArea(QWidget *caller, QWidget *parent) : QScrollArea(parent) {
        setObjectName(QStringLiteral("callerArea"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        // The panel's gradient shows through.
        setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        setWidget(caller);
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        const bool room = event->size().height() >= leastUseful;
        setVerticalScrollBarPolicy(room ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        widget()->setVisible(room);
        QScrollArea::resizeEvent(event);
    }
};

} // namespace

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
    callerInfo_ = new CallerInfo(controller, std::move(hasPermission));
    column->addWidget(new CallerArea(callerInfo_, this), 1);
    // Right above the controls, whichever of them shows: in sight for as long as the call lacks it.
    audioMarks_ = new CallAudioMarks(this);
    column->addWidget(audioMarks_);
    controls_ = new CallControlsRow(controller, this);
    column->addWidget(controls_);
    keypad_ = new InCallKeypad(controller, this);
    column->addWidget(keypad_);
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

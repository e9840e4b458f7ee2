#pragma once

#include "Features/dial_features/dial_panel/presentation/caller_info.h"

#include <QPointer>
#include <QWidget>

class CallAudioMarks;
class CallControlsRow;
class CallHeader;
class DialPanelController;
class HangupSection;
class InCallKeypad;
class QKeyEvent;

// The views of a call: header, caller, what the call's audio lacks, the call controls or the in-call
// keypad, and the hang-up section. The in-call dial view (an outgoing call, or a ringing call the card cannot show)
// also carries the status bar and turns typed keys into DTMF digits while it, or nothing, has the focus. The view of an
// answered incoming call has neither.
class InCallView : public QWidget {
    Q_OBJECT
public:
    enum class Variant { inCall, inCallDial };

    InCallView(DialPanelController &controller, Variant variant, CallerInfo::PermissionTest hasPermission,
               QWidget *parent = nullptr);
    ~InCallView() override;

    void render(const DialPanelState &state);
    Variant variant() const { return variant_; }

    // The key handling of the in-call dial view; true when the key was used.
    bool handleKey(const QKeyEvent &event);

    CallHeader *header() const { return header_; }
    CallerInfo *callerInfo() const { return callerInfo_; }
    CallAudioMarks *audioMarks() const { return audioMarks_; }
    CallControlsRow *controlsRow() const { return controls_; }
    InCallKeypad *keypad() const { return keypad_; }
    HangupSection *hangupSection() const { return hangup_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    DialPanelController &controller_;
    Variant variant_;
    CallHeader *header_;
    CallerInfo *callerInfo_;
    CallAudioMarks *audioMarks_;
    CallControlsRow *controls_;
    InCallKeypad *keypad_;
    HangupSection *hangup_;
    QPointer<QWidget> watchedWindow_;
};
